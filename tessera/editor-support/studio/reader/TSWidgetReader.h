#pragma once
#include <functional>
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/editor-support/studio/reader/TSWidgetReaderProtocol.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera::ui {
class Widget;
}

namespace studio {

// The reader of a plain widget and the supplier of the properties every widget of an editor
// file has, in its four forms: UI JSON, binary UI node, csd element and csb table. The binary
// form stages position, size, colour and anchor so that keys may come in any order.
class WidgetReader : public tessera::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    WidgetReader();

    // Allocation does not throw: null when it fails, and the next call tries again.
    static WidgetReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions) override;

    void beginWidgetProperties(tessera::ui::Widget* widget);
    void endWidgetProperties(tessera::ui::Widget* widget);
    void setAnchorPointFromJson(tessera::ui::Widget* widget, const rapidjson::Value& options);
    std::string resourcePathFromJson(const rapidjson::Value& options, const char* key, int resourceType);
    std::string resourcePathFromBinary(BinLoader* loader, stExpBinNode* node, int resourceType);
    void setLayoutComponentFromFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions);

    // One key of the binary pass: a common key or a colour key. False when the key is neither.
    bool setCommonPropFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* child);
    bool setColorPropFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* child);

    // "True" is the only true csd value.
    static bool csdIsTrue(const char* value);

    std::function<int(const std::string&)> stringToInt;
    std::function<bool(const std::string&)> stringToBool;
    std::function<float(const std::string&)> stringToFloat;

protected:
    tessera::Vec2 _sizePercent;
    tessera::Vec2 _positionPercent;
    float _width = 0;
    float _height = 0;
    uint8_t _colorR = 0;
    uint8_t _colorG = 0;
    uint8_t _colorB = 0;
    int _opacity = 255;
    tessera::Vec2 _position;
    tessera::Vec2 _anchorPoint;
    bool _isAdaptScreen = false;
};

} // namespace studio
