#pragma once
#include <string>

#include "tessera/editor-support/studio/reader/TSLayoutReader.h"

namespace studio {

// A page view: the panel's JSON and binary steps unchanged, its own csd and csb steps.
class PageViewReader : public LayoutReader {
public:
    static PageViewReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The csd resource "Type" text as a resource type, by the converter's rule.
    int getResourceType(const std::string& key);
};

} // namespace studio
