#pragma once
#include <string>

#include "tessera/editor-support/studio/reader/TSWidgetReader.h"

namespace studio {

// A check box: its five images and, in the csd and csb forms, its selected and bright-and-enabled states.
class CheckBoxReader : public WidgetReader {
public:
    static CheckBoxReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // A csd resource's "Type" text as a resource type; the converter's rule, replaceable.
    virtual int getResourceType(const std::string& key);
};

} // namespace studio
