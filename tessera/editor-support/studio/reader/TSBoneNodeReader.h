#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

// One bone of a timeline skeleton in a layout: its debug-drawing length and blend function.
class BoneNodeReader : public tessera::Ref, public studio::NodeReaderProtocol {
public:
    static BoneNodeReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

// The root of a timeline skeleton: the bone's table, a skeleton node.
class SkeletonNodeReader : public BoneNodeReader {
public:
    static SkeletonNodeReader* getInstance();
    static tessera::Ref* createInstance();

    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};
