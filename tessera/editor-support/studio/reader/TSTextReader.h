#pragma once
#include <string>

#include "tessera/editor-support/studio/reader/TSWidgetReader.h"

namespace studio {

// A text label: string, font (a file beside the UI file first), area, alignment, effects.
class TextReader : public WidgetReader {
public:
    static TextReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace studio
