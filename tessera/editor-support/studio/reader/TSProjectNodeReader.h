#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

// A layout nested in another; the layout loader loads the nested file itself and this reader
// applies the common properties to its root.
class ProjectNodeReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static ProjectNodeReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    // Null: only the layout loader builds these nodes.
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

};

} // namespace studio
