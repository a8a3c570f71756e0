#pragma once
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace studio {

// A sprite from an image file or a frame of a sprite sheet already in the frame cache.
class SpriteReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static SpriteReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* spriteOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* spriteOptions) override;

    // The editor's resource "Type" text as a resource type: 0 a file, 1 a sheet frame.
    int getResourceType(const std::string& key);
};

} // namespace studio
