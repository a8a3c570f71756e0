#pragma once
#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace tessera {
class Node;
}

namespace studio {

// What the layout loader asks of every node type's reader. The options table arrives untyped:
// each reader views it as its own table.
class NodeReaderProtocol {
public:
    NodeReaderProtocol() = default;
    virtual ~NodeReaderProtocol() = default;

    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
    virtual void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions) = 0;
    virtual tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) = 0;
};

} // namespace studio
