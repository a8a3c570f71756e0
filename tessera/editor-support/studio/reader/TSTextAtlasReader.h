/*
 * Declares the reader that turns JSON, binary and flatbuffers data into a character-map label and
 * editor XML into flatbuffers data. Its overrides carry the label-specific part and lean on
 * WidgetReader for the common properties; the object holds no fields of its own, so one shared
 * instance serves every load.
 */
#pragma once
#include <string>

#include "tessera/editor-support/studio/reader/TSWidgetReader.h"

namespace studio {

// A character-map label; only a map kept as a plain file is applied.
class TextAtlasReader : public WidgetReader {
public:
    static TextAtlasReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace studio
