#pragma once
#include <string>

#include "tessera/editor-support/studio/reader/TSWidgetReader.h"

namespace studio {

// A slider: bar, progress and three ball images, its percent, and scale-9 length in the older forms.
class SliderReader : public WidgetReader {
public:
    static SliderReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    int getResourceType(const std::string& key);
};

} // namespace studio
