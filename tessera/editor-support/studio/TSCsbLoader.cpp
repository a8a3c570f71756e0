/*
 * Builds node trees, and the timelines that animate them, from layout files. The file suffix picks
 * the route: csb files are verified and walked as a FlatBuffers tree, json files go to the JSON
 * loader, and the simulator route first converts an editor layout to the same binary form. Apart
 * from nested projects and audio nodes, a tree node is made by a reader that the object factory
 * finds by name; its children are then built recursively and attached. Nested layouts share one
 * loader, which tracks the files being read, the current callback handler and the number of reads
 * under way.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"

#include <algorithm>
#include <utility>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSWidgetCallBackHandlerProtocol.h"
#include "tessera/editor-support/studio/reader/TSButtonReader.h"
#include "tessera/editor-support/studio/reader/TSComAudioReader.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/editor-support/studio/reader/TSGameMapReader.h"
#include "tessera/editor-support/studio/reader/TSImageViewReader.h"
#include "tessera/editor-support/studio/reader/TSLayoutReader.h"
#include "tessera/editor-support/studio/reader/TSListViewReader.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/editor-support/studio/reader/TSPageViewReader.h"
#include "tessera/editor-support/studio/reader/TSParticleReader.h"
#include "tessera/editor-support/studio/reader/TSArmatureNodeReader.h"
#include "tessera/editor-support/studio/reader/TSBoneNodeReader.h"
#include "tessera/editor-support/studio/reader/TSGameNode3DReader.h"
#include "tessera/editor-support/studio/reader/TSNode3DReader.h"
#include "tessera/editor-support/studio/reader/TSSprite3DReader.h"
#include "tessera/editor-support/studio/reader/TSUserCameraReader.h"
#include "tessera/editor-support/studio/reader/TSProjectNodeReader.h"
#include "tessera/editor-support/studio/reader/TSScrollViewReader.h"
#include "tessera/editor-support/studio/reader/TSSingleNodeReader.h"
#include "tessera/editor-support/studio/reader/TSSpriteReader.h"
#include "tessera/editor-support/studio/reader/TSTextReader.h"
#include "tessera/editor-support/studio/reader/TSWidgetReader.h"
#include "tessera/editor-support/studio/reader/TSCheckBoxReader.h"
#include "tessera/editor-support/studio/reader/TSSliderReader.h"
#include "tessera/editor-support/studio/reader/TSLoadingBarReader.h"
#include "tessera/editor-support/studio/reader/TSTextFieldReader.h"
#include "tessera/editor-support/studio/reader/TSTextAtlasReader.h"
#include "tessera/editor-support/studio/reader/TSTextBMFontReader.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSUIHelper.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

namespace {
// Made by the first getInstance and null again after destroyInstance, so a later getInstance
// starts with a fresh loader.
CsbLoader* csbLoaderInstance = nullptr;

// The options differ by node type, so they are passed on as a plain table and cast to the concrete
// type by the code that knows it. Null means the node carries no options, which callers must
// expect.
const flatbuffers::Table* csbLoaderOptionsData(const studio::csb::NodeTree* nodeTree)
{
    const studio::csb::Options* options = nodeTree->options();
    if (options == nullptr) return nullptr;
    return reinterpret_cast<const flatbuffers::Table*>(options->data());
}
} // namespace

CsbLoader* CsbLoader::getInstance()
{
    if (csbLoaderInstance == nullptr) {
        csbLoaderInstance = new CsbLoader();
        csbLoaderInstance->init();
    }
    return csbLoaderInstance;
}

void CsbLoader::destroyInstance()
{
    // Asked by a node callback: the read under way still uses the loader.
    if (csbLoaderInstance != nullptr && csbLoaderInstance->_reading > 0) {
        // Only notes the wish: the guard of the outermost read carries it out when the count falls
        // to zero.
        csbLoaderInstance->_destroyAsked = true;
        return;
    }
    // Deleting null is harmless, so the shared brush and the timeline cache below are released
    // even when no loader was ever made.
    delete csbLoaderInstance;
    csbLoaderInstance = nullptr;
    studio::GameNode3DReader::releaseSceneBrush();
    studio::timeline::ActionTimelineCache::destroyInstance();
}

CsbLoader::CsbLoader()
{
    // The reader names of every node type a layout can hold, in the editor's order; a name
    // whose reader is not part of this build stays unregistered, so such a node is left out.
    const std::pair<const char*, ObjectFactory::Instance> readers[] = {
        {"NodeReader", &studio::NodeReader::createInstance},
        {"SingleNodeReader", &studio::SingleNodeReader::createInstance},
        {"SpriteReader", &studio::SpriteReader::createInstance},
        {"ParticleReader", &studio::ParticleReader::createInstance},
        {"GameMapReader", &studio::GameMapReader::createInstance},
        {"ButtonReader", &studio::ButtonReader::createInstance},
        {"CheckBoxReader", &studio::CheckBoxReader::createInstance},
        {"ImageViewReader", &studio::ImageViewReader::createInstance},
        {"TextBMFontReader", &studio::TextBMFontReader::createInstance},
        {"TextReader", &studio::TextReader::createInstance},
        {"TextFieldReader", &studio::TextFieldReader::createInstance},
        {"TextAtlasReader", &studio::TextAtlasReader::createInstance},
        {"LoadingBarReader", &studio::LoadingBarReader::createInstance},
        {"SliderReader", &studio::SliderReader::createInstance},
        {"LayoutReader", &studio::LayoutReader::createInstance},
        {"ScrollViewReader", &studio::ScrollViewReader::createInstance},
        {"PageViewReader", &studio::PageViewReader::createInstance},
        {"ListViewReader", &studio::ListViewReader::createInstance},
        {"ArmatureNodeReader", &ArmatureNodeReader::createInstance},
        {"Node3DReader", &studio::Node3DReader::createInstance},
        {"Sprite3DReader", &studio::Sprite3DReader::createInstance},
        {"UserCameraReader", &studio::UserCameraReader::createInstance},
        {"Particle3DReader", &studio::Particle3DReader::createInstance},
        {"GameNode3DReader", &studio::GameNode3DReader::createInstance},
        {"Light3DReader", &studio::Light3DReader::createInstance},
        {"BoneNodeReader", &BoneNodeReader::createInstance},
        {"SkeletonNodeReader", &SkeletonNodeReader::createInstance},
    };
    for (const auto& reader : readers) {
        // The entry object ends with this statement; constructing it is what registers the reader.
        // A null creator marks a reader this build lacks and is skipped.
        if (reader.second != nullptr) ObjectFactory::TypeEntry entry(reader.first, reader.second);
    }
    // The plain widget's reader registers itself at start-up; naming it here keeps it linked
    // into programs that take the loader from the static library.
    ObjectFactory::TypeEntry widgetReaderEntry("WidgetReader", &studio::WidgetReader::createInstance);
}

CsbLoader::~CsbLoader() { tessera::ScriptEngineManager::removePlainObject(this); }

void CsbLoader::init()
{
    // A name already present keeps its entry: a second init changes nothing.
    const std::pair<const char*, Node* (CsbLoader::*)(const rapidjson::Value&)> nodeLoaders[] = {
        {"Node", &CsbLoader::loadJsonNode},
        {"SubGraph", &CsbLoader::loadJsonSubGraph},
        {"Sprite", &CsbLoader::loadJsonSprite},
        {"Particle", &CsbLoader::loadJsonParticle},
        {"TMXTiledMap", &CsbLoader::loadJsonTiledMap},
    };
    for (const auto& entry : nodeLoaders) {
        // Copied out of the table and captured by value, because the table is a local array that
        // is gone when the stored function runs.
        auto loader = entry.second;
        _nodeLoaders.emplace(entry.first, [this, loader](const rapidjson::Value& options) { return (this->*loader)(options); });
    }
    // All widget classes share one loader function, unlike the node types above, which each have
    // their own.
    for (const std::string& name : jsonWidgetClassNames())
        _nodeLoaders.emplace(name, [this](const rapidjson::Value& options) { return loadJsonWidget(options); });
    // Components are kept in a table of their own, apart from nodes, so a component name is never
    // looked up as a node type.
    _componentLoaders.emplace("ComAudio", [this](const rapidjson::Value& element) { return loadJsonComAudio(element); });
}

std::string CsbLoader::extensionOf(const std::string& filename)
{
    // Takes the text after the last dot: "ui/main.v2.csb" gives "csb". A name without a dot is
    // returned whole, and case is kept, so "CSB" does not match the "csb" tests of the callers.
    const size_t dot = filename.find_last_of('.');
    return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

// Translates class names of older layouts so that today's readers serve them: "Panel" becomes
// "Layout", which leads to "LayoutReader". A name not in the table passes through unchanged.
std::string CsbLoader::mapOldClassName(const std::string& name)
{
    static const std::pair<const char*, const char*> oldNames[] = {
        {"Panel", "Layout"},       {"TextArea", "Text"}, {"TextButton", "Button"},
        {"Label", "Text"},         {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
    };
    for (const auto& entry : oldNames)
        if (name == entry.first) return entry.second;
    return name;
}

// Chooses the loader by suffix and returns null for any other one, without touching the file or
// creating the loader.
Node* CsbLoader::createNode(const std::string& filename)
{
    const std::string suffix = extensionOf(filename);
    if (suffix == "csb") return getInstance()->createNodeWithFlatBuffersFile(filename);
    if (suffix == "json" || suffix == "ExportJson") return getInstance()->createNodeFromJson(filename);
    return nullptr;
}

Node* CsbLoader::createNode(const std::string& filename, const NodeLoadCallback& callback)
{
    // The callback is supported for binary layouts only: a json file gives null here, although the
    // overload without a callback accepts it.
    if (extensionOf(filename) != "csb") return nullptr;
    return getInstance()->createNodeFromCsbFile(filename, callback);
}

Node* CsbLoader::createNodeWithVisibleSize(const std::string& filename)
{
    Node* node = createNode(filename);
    if (node != nullptr) {
        // The size is set before the layout pass, since that pass places the children by the size
        // of their parent.
        node->setContentSize(EngineServices::getInstance()->getVisibleSize());
        ui::Helper::doLayout(node);
    }
    return node;
}

Node* CsbLoader::createNodeWithVisibleSize(const std::string& filename, const NodeLoadCallback& callback)
{
    Node* node = createNode(filename, callback);
    if (node != nullptr) {
        node->setContentSize(EngineServices::getInstance()->getVisibleSize());
        ui::Helper::doLayout(node);
    }
    return node;
}

// Mirrors the suffix choice of createNode, but goes through the timeline cache. The timeline is
// returned on its own: the caller has to run it on the node made from the same file.
studio::timeline::ActionTimeline* CsbLoader::createTimeline(const std::string& filename)
{
    const std::string suffix = extensionOf(filename);
    auto* cache = studio::timeline::ActionTimelineCache::getInstance();
    if (suffix == "csb") return cache->createActionWithFlatBuffersFile(filename);
    if (suffix == "json" || suffix == "ExportJson") return cache->createActionFromJson(filename);
    return nullptr;
}

Node* CsbLoader::createNodeWithFlatBuffersFile(const std::string& filename)
{
    // An empty callback tests false in the tree walk, so both variants share one path.
    return createNodeFromCsbFile(filename, NodeLoadCallback());
}

// A counter rather than a flag, because reads nest: a project node inside a layout starts another
// read before the first has ended.
CsbLoader::ReadGuard::ReadGuard(CsbLoader* loader) : _loader(loader) { ++_loader->_reading; }

// The count is already zero when destroyInstance is called, so the request is not postponed again.
// That call deletes the loader, so nothing may use it afterwards.
CsbLoader::ReadGuard::~ReadGuard()
{
    // The nodes read are autoreleased: they outlive the loader to the end of the frame.
    if (--_loader->_reading == 0 && _loader->_destroyAsked) destroyInstance();
}

Node* CsbLoader::createNodeFromCsbFile(const std::string& filename, const NodeLoadCallback& callback)
{
    // This guard must enclose both steps. The one inside readCsbFile only brings the count back to
    // 1, so a destroy asked for by a callback cannot delete the loader before popCallbackHandler
    // has run.
    const ReadGuard guard(this);
    Node* node = readCsbFile(filename, callback);
    popCallbackHandler(node);
    return node;
}

Node* CsbLoader::readCsbFile(const std::string& filename, const NodeLoadCallback& callback)
{
    const ReadGuard guard(this);
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(filename);
    if (fullPath.empty()) return nullptr;
    Data data = fileUtils->loadFileData(fullPath);
    if (data.isNull()) return nullptr;
    // The path stays listed while the tree is walked, so that canNest can recognise a layout that
    // contains itself. It is removed again whether or not the read gave a node.
    _loadingFiles.push_back(fullPath);
    Node* node = readCsbBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), callback);
    _loadingFiles.pop_back();
    return node;
}

// Reads a layout already in memory. It has no path to list in the stack of open files, so a caller
// that knows the path, as createProjectNode does, must push and pop it around this call.
Node* CsbLoader::createNodeFromCsbData(const Data& data, const NodeLoadCallback& callback)
{
    const ReadGuard guard(this);
    if (data.isNull() || data.getSize() <= 0) return nullptr;
    Node* node = readCsbBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), callback);
    popCallbackHandler(node);
    return node;
}

Node* CsbLoader::readCsbBuffer(const unsigned char* bytes, size_t size, const NodeLoadCallback& callback)
{
    // Must come before any field is read: FlatBuffers accessors follow the offsets in the buffer
    // without checking them, so damaged data could lead them outside it.
    if (!studio::verifyCsbBuffer(bytes, size)) {
        log("CsbLoader: the layout buffer (%zu bytes) fails verification", size);
        return nullptr;
    }
    const studio::csb::CsbDocument* document = studio::csb::GetCsbDocument(bytes);
    // The sprite sheets are loaded before the tree is walked, so that readers find the frames by
    // name when they build their nodes.
    if (const auto* textures = document->textures()) {
        auto* frameCache = SpriteFrameCache::getInstance();
        for (const flatbuffers::String* plist : *textures) frameCache->addSpriteFramesWithFile(plist->str());
    }
    return createNodeFromNodeTree(document->nodeTree(), callback);
}

// Called once a file has been read. If its root is a callback handler, the top of the stack is
// removed and the handler beneath becomes current again, so that widgets read later bind to the
// enclosing one. With an empty stack there is no current handler.
void CsbLoader::popCallbackHandler(Node* root)
{
    if (root == nullptr || dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(root) == nullptr) return;
    if (!_callbackHandlers.empty()) _callbackHandlers.popBack();
    _callbackRoot = _callbackHandlers.empty() ? nullptr : _callbackHandlers.back();
}

// Builds one node and then, by recursion, everything below it. Two class names are handled here,
// because a project node reads another file and an audio node needs a component; the rest go to a
// reader.
Node* CsbLoader::createNodeFromNodeTree(const studio::csb::NodeTree* nodeTree, const NodeLoadCallback& callback)
{
    if (nodeTree == nullptr) return nullptr;
    const ReadGuard guard(this);
    const std::string classname = nodeTree->classname() != nullptr ? nodeTree->classname()->str() : std::string();
    const flatbuffers::Table* options = csbLoaderOptionsData(nodeTree);

    Node* node = nullptr;
    if (classname == "ProjectNode") {
        node = createProjectNode(options, callback);
    } else if (classname == "SimpleAudio") {
        node = createSimpleAudioNode(options);
    } else {
        node = createNodeWithReader(nodeTree, options);
        if (node != nullptr && dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(node) != nullptr) {
            // The node becomes the current handler only after createNodeWithReader has bound its
            // own callback. A handler widget is thus bound to the handler around it, while its
            // children are bound to the widget itself.
            _callbackHandlers.pushBack(node);
            _callbackRoot = node;
        }
    }
    // A node that cannot be built takes its whole subtree with it, since its children would have
    // no parent.
    if (node == nullptr) return nullptr;

    if (const auto* children = nodeTree->children()) {
        for (const studio::csb::NodeTree* childTree : *children) {
            Node* child = createNodeFromNodeTree(childTree, callback);
            if (child == nullptr) continue;
            attachChild(node, child);
            // Runs after the child's own subtree is complete, so inner nodes are reported first,
            // and the root is not reported at all. For A holding B, which holds C, the calls are
            // C, then B.
            if (callback) callback(child);
        }
    }
    return node;
}

Node* CsbLoader::createNodeWithReader(const studio::csb::NodeTree* nodeTree, const flatbuffers::Table* options)
{
    std::string name = nodeTree->classname() != nullptr ? nodeTree->classname()->str() : std::string();
    // A custom class name replaces the plain one for the reader lookup: "Hero" on a "Sprite" node
    // asks for "HeroReader". The reader must be registered under that name, as there is no
    // fallback to the plain class.
    if (nodeTree->customClassName() != nullptr && nodeTree->customClassName()->size() > 0)
        name = nodeTree->customClassName()->str();
    Node* node = nullptr;
    // Without options nothing can be built: as for a type with no reader.
    if (options != nullptr) {
        Ref* object = ObjectFactory::getInstance()->createObject(mapOldClassName(name) + "Reader");
        // The cast gives null both for an unregistered name and for an object that is not a node
        // reader; the node then stays null and the caller leaves it out.
        if (auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(object))
            node = reader->createNodeWithFlatBuffers(options);
    }
    if (auto* widget = dynamic_cast<ui::Widget*>(node))
        bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _callbackRoot);
    return node;
}

// Pages take only layouts and lists only widgets; other children are dropped.
void CsbLoader::attachChild(Node* node, Node* child)
{
    if (auto* pageView = dynamic_cast<ui::PageView*>(node)) {
        if (auto* page = dynamic_cast<ui::Layout*>(child)) pageView->addPage(page);
    } else if (auto* listView = dynamic_cast<ui::ListView*>(node)) {
        if (auto* item = dynamic_cast<ui::Widget*>(child)) listView->pushBackCustomItem(item);
    } else {
        node->addChild(child);
    }
}

// Reads the layout a project node refers to and applies the node's own properties to the result.
// When the file is missing, may not be nested or cannot be read, a plain node takes its place, so
// properties and children still have a node to go on.
Node* CsbLoader::createProjectNode(const flatbuffers::Table* options, const NodeLoadCallback& callback)
{
    auto* reader = studio::ProjectNodeReader::getInstance();
    const auto* projectOptions = reinterpret_cast<const studio::csb::ProjectNodeOptions*>(options);
    const std::string fileName =
        projectOptions != nullptr && projectOptions->fileName() != nullptr ? projectOptions->fileName()->str() : "";
    FileUtils* fileUtils = FileUtils::getInstance();

    Node* node = nullptr;
    studio::timeline::ActionTimeline* action = nullptr;
    if (!fileName.empty() && fileUtils->isFileExist(fileName)) {
        const std::string fullPath = fileUtils->fullPathForFilename(fileName);
        if (canNest(fileName, fullPath)) {
            Data data = fileUtils->loadFileData(fullPath);
            _loadingFiles.push_back(fullPath);
            node = createNodeFromCsbData(data, callback);
            _loadingFiles.pop_back();
            // The timeline comes from the bytes already loaded, so the file is not read twice. It
            // is made only when the layout gave a node to run it on.
            if (node != nullptr)
                action = studio::timeline::ActionTimelineCache::getInstance()->loadAnimationWithDataBuffer(data,
                                                                                                          fileName);
        }
    }
    if (node == nullptr) node = Node::create();
    reader->setPropsWithFlatBuffers(node, options);
    // An action exists only if a file name was read from the options, so the options cannot be
    // null here.
    if (action != nullptr) {
        action->setTimeSpeed(projectOptions->innerActionSpeed());
        node->runAction(action);
        // The action is started first and then held at frame 0: the nested layout shows its
        // opening state and stands still until its timeline is played.
        action->gotoFrameAndPause(0);
    }
    return node;
}

bool CsbLoader::canNest(const std::string& fileName, const std::string& fullPath) const
{
    // Full paths are compared, so different spellings that resolve to the same file still match.
    // Only files still being read count: using one layout twice side by side is allowed.
    if (std::find(_loadingFiles.begin(), _loadingFiles.end(), fullPath) != _loadingFiles.end()) {
        log("CsbLoader: \"%s\" nests itself; a plain node takes its place", fileName.c_str());
        return false;
    }
    // The list includes the outermost file. With a limit of 2, a layout opened by path could hold
    // two further levels: the tests see sizes 1 and 2 and pass, while size 3 is refused.
    if (static_cast<int>(_loadingFiles.size()) > MaxNestingDepth) {
        log("CsbLoader: \"%s\" is nested deeper than %d layouts; a plain node takes its place", fileName.c_str(),
            MaxNestingDepth);
        return false;
    }
    return true;
}

// Converts an editor layout to the binary form in memory and builds the nodes from that. The bytes
// belong to the converter's builder, so the builder may be deleted only after the walk has ended;
// a failed verification also goes through that clean-up.
Node* CsbLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename)
{
    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    converter->simulatorMode = true;
    flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithCsdFileForSimulator(filename);
    if (builder == nullptr) {
        log("CsbLoader: no node from the editor layout \"%s\"", filename.c_str());
        return nullptr;
    }
    Node* node = nullptr;
    const uint8_t* bytes = builder->GetBufferPointer();
    if (!studio::verifyCsbBuffer(bytes, builder->GetSize())) {
        log("CsbLoader: the converted layout \"%s\" fails verification", filename.c_str());
    } else {
        const studio::csb::CsbDocument* document = studio::csb::GetCsbDocument(bytes);
        if (const auto* textures = document->textures()) {
            auto* frameCache = SpriteFrameCache::getInstance();
            for (const flatbuffers::String* plist : *textures) frameCache->addSpriteFramesWithFile(plist->str());
        }
        // Listed for the same reason as in readCsbFile: a nested layout in the simulator route is
        // checked by canNest too.
        _loadingFiles.push_back(FileUtils::getInstance()->fullPathForFilename(filename));
        node = createNodeFromNodeTreeForSimulator(document->nodeTree());
        _loadingFiles.pop_back();
    }
    _callbackRoot = nullptr;
    // This conversion's own builder: a nested layout converted during the walk freed its own.
    converter->deleteFlatBufferBuilder();
    return node;
}

// The simulator's counterpart of createNodeFromNodeTree: it takes no load callback, and nested
// projects are converted from their editor files instead of read as binary ones. A node that
// cannot be built drops its subtree here as well.
Node* CsbLoader::createNodeFromNodeTreeForSimulator(const studio::csb::NodeTree* nodeTree)
{
    if (nodeTree == nullptr) return nullptr;
    const std::string classname = nodeTree->classname() != nullptr ? nodeTree->classname()->str() : std::string();
    const flatbuffers::Table* options = csbLoaderOptionsData(nodeTree);

    Node* node = nullptr;
    if (classname == "ProjectNode") {
        node = createProjectNodeForSimulator(options);
    } else if (classname == "SimpleAudio") {
        node = createSimpleAudioNode(options);
    } else {
        node = createNodeWithReader(nodeTree, options);
        // No handler stack here: the first node built handles the later widgets of the file.
        if (node != nullptr && _callbackRoot == nullptr) _callbackRoot = node;
    }
    if (node == nullptr) return nullptr;

    if (const auto* children = nodeTree->children()) {
        for (const studio::csb::NodeTree* childTree : *children) {
            if (Node* child = createNodeFromNodeTreeForSimulator(childTree)) attachChild(node, child);
        }
    }
    return node;
}

Node* CsbLoader::createProjectNodeForSimulator(const flatbuffers::Table* options)
{
    const auto* projectOptions = reinterpret_cast<const studio::csb::ProjectNodeOptions*>(options);
    const std::string fileName =
        projectOptions != nullptr && projectOptions->fileName() != nullptr ? projectOptions->fileName()->str() : "";
    FileUtils* fileUtils = FileUtils::getInstance();

    Node* node = nullptr;
    studio::timeline::ActionTimeline* action = nullptr;
    // The order of the tests matters: canNest logs a refusal as nesting, so a missing file must be
    // ruled out before it is asked.
    if (!fileName.empty() && fileUtils->isFileExist(fileName) &&
        canNest(fileName, fileUtils->fullPathForFilename(fileName))) {
        // The called method lists the path itself while it walks the nested layout, so nothing is
        // pushed here.
        node = createNodeWithFlatBuffersForSimulator(fileName);
        if (node != nullptr)
            action = studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(
                fileName);
    }
    if (node == nullptr) node = Node::create();
    studio::ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
    if (action != nullptr) {
        // As in createProjectNode, a timeline implies that a file name was found, and so that the
        // options exist.
        action->setTimeSpeed(projectOptions->innerActionSpeed());
        node->runAction(action);
        action->gotoFrameAndPause(0);
    }
    return node;
}

// Audio is a component rather than a node, so an empty node is made to carry it. If the reader
// gives no component, the bare node is still returned and its children in the layout are kept.
Node* CsbLoader::createSimpleAudioNode(const flatbuffers::Table* options)
{
    auto* reader = studio::ComAudioReader::getInstance();
    Node* node = Node::create();
    if (studio::ComAudio* component = reader->createComAudioWithFlatBuffers(options)) {
        // The component joins the node before the properties are set, because the reader is handed
        // the node and not the component.
        node->addComponent(component);
        reader->setPropsWithFlatBuffers(node, options);
    }
    return node;
}

// Connects a widget to a function that the handler finds by name. Returns true only if a listener
// was added; a null or unsuitable handler, an unknown type, such as the empty one of a widget
// without a callback, or a name the handler does not know gives false.
bool CsbLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                             Node* handler)
{
    if (handler == nullptr || sender == nullptr) return false;
    auto* callbackHandler = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handler);
    if (callbackHandler == nullptr) return false;
    if (callbackType == "Click") {
        auto callback = callbackHandler->locateClickCallback(callbackName);
        // An empty function is not installed, so the widget's listeners stay as they were.
        if (!callback) return false;
        sender->addClickEventListener(callback);
        return true;
    }
    if (callbackType == "Touch") {
        auto callback = callbackHandler->locateTouchCallback(callbackName);
        if (!callback) return false;
        sender->addTouchEventListener(callback);
        return true;
    }
    if (callbackType == "Event") {
        auto callback = callbackHandler->locateEventCallback(callbackName);
        if (!callback) return false;
        sender->addEditorEventListener(callback);
        return true;
    }
    return false;
}

} // namespace tessera
