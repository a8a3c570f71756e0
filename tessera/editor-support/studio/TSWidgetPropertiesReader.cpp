/*
 * Builds a widget tree from a layout file, as JSON or from the binary container. Both forms run
 * the same course: sprite frames are loaded, the design size is recorded, the tree is built from
 * the root down, and the animations are bound to the finished root. For each widget the object
 * factory supplies the widget and a reader that applies its options, and its children are then
 * built and attached. Recursion passes through a depth counter shared by both forms, which must be
 * left once for every level entered.
 */
#include "tessera/editor-support/studio/TSWidgetPropertiesReader.h"

#include <cmath>
#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSWidgetReaderProtocol.h"
#include "tessera/renderer/TSRenderCommand.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSText.h"
#include "tessera/ui/TSTextField.h"
#include "tessera/ui/TSWidget.h"

namespace studio {

namespace {

// Container member types that the tree is checked against: a widget must be an object, and a child
// list an array.
constexpr int widgetPropertiesBinaryObject = 3;
constexpr int widgetPropertiesBinaryArray = 4;

bool widgetPropertiesSizeIsZero(const tessera::Size& size)
{
    // Both sides must be zero: a size of 0 by 10 counts as set.
    return std::fabs(size.width) <= FLT_EPSILON && std::fabs(size.height) <= FLT_EPSILON;
}

// The size a file records: its own design size, or the window's when either side is missing.
tessera::Size widgetPropertiesDesignSize(float width, float height)
{
    // One missing side discards the other too: 960 by 0 gives the whole window size, not 960 by
    // the window's height.
    if (width <= 0.f || height <= 0.f) return tessera::EngineServices::getInstance()->getWinSize();
    return tessera::Size(width, height);
}

// Gives a root that has no size of its own the size the file records. A root that is not a layout,
// or that already has a size, is left alone. The sides come as recorded, without the window size
// standing in for a missing one.
void widgetPropertiesFitRoot(tessera::ui::Widget* root, float width, float height)
{
    if (root == nullptr || !widgetPropertiesSizeIsZero(root->getContentSize())) return;
    if (dynamic_cast<tessera::ui::Layout*>(root) != nullptr) root->setContentSize(tessera::Size(width, height));
}

} // namespace

std::string WidgetPropertiesReader::mapOldClassName(const std::string& name)
{
    return tessera::CsbLoader::mapOldClassName(name);
}

// A reader is registered under the mapped class name plus "Reader", so a class that maps to
// "Button" is looked up as "ButtonReader".
std::string WidgetPropertiesReader::readerNameForClass(const std::string& name)
{
    return mapOldClassName(name) + "Reader";
}

// Picks a reader by what the widget is rather than by its recorded name. A game class derived from
// Button, with no reader of its own, thus still gets its button options applied through
// "ButtonReader".
std::string WidgetPropertiesReader::readerNameForWidget(tessera::ui::Widget* widget)
{
    using namespace tessera::ui;
    if (widget == nullptr) return "";
    // Most derived first: a page view is a list view is a scroll view is a layout.
    if (dynamic_cast<Button*>(widget) != nullptr) return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget) != nullptr) return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget) != nullptr) return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget) != nullptr) return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget) != nullptr) return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget) != nullptr) return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget) != nullptr) return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget) != nullptr) return "SliderReader";
    if (dynamic_cast<TextField*>(widget) != nullptr) return "TextFieldReader";
    if (dynamic_cast<PageView*>(widget) != nullptr) return "PageViewReader";
    if (dynamic_cast<ListView*>(widget) != nullptr) return "ListViewReader";
    if (dynamic_cast<ScrollView*>(widget) != nullptr) return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget) != nullptr) return "LayoutReader";
    return "WidgetReader";
}

// Null means either that the factory made nothing for the name or that what it made is not a
// widget; callers then drop the element and its children.
tessera::ui::Widget* WidgetPropertiesReader::createWidgetByClass(const std::string& name)
{
    tessera::Ref* object = tessera::ObjectFactory::getInstance()->createObject(mapOldClassName(name));
    return dynamic_cast<tessera::ui::Widget*>(object);
}

// An object that does not implement the reader protocol counts as no reader at all, which lets
// callers fall back to another one.
WidgetReaderProtocol* WidgetPropertiesReader::createReaderByName(const std::string& readerName)
{
    tessera::Ref* object = tessera::ObjectFactory::getInstance()->createObject(readerName);
    return dynamic_cast<WidgetReaderProtocol*>(object);
}

// Pages and list items have to go in through their own calls. The page view is tested first
// because it is also a list view and would otherwise receive the child as a plain item.
void WidgetPropertiesReader::attachChild(tessera::ui::Widget* parent, tessera::ui::Widget* child)
{
    if (auto* pageView = dynamic_cast<tessera::ui::PageView*>(parent)) {
        pageView->addPage(child);
        return;
    }
    if (auto* listView = dynamic_cast<tessera::ui::ListView*>(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    // Children of a layout keep their recorded position; under any other parent it is taken as
    // measured from the parent's anchor and shifted.
    if (dynamic_cast<tessera::ui::Layout*>(parent) == nullptr) offsetByParentAnchor(parent, child);
    parent->addChild(child);
}

void WidgetPropertiesReader::offsetByParentAnchor(tessera::ui::Widget* parent, tessera::ui::Widget* child)
{
    // A percent position is shifted in its own unit as well: 0.1 under a parent anchored at 0.5
    // becomes 0.6.
    if (child->getPositionType() == tessera::ui::Widget::PositionType::PERCENT)
        child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
    // The anchor in points depends on the parent's size, so the parent's options must be applied
    // before its children are attached. For a parent of 200 by 100 anchored at its middle, the
    // anchor is (100, 50), and a child at (-20, 10) moves to (80, 60).
    const tessera::Vec2& anchor = parent->getAnchorPointInPoints();
    child->setPosition(tessera::Vec2(child->getPositionX() + anchor.x, child->getPositionY() + anchor.y));
}

// True obliges the caller to call leaveLevel once; after false the level was not counted, so it
// must not be called. The limit bounds the recursion that a deeply nested file could cause, and
// the flag keeps a wide tree from logging the same message for each widget left out.
bool WidgetPropertiesReader::enterLevel()
{
    if (_depth >= kMaxWidgetDepth) {
        if (!_depthLogged)
            tessera::log("GUIReader: widgets nested deeper than %d levels are left out", kMaxWidgetDepth);
        _depthLogged = true;
        return false;
    }
    ++_depth;
    return true;
}

tessera::ui::Widget* WidgetPropertiesReader0300::readJsonDocument(const rapidjson::Value& document,
                                                                  const std::string& directory, const char* fileName)
{
    return readJsonDocumentSteps(document, directory, fileName);
}

// Runs the order every JSON layout needs. Texture names are relative to the file's directory, and
// their frames are loaded before any widget that may name one is built. The tree itself comes from
// readJsonWidgetTree, the step a format version supplies.
tessera::ui::Widget* WidgetPropertiesReader::readJsonDocumentSteps(const rapidjson::Value& document,
                                                                   const std::string& directory, const char* fileName)
{
    JsonDictionaryHelper* json = JsonDictionaryHelper::getInstance();
    _filePath = directory;

    const int textures = json->getArrayCount(document, "textures");
    for (int i = 0; i < textures; ++i) {
        const char* name = json->getStringValueFromArray(document, "textures", i);
        // An entry that is not a string is skipped without stopping the rest.
        if (name == nullptr) continue;
        tessera::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(directory + name);
    }

    const float width = json->getFloatValue(document, "designWidth");
    const float height = json->getFloatValue(document, "designHeight");
    GUIReader::getInstance()->recordFileDesignSize(fileName, widgetPropertiesDesignSize(width, height));

    // The root may be null, when its class cannot be created; the fit below accepts that, and the
    // null is passed on to the action manager and returned.
    tessera::ui::Widget* root = readJsonWidgetTree(json->getSubDictionary(document, "widgetTree"));
    widgetPropertiesFitRoot(root, width, height);

    ActionManagerEx::getInstance()->initWithDictionary(fileName, json->getSubDictionary(document, "animation"), root);
    return root;
}

// Wraps buildJsonWidget so that the level is left on each of its returns. The two call each other,
// one level per generation, and a subtree past the limit comes back as null.
tessera::ui::Widget* WidgetPropertiesReader0300::readJsonWidgetTree(const rapidjson::Value& element)
{
    if (!enterLevel()) return nullptr;
    tessera::ui::Widget* widget = buildJsonWidget(element);
    leaveLevel();
    return widget;
}

tessera::ui::Widget* WidgetPropertiesReader0300::buildJsonWidget(const rapidjson::Value& element)
{
    JsonDictionaryHelper* json = JsonDictionaryHelper::getInstance();
    const char* classNameText = json->getStringValue(element, "classname");
    const std::string className = classNameText != nullptr ? classNameText : "";
    const rapidjson::Value& options = json->getSubDictionary(element, "options");

    // Without a widget nothing is applied and the children, having no parent, are not built.
    tessera::ui::Widget* widget = createWidgetByClass(className);
    if (widget == nullptr) return nullptr;

    // A reader registered for the recorded class does the whole job. Without one, the reader for
    // the widget's built-in type applies the common options, and the custom property is then
    // offered to the game's handler, so a class with its own reader never reaches that handler.
    if (WidgetReaderProtocol* reader = createReaderByName(readerNameForClass(className))) {
        applyReaderJsonProperties(reader, widget, options);
    } else if (WidgetReaderProtocol* widgetReader = createReaderByName(readerNameForWidget(widget))) {
        applyReaderJsonProperties(widgetReader, widget, options);
        // A missing or malformed text hands the handler an empty document.
        rapidjson::Document custom;
        const char* customText = json->getStringValue(options, "customProperty");
        // The iterative parser keeps its state on the heap, so deeply nested custom text cannot
        // exhaust the call stack.
        custom.Parse<rapidjson::kParseIterativeFlag>(customText != nullptr ? customText : "");
        // The handler is looked up by the class name as the file records it, not by its mapped
        // form.
        applyCustomProperties(className, widget, custom);
    }

    const rapidjson::Value& children = json->getSubDictionary(element, "children");
    // Anything but an array, including a missing member, means no children.
    if (children.IsArray()) {
        for (rapidjson::SizeType i = 0; i < children.Size(); ++i) {
            tessera::ui::Widget* child = readJsonWidgetTree(children[i]);
            // A child arrives here with its own subtree complete. One that could not be built is
            // passed over, and its siblings keep their order.
            if (child != nullptr) attachChild(widget, child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::applyReaderJsonProperties(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                                           const rapidjson::Value& options)
{
    reader->setPropsFromJsonDictionary(widget, options);
}

// Calls the property function registered for the class. It is a member function pointer, so both
// the object and the function must be registered under the same name; if either is missing or
// null, the widget keeps what its reader gave it.
void WidgetPropertiesReader0300::applyCustomProperties(const std::string& className, tessera::ui::Widget* widget,
                                                       const rapidjson::Value& customDocument)
{
    GUIReader* guiReader = GUIReader::getInstance();
    const auto object = guiReader->getCustomWidgetObjects().find(className);
    const auto parser = guiReader->getCustomWidgetParsers().find(className);
    if (object == guiReader->getCustomWidgetObjects().end() || parser == guiReader->getCustomWidgetParsers().end())
        return;
    if (object->second == nullptr || parser->second == nullptr) return;
    // The property function may take the widget from what alone held it (a parent the creation
    // function put it under): the frame's pool keeps it for the reader, which goes on building it.
    tessera::holdUntilFrameEnd(widget);
    (object->second->*(parser->second))(className, widget, customDocument);
}

// Goes through the members in stored order, so the design width and height must come before the
// widget tree to count for it. Were the tree stored first, both would still be 0 and the window
// size would be recorded instead.
tessera::ui::Widget* WidgetPropertiesReader0300::readBinaryDocument(BinLoader* loader, stExpBinNode* rootNode,
                                                                    const char* fileName)
{
    float width = 0.f;
    float height = 0.f;
    tessera::ui::Widget* root = nullptr;
    const int count = rootNode->getChildNum();
    stExpBinNode* members = rootNode->getChildArray(loader);
    for (int i = 0; i < count; ++i) {
        stExpBinNode* member = &members[i];
        const std::string key = member->getName(loader);
        if (key == "textures") {
            const int textures = member->getChildNum();
            stExpBinNode* names = member->getChildArray(loader);
            // Stored names are used as they stand, without the file's directory.
            for (int t = 0; t < textures; ++t)
                tessera::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(names[t].getValue(loader));
        } else if (key == "designWidth") {
            width = static_cast<float>(tessera::utils::atof(member->getValue(loader)));
        } else if (key == "designHeight") {
            height = static_cast<float>(tessera::utils::atof(member->getValue(loader)));
        } else if (key == "widgetTree") {
            GUIReader::getInstance()->recordFileDesignSize(fileName, widgetPropertiesDesignSize(width, height));
            // A tree member of another type leaves the root null, though the design size has been
            // recorded by then.
            if (member->getType(loader) == widgetPropertiesBinaryObject) {
                root = readBinaryWidgetTree(loader, member);
                widgetPropertiesFitRoot(root, width, height);
            }
        }
    }

    // A second pass looks for the animations, so the root is finished wherever they are stored.
    // The first such member is used and the search ends.
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(members[i].getName(loader), "animation") == 0) {
            ActionManagerEx::getInstance()->initWithBinary(fileName, root, loader, &members[i]);
            break;
        }
    }
    return root;
}

// The same guard as for JSON, on the same counter: the level is left on every return of
// buildBinaryWidget, and null means that it failed or lay too deep.
tessera::ui::Widget* WidgetPropertiesReader0300::readBinaryWidgetTree(BinLoader* loader, stExpBinNode* node)
{
    if (!enterLevel()) return nullptr;
    tessera::ui::Widget* widget = buildBinaryWidget(loader, node);
    leaveLevel();
    return widget;
}

// Collects the members first and acts on them afterwards, because the options and children may be
// stored before the class name that creates the widget.
tessera::ui::Widget* WidgetPropertiesReader0300::buildBinaryWidget(BinLoader* loader, stExpBinNode* node)
{
    std::string className;
    tessera::ui::Widget* widget = nullptr;
    stExpBinNode* options = nullptr;
    stExpBinNode* children = nullptr;
    const int count = node->getChildNum();
    stExpBinNode* members = node->getChildArray(loader);
    for (int i = 0; i < count; ++i) {
        const std::string key = members[i].getName(loader);
        if (key == "classname") {
            const char* value = members[i].getValue(loader);
            // An empty class name creates nothing, so the element ends at the null check below,
            // together with its children.
            if (value[0] != '\0') {
                className = value;
                widget = createWidgetByClass(className);
            }
        } else if (key == "options") {
            options = &members[i];
        } else if (key == "children") {
            children = &members[i];
        }
    }
    if (widget == nullptr) return nullptr;

    if (WidgetReaderProtocol* reader = createReaderByName(readerNameForClass(className))) {
        applyReaderBinaryProperties(reader, widget, loader, options);
    } else if (WidgetReaderProtocol* widgetReader = createReaderByName(readerNameForWidget(widget))) {
        applyReaderBinaryProperties(widgetReader, widget, loader, options);
        // The custom text starts empty, so a widget without options or without that member still
        // reaches the handler, with an empty document.
        const char* customText = "";
        const int optionCount = options != nullptr ? options->getChildNum() : 0;
        stExpBinNode* optionMembers = options != nullptr ? options->getChildArray(loader) : nullptr;
        for (int i = 0; i < optionCount; ++i) {
            if (std::strcmp(optionMembers[i].getName(loader), "customProperty") == 0) {
                customText = optionMembers[i].getValue(loader);
                break;
            }
        }
        rapidjson::Document custom;
        custom.Parse<rapidjson::kParseIterativeFlag>(customText);
        applyCustomProperties(className, widget, custom);
    }

    if (children != nullptr && children->getType(loader) == widgetPropertiesBinaryArray) {
        const int childCount = children->getChildNum();
        stExpBinNode* elements = children->getChildArray(loader);
        for (int i = 0; i < childCount; ++i) {
            // Elements that are not objects are skipped, so the children of the widget may be
            // fewer than the stored count.
            if (elements[i].getType(loader) != widgetPropertiesBinaryObject) continue;
            tessera::ui::Widget* child = readBinaryWidgetTree(loader, &elements[i]);
            if (child != nullptr) attachChild(widget, child);
        }
    }
    return widget;
}

// The options are null when the element stores none, and they are passed on as they are, so a
// reader has to be ready for that.
void WidgetPropertiesReader0300::applyReaderBinaryProperties(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                                             BinLoader* loader, stExpBinNode* options)
{
    reader->setPropsFromBinary(widget, loader, options);
}

} // namespace studio
