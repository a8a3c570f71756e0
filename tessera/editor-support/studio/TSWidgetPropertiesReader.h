#pragma once
#include <rapidjson/document.h>

#include <string>

#include "tessera/core/TSRef.h"

namespace tessera::ui {
class Widget;
}

namespace studio {

class BinLoader;
class WidgetReaderProtocol;
struct stExpBinNode;

// Builds the widget tree of one older UI document (JSON or its binary twin). Made for one load
// and deleted afterwards.
class WidgetPropertiesReader : public tessera::Ref {
public:
    ~WidgetPropertiesReader() override = default;

    virtual tessera::ui::Widget* readJsonDocument(const rapidjson::Value& document, const std::string& directory,
                                                  const char* fileName) = 0;
    virtual tessera::ui::Widget* readJsonWidgetTree(const rapidjson::Value& element) = 0;
    virtual void applyReaderJsonProperties(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                           const rapidjson::Value& options) = 0;
    virtual void applyCustomProperties(const std::string& className, tessera::ui::Widget* widget,
                                       const rapidjson::Value& customDocument) = 0;
    virtual tessera::ui::Widget* readBinaryDocument(BinLoader* loader, stExpBinNode* rootNode,
                                                    const char* fileName) = 0;
    virtual tessera::ui::Widget* readBinaryWidgetTree(BinLoader* loader, stExpBinNode* node) = 0;
    virtual void applyReaderBinaryProperties(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                             BinLoader* loader, stExpBinNode* options) = 0;

    // "Panel" is read as "Layout", "TextButton" as "Button", and so on for the editor's old names.
    static std::string mapOldClassName(const std::string& name);
    static std::string readerNameForClass(const std::string& name);
    // By the widget's most derived standard class; "WidgetReader" for any other widget.
    static std::string readerNameForWidget(tessera::ui::Widget* widget);
    static tessera::ui::Widget* createWidgetByClass(const std::string& name);
    static WidgetReaderProtocol* createReaderByName(const std::string& readerName);
    // Pages of a page view, items of a list view; anything else is added as a child, offset by
    // the anchor of a parent that is not a layout.
    static void attachChild(tessera::ui::Widget* parent, tessera::ui::Widget* child);
    // Older editors stored a widget's children relative to its anchor: moves the child (and its
    // percent position) by the parent's anchor.
    static void offsetByParentAnchor(tessera::ui::Widget* parent, tessera::ui::Widget* child);

    // Sets the anchor point from "anchorPointX"/"anchorPointY"; an absent component keeps the
    // widget's own, and with neither key nothing changes.
    static void applyAnchorPoint(tessera::ui::Widget* widget, const rapidjson::Value& options);

    const std::string& getFilePath() const { return _filePath; }

    // Widgets nested deeper than this are left out (with one log line per load).
    static constexpr int kMaxWidgetDepth = 256;

protected:
    WidgetPropertiesReader() = default;

    // The document steps both JSON versions share: sprite sheets, design size, the tree (through
    // readJsonWidgetTree), the root's size and the animations.
    tessera::ui::Widget* readJsonDocumentSteps(const rapidjson::Value& document, const std::string& directory,
                                               const char* fileName);
    // True when one more level may be read; logs the first refusal of a load.
    bool enterLevel();
    void leaveLevel() { --_depth; }

    std::string _filePath;

private:
    int _depth = 0;
    bool _depthLogged = false;
};

// The reader of UI files from version 0.2.5.0 on: widgets come from the object factory and their
// registered readers apply the options.
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0300() = default;

    tessera::ui::Widget* readJsonDocument(const rapidjson::Value& document, const std::string& directory,
                                          const char* fileName) override;
    tessera::ui::Widget* readJsonWidgetTree(const rapidjson::Value& element) override;
    void applyReaderJsonProperties(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                   const rapidjson::Value& options) override;
    void applyCustomProperties(const std::string& className, tessera::ui::Widget* widget,
                               const rapidjson::Value& customDocument) override;
    tessera::ui::Widget* readBinaryDocument(BinLoader* loader, stExpBinNode* rootNode, const char* fileName) override;
    tessera::ui::Widget* readBinaryWidgetTree(BinLoader* loader, stExpBinNode* node) override;
    void applyReaderBinaryProperties(WidgetReaderProtocol* reader, tessera::ui::Widget* widget, BinLoader* loader,
                                     stExpBinNode* options) override;

private:
    tessera::ui::Widget* buildJsonWidget(const rapidjson::Value& element);
    tessera::ui::Widget* buildBinaryWidget(BinLoader* loader, stExpBinNode* node);
};

// The reader of UI JSON files below version 0.2.5.0 (or without a version): a fixed set of the
// editor's old class names, each widget made here and set from its type's own keys.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0250() = default;

    tessera::ui::Widget* readJsonDocument(const rapidjson::Value& document, const std::string& directory,
                                          const char* fileName) override;
    tessera::ui::Widget* readJsonWidgetTree(const rapidjson::Value& element) override;
    void applyReaderJsonProperties(WidgetReaderProtocol*, tessera::ui::Widget*, const rapidjson::Value&) override {}
    void applyCustomProperties(const std::string&, tessera::ui::Widget*, const rapidjson::Value&) override {}
    // Binary files of this version are not read.
    tessera::ui::Widget* readBinaryDocument(BinLoader*, stExpBinNode*, const char*) override { return nullptr; }
    tessera::ui::Widget* readBinaryWidgetTree(BinLoader*, stExpBinNode*) override { return nullptr; }
    void applyReaderBinaryProperties(WidgetReaderProtocol*, tessera::ui::Widget*, BinLoader*, stExpBinNode*) override
    {
    }

    virtual void setCommonJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setButtonJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setCheckBoxJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setImageViewJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setLabelJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setLabelAtlasJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setLabelBMFontJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setLoadingBarJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setSliderJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setTextFieldJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPanelJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setScrollViewJsonProperties(tessera::ui::Widget* widget, const rapidjson::Value& options);

private:
    tessera::ui::Widget* buildJsonWidget(const rapidjson::Value& element);
    // The file's directory in front of a name; a missing or empty name stays empty.
    std::string resourcePath(const rapidjson::Value& options, const char* key) const;
};

} // namespace studio
