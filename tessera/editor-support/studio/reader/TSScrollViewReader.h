#pragma once
#include <string>

#include "tessera/editor-support/studio/reader/TSLayoutReader.h"

namespace studio {

// A scroll view: the panel's properties, then inner size, direction and bouncing.
class ScrollViewReader : public LayoutReader {
public:
    static ScrollViewReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The csd resource "Type" text as a resource type, by the converter's rule.
    int getResourceType(const std::string& key);
};

} // namespace studio
