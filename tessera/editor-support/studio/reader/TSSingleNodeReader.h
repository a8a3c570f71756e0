/*
 * Declares the reader for nodes that only group others. XML goes in through
 * createOptionsWithFlatBuffers, and the resulting table goes to createNodeWithFlatBuffers, which
 * builds a node and fills it through setPropsWithFlatBuffers.
 */
#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

// A plain grouping node of a layout.
class SingleNodeReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static SingleNodeReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* singleNodeOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* singleNodeOptions) override;
};

} // namespace studio
