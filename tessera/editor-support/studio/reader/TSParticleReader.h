#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

// A particle system from a property list; a plain node when the file is missing.
class ParticleReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static ParticleReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace studio
