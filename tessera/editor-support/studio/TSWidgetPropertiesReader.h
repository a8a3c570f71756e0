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

    const std::string& getFilePath() const { return _filePath; }

protected:
    WidgetPropertiesReader() = default;

    std::string _filePath;
};

// The reader of UI files from version 0.2.5.0 on: widgets come from the object factory and their
// registered readers apply the options.
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    // Widgets nested deeper than this are left out (with one log line per load).
    static constexpr int kMaxWidgetDepth = 256;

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
    // True when one more level may be read; logs the first refusal of a load.
    bool enterLevel();
    tessera::ui::Widget* buildJsonWidget(const rapidjson::Value& element);
    tessera::ui::Widget* buildBinaryWidget(BinLoader* loader, stExpBinNode* node);

    int _depth = 0;
    bool _depthLogged = false;
};

} // namespace studio
