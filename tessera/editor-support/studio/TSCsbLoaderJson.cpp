// The node JSON path of the layout loader: a document of sprite sheets, a tree of typed node
// elements and a timeline, each element built by the loader registered under its type name.
#include <algorithm>
#include <memory>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSWidgetPropertiesReader.h"
#include "tessera/editor-support/studio/reader/TSWidgetReaderProtocol.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

namespace {

studio::JsonDictionaryHelper* csbJsonHelper() { return studio::JsonDictionaryHelper::getInstance(); }

// Folds a missing key and an empty text into one result, so callers such as loadJsonSprite need a
// single empty() test and never build a std::string from a null pointer.
std::string csbJsonString(const rapidjson::Value& value, const char* key)
{
    const char* text = csbJsonHelper()->getStringValue(value, key);
    return text != nullptr ? text : std::string();
}

// Keeps the trailing slash so that callers can prepend the result directly: "ui/menu/main.json"
// gives "ui/menu/", and a bare "main.json" gives an empty prefix.
std::string csbJsonDirectoryOf(const std::string& filename)
{
    const size_t slash = filename.find_last_of('/');
    return slash == std::string::npos ? std::string() : filename.substr(0, slash + 1);
}

// The low byte of a colour or opacity number, as the editor stored it.
uint8_t csbJsonByte(int value) { return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xffu); }

} // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. loadJsonWidget takes a name found here down the built-in path and tries other names as
// custom classes.
const std::vector<std::string>& CsbLoader::jsonWidgetClassNames()
{
    static const std::vector<std::string> names = {
        "LabelAtlas", "LabelBMFont", "Panel",  "Button",    "CheckBox",   "ImageView",
        "TextAtlas",  "TextBMFont",  "Text",   "LoadingBar", "TextField", "Slider",
        "Layout",     "ScrollView",  "ListView", "PageView", "Widget",    "Label"};
    return names;
}

bool CsbLoader::isWidgetClassName(const std::string& name)
{
    const auto& names = jsonWidgetClassNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Answers by making an object, so each call runs the class's creator. A registered class that is
// no widget gives false, as does a null result, because dynamic_cast of null is null.
bool CsbLoader::isCustomWidgetClass(const std::string& name)
{
    // The probe comes autoreleased from its creator: the pool disposes of it, once; releasing it
    // here as well would free it twice (and a shared reader instance would be freed outright).
    Ref* probe = ObjectFactory::getInstance()->createObject(name);
    return dynamic_cast<ui::Widget*>(probe) != nullptr;
}

// The directory has to be in place before the load starts, because loadNodeWithContent puts
// _jsonPath in front of the sprite sheet names and loadJsonSprite in front of image files. With
// recording off the prefix is empty and those names are used as written.
Node* CsbLoader::createNodeFromJson(const std::string& filename)
{
    const std::string dir = _recordJsonPath ? csbJsonDirectoryOf(filename) : std::string();
    studio::GUIReader::getInstance()->setFilePath(dir);
    _jsonPath = dir;
    return loadNodeWithFile(filename);
}

Node* CsbLoader::loadNodeWithFile(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string content = files->getStringFromFile(filename);
    // The file's own path joins the nesting path, so a "SubGraph" naming it again stops.
    const std::string fullPath = files->fullPathForFilename(filename);
    // Falls back to the name as given when no full path is found. loadJsonSubGraph builds its key
    // by the same rule, and the two must stay alike or a file that nests itself would not be
    // recognised.
    _loadingFiles.push_back(fullPath.empty() ? filename : fullPath);
    Node* node = loadNodeWithContent(content);
    // Removed as soon as the tree is built: the list holds files still being loaded, not every
    // file seen, so two sibling elements may name the same file.
    _loadingFiles.pop_back();
    // The timeline comes from the text already read and is filed under the name the caller passed,
    // not the full path. This runs even when no node came out.
    studio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(filename, content);
    return node;
}

// Order matters here: the version is stored first because child placement depends on it, then the
// sprite sheets are loaded so that sprites can find their frames by name, and only then is the
// tree built. The elements are references into the local document, so building must finish before
// this returns.
Node* CsbLoader::loadNodeWithContent(const std::string& content)
{
    // Iterative parsing: a file that arrived by hot update cannot exhaust the stack.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(content.c_str());
    if (document.HasParseError() || !document.IsObject()) {
        log("CsbLoader: the node JSON text is not a JSON object");
        return nullptr;
    }
    studio::JsonDictionaryHelper* json = csbJsonHelper();
    _editorVersion = csbJsonString(document, "tesseraVersion");

    const int textures = json->getArrayCount(document, "textures");
    const int images = json->getArrayCount(document, "texturesPng");
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // Sheets and images are paired by index. With three "textures" and two "texturesPng", sheets 0
    // and 1 get their image and sheet 2 is loaded from its plist alone.
    for (int i = 0; i < textures; ++i) {
        const char* plist = json->getStringValueFromArray(document, "textures", i);
        if (plist == nullptr) continue;
        // A sheet without its image entry names its image itself.
        const char* png = i < images ? json->getStringValueFromArray(document, "texturesPng", i) : nullptr;
        if (png != nullptr)
            frames->addSpriteFramesWithFile(_jsonPath + plist, _jsonPath + png);
        else
            frames->addSpriteFramesWithFile(_jsonPath + plist);
    }

    const rapidjson::Value& tree = json->getSubDictionary(document, "nodeTree");
    if (!tree.IsObject()) {
        log("CsbLoader: the node JSON text has no \"nodeTree\"");
        return nullptr;
    }
    // Only an outermost load re-arms the log line. A load started while a tree is being built
    // finds the depth above 0 and leaves the flag alone, which keeps it to one line per load.
    if (_jsonDepth == 0) _jsonDepthLogged = false;
    return createNodeFromJsonValue(tree);
}

// Every element passes through here, children included, so the counter equals the number of
// elements open above this one. The root enters at 0 and the deepest level built enters at 255; an
// element entering at 256 is refused and its whole subtree goes with it.
Node* CsbLoader::createNodeFromJsonValue(const rapidjson::Value& element)
{
    if (_jsonDepth >= MaxJsonNodeDepth) {
        if (!_jsonDepthLogged)
            log("CsbLoader: node JSON elements nested deeper than %d levels are left out", MaxJsonNodeDepth);
        _jsonDepthLogged = true;
        return nullptr;
    }
    ++_jsonDepth;
    Node* node = buildNodeFromJsonValue(element);
    --_jsonDepth;
    return node;
}

// Builds the element's own node first, then attaches components, then recurses into the children
// in array order. An element whose type is missing or has no loader returns null before its
// children are looked at, so nothing below it is built.
Node* CsbLoader::buildNodeFromJsonValue(const rapidjson::Value& element)
{
    studio::JsonDictionaryHelper* json = csbJsonHelper();
    const char* type = json->getStringValue(element, "classname");
    if (type == nullptr) return nullptr;
    const auto loader = _nodeLoaders.find(type);
    if (loader == _nodeLoaders.end()) return nullptr;

    const rapidjson::Value& options = json->getSubDictionary(element, "options");
    Node* node = loader->second(options);
    if (node == nullptr) return nullptr;

    const int components = json->getArrayCount(options, "components");
    for (int i = 0; i < components; ++i) {
        if (Component* component = createComponentFromJsonValue(json->getDictionaryFromArray(options, "components", i)))
            node->addComponent(component);
    }

    const int children = json->getArrayCount(element, "children");
    for (int i = 0; i < children; ++i) {
        Node* child = createNodeFromJsonValue(json->getDictionaryFromArray(element, "children", i));
        // A child that could not be built is skipped without giving up on its siblings.
        if (child == nullptr) continue;
        // A page view takes only layouts and a list view only widgets; a child of another kind is
        // not attached. The continue stands outside the inner test so that such a child does not
        // fall through to addChild. A node matching both classes is treated as a page view.
        if (auto* pageView = dynamic_cast<ui::PageView*>(node)) {
            if (auto* page = dynamic_cast<ui::Layout*>(child)) pageView->addPage(page);
            continue;
        }
        if (auto* listView = dynamic_cast<ui::ListView*>(node)) {
            if (auto* item = dynamic_cast<ui::Widget*>(child)) listView->pushBackCustomItem(item);
            continue;
        }
        // Both casts may give null, and the offset needs both to succeed. A layout parent is left
        // out of it. Any version text other than exactly "3.x" counts as older, including a
        // missing one.
        auto* parentWidget = dynamic_cast<ui::Widget*>(node);
        auto* childWidget = dynamic_cast<ui::Widget*>(child);
        // Files of older editors place a widget's children relative to the parent's anchor.
        if (_editorVersion != "3.x" && childWidget != nullptr && parentWidget != nullptr &&
            dynamic_cast<ui::Layout*>(parentWidget) == nullptr)
            studio::WidgetPropertiesReader::offsetByParentAnchor(parentWidget, childWidget);
        node->addChild(child);
    }
    return node;
}

// Components are chosen by "componentType" from a table separate from the node loaders. An unknown
// type gives null, which buildNodeFromJsonValue skips while keeping the node.
Component* CsbLoader::createComponentFromJsonValue(const rapidjson::Value& element)
{
    const char* type = csbJsonHelper()->getStringValue(element, "componentType");
    if (type == nullptr) return nullptr;
    const auto loader = _componentLoaders.find(type);
    return loader == _componentLoaders.end() ? nullptr : loader->second(element);
}

// Most setters run only when the value differs from the default, so a key left out keeps what the
// node already has. This matters for nodes that arrive configured, such as the root of a nested
// file: its position survives unless the element gives a nonzero one.
void CsbLoader::initNodeFromJson(Node* node, const rapidjson::Value& options)
{
    studio::JsonDictionaryHelper* json = csbJsonHelper();
    const float x = json->getFloatValue(options, "x");
    const float y = json->getFloatValue(options, "y");
    if (x != 0 || y != 0) node->setPosition(Vec2(x, y));
    const float scaleX = json->getFloatValue(options, "scaleX", 1);
    if (scaleX != 1) node->setScaleX(scaleX);
    const float scaleY = json->getFloatValue(options, "scaleY", 1);
    if (scaleY != 1) node->setScaleY(scaleY);
    const float rotation = json->getFloatValue(options, "rotation");
    if (rotation != 0) node->setRotation(rotation);
    const float rotationSkewX = json->getFloatValue(options, "rotationSkewX");
    if (rotationSkewX != 0) node->setRotationSkewX(rotationSkewX);
    const float rotationSkewY = json->getFloatValue(options, "rotationSkewY");
    if (rotationSkewY != 0) node->setRotationSkewY(rotationSkewY);
    const float skewX = json->getFloatValue(options, "skewX");
    if (skewX != 0) node->setSkewX(skewX);
    const float skewY = json->getFloatValue(options, "skewY");
    if (skewY != 0) node->setSkewY(skewY);
    const float anchorX = json->getFloatValue(options, "anchorPointX", 0.5f);
    const float anchorY = json->getFloatValue(options, "anchorPointY", 0.5f);
    // One differing coordinate sets both: "anchorPointX" 0 alone gives (0, 0.5). The pair (0.5,
    // 0.5) makes no call and leaves the anchor the node was created with.
    if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(Vec2(anchorX, anchorY));
    const float width = json->getFloatValue(options, "width");
    const float height = json->getFloatValue(options, "height");
    // Zero for both means no size was given, so a node that already has a size, as a sprite may,
    // keeps it.
    if (width != 0 || height != 0) node->setContentSize(Size(width, height));
    const int zOrder = json->getIntValue(options, "ZOrder");
    if (zOrder != 0) node->setLocalZOrder(zOrder);
    // The editor writes "visible" for every shown node: without it the node is hidden.
    if (!json->getBooleanValue(options, "visible")) node->setVisible(false);
    // The byte is taken before the comparison, so a stored -1 becomes 255 and counts as fully
    // opaque, while 256 becomes 0.
    const uint8_t opacity = csbJsonByte(json->getIntValue(options, "opacity", 255));
    if (opacity != 255) node->setOpacity(opacity);
    const uint8_t red = csbJsonByte(json->getIntValue(options, "colorR", 255));
    const uint8_t green = csbJsonByte(json->getIntValue(options, "colorG", 255));
    const uint8_t blue = csbJsonByte(json->getIntValue(options, "colorB", 255));
    if (red != 255 || green != 255 || blue != 255) node->setColor(Color3B(red, green, blue));
    // The tag and the action data are set without a test, replacing whatever the node carried, so
    // a nested file's root takes the tag and action tag of the element that nests it.
    node->setTag(json->getIntValue(options, "tag"));
    node->setUserObject(studio::timeline::ActionTimelineData::create(json->getIntValue(options, "actionTag")));
}

Node* CsbLoader::loadJsonNode(const rapidjson::Value& options)
{
    Node* node = Node::create();
    initNodeFromJson(node, options);
    return node;
}

// The element's options are applied on top of the nested file's root once that file is built.
// Since initNodeFromJson never sets a node visible, a root hidden by its own file stays hidden. An
// element without a file name becomes a plain node.
Node* CsbLoader::loadJsonSubGraph(const rapidjson::Value& options)
{
    const std::string file = csbJsonString(options, "fileName");
    Node* node = nullptr;
    if (!file.empty()) {
        FileUtils* files = FileUtils::getInstance();
        const std::string fullPath = files->fullPathForFilename(file);
        const std::string key = fullPath.empty() ? file : fullPath;
        // If a.json nests b.json and b.json names a.json, the key of a.json is still in the list
        // when b.json is being built, so that element is dropped instead of recursing without end.
        if (std::find(_loadingFiles.begin(), _loadingFiles.end(), key) != _loadingFiles.end()) {
            log("CsbLoader: \"%s\" nests itself; the element is left out", file.c_str());
            return nullptr;
        }
        // The list includes the outermost file. At the 16th nested level it holds 16 entries and
        // the file is loaded; at the 17th, 17 > 16 and the element is left out.
        if (static_cast<int>(_loadingFiles.size()) > MaxNestingDepth) {
            log("CsbLoader: \"%s\" is nested deeper than %d layouts; the element is left out", file.c_str(),
                MaxNestingDepth);
            return nullptr;
        }
        node = CsbLoader::createNode(file);
        // A nested file that yields nothing leaves nothing to place.
        if (node == nullptr) return nullptr;
    } else {
        node = Node::create();
    }
    initNodeFromJson(node, options);
    return node;
}

// A name is looked up among the loaded sprite frames first and treated as an image file under
// _jsonPath only when no frame has it, so a frame wins over a file of the same name.
Node* CsbLoader::loadJsonSprite(const rapidjson::Value& options)
{
    const std::string file = csbJsonString(options, "fileName");
    Sprite* sprite = nullptr;
    if (!file.empty()) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(file))
            sprite = Sprite::createWithSpriteFrame(frame);
        else
            sprite = Sprite::create(_jsonPath + file);
    }
    // With no file name, or an image that cannot be loaded, an empty sprite stands in, so the
    // element keeps its placement and its children still have a parent.
    if (sprite == nullptr) sprite = Sprite::create();
    if (sprite == nullptr) return nullptr;
    initNodeFromJson(sprite, options);
    studio::JsonDictionaryHelper* json = csbJsonHelper();
    if (json->getBooleanValue(options, "flipX")) sprite->setFlippedX(true);
    if (json->getBooleanValue(options, "flipY")) sprite->setFlippedY(true);
    return sprite;
}

Node* CsbLoader::loadJsonParticle(const rapidjson::Value& options)
{
    const std::string plist = csbJsonString(options, "plistFile");
    if (plist.empty()) return nullptr;
    ParticleSystemQuad* particles = ParticleSystemQuad::create(plist);
    if (particles == nullptr) return nullptr;
    // The count from the element replaces the one the particle file brought, so it has to be set
    // after create.
    particles->setTotalParticles(csbJsonHelper()->getIntValue(options, "particleNum"));
    initNodeFromJson(particles, options);
    return particles;
}

// A map file takes precedence over inline map text, and the text is used only together with a
// resource path. The map does not go through initNodeFromJson, so the shared position, colour and
// tag keys are not applied here.
Node* CsbLoader::loadJsonTiledMap(const rapidjson::Value& options)
{
    const std::string tmxFile = csbJsonString(options, "tmxFile");
    if (!tmxFile.empty()) return TMXTiledMap::create(tmxFile);
    const std::string tmxString = csbJsonString(options, "tmxString");
    const std::string resourcePath = csbJsonString(options, "resourcePath");
    if (!tmxString.empty() && !resourcePath.empty()) return TMXTiledMap::createWithXML(tmxString, resourcePath);
    return nullptr;
}

Node* CsbLoader::loadJsonWidget(const rapidjson::Value& options)
{
    // This is the "classname" inside the options, which selects the widget class; the one on the
    // element itself has already selected this loader.
    const char* classname = csbJsonHelper()->getStringValue(options, "classname");
    if (classname == nullptr) return nullptr;
    const std::string name = classname;
    // The widget readers apply their JSON options through a reader of the newer UI files.
    auto guiReader = std::make_unique<studio::WidgetPropertiesReader0300>();

    ui::Widget* widget = nullptr;
    // The name list is checked first because it costs only a search, whereas isCustomWidgetClass
    // creates an object to find out.
    if (isWidgetClassName(name)) {
        const std::string widgetClass = studio::WidgetPropertiesReader::mapOldClassName(name);
        widget = studio::WidgetPropertiesReader::createWidgetByClass(widgetClass);
        // The reader is found by name: a mapped class "Button" asks for "ButtonReader". Without a
        // reader the widget is still returned, just without the properties a reader would apply.
        studio::WidgetReaderProtocol* reader = studio::WidgetPropertiesReader::createReaderByName(widgetClass + "Reader");
        if (widget != nullptr && reader != nullptr) guiReader->applyReaderJsonProperties(reader, widget, options);
    } else if (isCustomWidgetClass(name)) {
        widget = studio::WidgetPropertiesReader::createWidgetByClass(name);
        studio::WidgetReaderProtocol* reader =
            studio::WidgetPropertiesReader::createReaderByName(studio::WidgetPropertiesReader::readerNameForWidget(widget));
        if (widget != nullptr && reader != nullptr) {
            guiReader->applyReaderJsonProperties(reader, widget, options);
            rapidjson::Document custom;
            // The "customProperty" value is a string holding JSON text of its own, so it needs a
            // second parse before it can be handed on.
            custom.Parse<rapidjson::kParseIterativeFlag>(csbJsonString(options, "customProperty").c_str());
            guiReader->applyCustomProperties(name, widget, custom);
        }
    }
    if (widget == nullptr) return nullptr;

    // Widgets skip initNodeFromJson and leave their other properties to the reader. The rotation
    // skew, skew and action data are therefore set here, for built-in and custom widgets alike.
    studio::JsonDictionaryHelper* json = csbJsonHelper();
    const float rotationSkewX = json->getFloatValue(options, "rotationSkewX");
    if (rotationSkewX != 0) widget->setRotationSkewX(rotationSkewX);
    const float rotationSkewY = json->getFloatValue(options, "rotationSkewY");
    if (rotationSkewY != 0) widget->setRotationSkewY(rotationSkewY);
    const float skewX = json->getFloatValue(options, "skewX");
    if (skewX != 0) widget->setSkewX(skewX);
    const float skewY = json->getFloatValue(options, "skewY");
    if (skewY != 0) widget->setSkewY(skewY);
    widget->setUserObject(studio::timeline::ActionTimelineData::create(json->getIntValue(options, "actionTag")));
    return widget;
}

// Reads its keys straight from the component element, which has no "options" object. The spelling
// "comAudioloop", with a small l, is the key being looked up and must stay as it is for existing
// files to load.
Component* CsbLoader::loadJsonComAudio(const rapidjson::Value& element)
{
    studio::JsonDictionaryHelper* json = csbJsonHelper();
    studio::ComAudio* audio = studio::ComAudio::create();
    if (audio == nullptr) return nullptr;
    audio->setName(csbJsonString(element, "componentName"));
    audio->setEnabled(json->getBooleanValue(element, "componentEnabled"));
    audio->setFile(csbJsonString(element, "comAudioFilePath").c_str());
    audio->setLoop(json->getBooleanValue(element, "comAudioloop"));
    return audio;
}

} // namespace tessera
