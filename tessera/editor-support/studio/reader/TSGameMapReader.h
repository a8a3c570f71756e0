#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

// A tile map from a TMX file, checked first: tile numbers that no tileset covers give a plain
// node with a label naming the layer.
class GameMapReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static GameMapReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace studio
