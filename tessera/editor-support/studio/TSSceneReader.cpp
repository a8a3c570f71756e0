/*
 * Builds a node tree from a .json or .csb scene file and keeps the root for later lookups by tag.
 * createNodeWithSceneFile counts the read and calls readSceneFile, which picks the format by
 * extension. For a game object, either format creates the components, obtains the node, sets its
 * properties, attaches the components and then recurses into the children; triggers are parsed
 * after the tree is built. The recursion shares the flag _tooDeep, which makes the whole read
 * return null. A destroyInstance asked for during a read waits until the outermost read ends.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/editor-support/studio/TSSceneReader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tessera/audio/TSSimpleAudioEngine.h"
#include "tessera/core/TSData.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSComAttribute.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/TSComController.h"
#include "tessera/editor-support/studio/TSComRender.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSSerializeData.h"
#include "tessera/editor-support/studio/TSTriggerMng.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSComponent.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

namespace {
SceneReader* sceneReaderInstance = nullptr;

// The type a .csb root entry must report before readSceneFile builds anything from it.
constexpr int kSceneReaderObjectType = 3;
// Game objects nest no deeper than this: each level is a frame of the recursive build.
constexpr int kSceneReaderMaxDepth = 256;

// Maps a class name from a scene file to the name its component is registered under. Several names
// can share a component: TSSprite and TSArmature both give ComRender. The results are string
// literals, so the pointer stays valid after className is gone.
const char* sceneReaderFactoryName(const std::string& className)
{
    if (className == "TSSprite" || className == "TSTMXTiledMap" || className == "TSParticleSystemQuad" ||
        className == "TSArmature" || className == "GUIComponent")
        return "ComRender";
    if (className == "TSComAudio" || className == "TSBackgroundAudio") return "ComAudio";
    if (className == "TSComController") return "ComController";
    if (className == "TSComAttribute") return "ComAttribute";
    if (className == "TSScene") return "Scene";
    return "";
}

// The index is tested first, so a short member list is not read past its end: with 12 members,
// asking for index 15 is simply false.
bool sceneReaderNamed(BinLoader* loader, const stExpBinNode* members, int count, int index, const char* name)
{
    return index < count && std::strcmp(members[index].getName(loader), name) == 0;
}

// Game object properties by key, from every member of a container object.
void sceneReaderBinaryProperties(BinLoader* loader, stExpBinNode* object, tessera::Node* node)
{
    // Members are matched by name in file order, so their positions do not matter and a repeated
    // key ends with its last value. Other keys, such as classname, are passed over. A property the
    // file lacks leaves the node as it is, whereas the JSON path writes a default.
    const int count = object->getChildNum();
    stExpBinNode* members = object->getChildArray(loader);
    for (int i = 0; i < count; ++i) {
        const char* key = members[i].getName(loader);
        const char* value = members[i].getValue(loader);
        if (std::strcmp(key, "x") == 0)
            node->setPositionX(static_cast<float>(tessera::utils::atof(value)));
        else if (std::strcmp(key, "y") == 0)
            node->setPositionY(static_cast<float>(tessera::utils::atof(value)));
        else if (std::strcmp(key, "visible") == 0)
            node->setVisible(std::atoi(value) != 0);
        else if (std::strcmp(key, "objecttag") == 0)
            node->setTag(std::atoi(value));
        else if (std::strcmp(key, "zorder") == 0)
            node->setLocalZOrder(std::atoi(value));
        else if (std::strcmp(key, "scalex") == 0)
            node->setScaleX(static_cast<float>(tessera::utils::atof(value)));
        else if (std::strcmp(key, "scaley") == 0)
            node->setScaleY(static_cast<float>(std::atof(value)));
        else if (std::strcmp(key, "rotation") == 0)
            node->setRotation(static_cast<float>(tessera::utils::atof(value)));
        else if (std::strcmp(key, "name") == 0)
            node->setName(value);
    }
}

// Puts the components a game object kept on its node: the render component as the node itself
// in the render-node mode, else beside the others.
tessera::Node* sceneReaderPlaceNode(tessera::Node* parent, ComRender* render, std::vector<tessera::Component*>& list,
                                    SceneReader::AttachComponentType attachType)
{
    tessera::Node* node = nullptr;
    if (attachType != SceneReader::AttachComponentType::EMPTY_NODE && render != nullptr &&
        render->getNode() != nullptr) {
        node = render->getNode();
        // This reference keeps the node alive while the component lets go of it; the autorelease
        // below balances it, and by then addChild is about to take the node over.
        node->retain();
        render->setNode(nullptr);
        node->autorelease();
    } else {
        node = tessera::Node::create();
        // Only queued here: the caller attaches the list once the node's properties are set. In
        // the branch above the component stays out of the list, as its node has taken its place in
        // the tree.
        if (render != nullptr) list.push_back(render);
    }
    parent->addChild(node);
    return node;
}
} // namespace

// The names registered here must match those sceneReaderFactoryName returns, or createComponent
// finds no creator for them.
SceneReader::SceneReader()
{
    tessera::ObjectFactory* factory = tessera::ObjectFactory::getInstance();
    factory->registerType(tessera::ObjectFactory::TypeEntry("ComAttribute", &ComAttribute::createInstance));
    factory->registerType(tessera::ObjectFactory::TypeEntry("ComRender", &ComRender::createInstance));
    factory->registerType(tessera::ObjectFactory::TypeEntry("ComAudio", &ComAudio::createInstance));
    factory->registerType(tessera::ObjectFactory::TypeEntry("ComController", &ComController::createInstance));
}

SceneReader::~SceneReader()
{
    // Gives back the reference setRoot took on the last tree.
    setRoot(nullptr);
    tessera::ScriptEngineManager::removePlainObject(this);
}

SceneReader* SceneReader::getInstance()
{
    if (sceneReaderInstance == nullptr) sceneReaderInstance = new SceneReader();
    return sceneReaderInstance;
}

// Ends the JSON helper, the trigger manager and the audio engine along with the reader. During a
// read it only sets a flag, and createNodeWithSceneFile calls it again once the count is back at
// 0. Without a reader the other three are still ended, and deleting null does nothing.
void SceneReader::destroyInstance()
{
    // Asked by a component callback: the read under way still uses the reader and the helpers.
    if (sceneReaderInstance != nullptr && sceneReaderInstance->_reading > 0) {
        sceneReaderInstance->_destroyAsked = true;
        return;
    }
    JsonDictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    simpleaudio::SimpleAudioEngine::end();
    delete sceneReaderInstance;
    sceneReaderInstance = nullptr;
}

void SceneReader::setRoot(tessera::Node* root)
{
    // Retain comes before release: if root is the node already held, releasing first could destroy
    // it.
    if (root != nullptr) root->retain();
    if (_root != nullptr) _root->release();
    _root = root;
}

void SceneReader::callComponentCallback(tessera::Component* component, void* data)
{
    // A copy: the callback may set another, destroying the one running.
    if (const std::function<void(tessera::Ref*, void*)> callback = _componentCallback) callback(component, data);
}

// The result is null when the factory gives no object or one that is not a Component, so callers
// test it before use.
tessera::Component* SceneReader::createComponent(const std::string& className)
{
    tessera::Ref* object = tessera::ObjectFactory::getInstance()->createObject(sceneReaderFactoryName(className));
    return dynamic_cast<tessera::Component*>(object);
}

tessera::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachType)
{
    // A counter and not a flag, because a component callback may start another read: the inner one
    // brings it from 2 to 1, and only the outer one reaches 0 and may destroy the reader.
    ++_reading;
    tessera::Node* root = readSceneFile(fileName, attachType);
    --_reading;
    // The root was made autoreleased: it outlives the reader to the end of the frame.
    if (_reading == 0 && _destroyAsked) destroyInstance();
    // Taken from the local variable: the line above may have deleted this reader, so no member may
    // be touched from here on.
    return root;
}

// The previous root is dropped only after the extension is recognised. Any other extension is
// logged and returns null with the earlier root still held.
tessera::Node* SceneReader::readSceneFile(const std::string& fileName, AttachComponentType attachType)
{
    tessera::FileUtils* files = tessera::FileUtils::getInstance();
    const std::string extension = files->getFileExtension(fileName);
    if (extension == ".json") {
        setRoot(nullptr);
        const std::string text = files->getStringFromFile(files->fullPathForFilename(fileName));
        rapidjson::Document document;
        // Iterative parsing: a scene that arrived by hot update cannot exhaust the stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
        // Empty text or a parse error skips the build, and the root cleared above is returned as
        // null.
        if (!text.empty() && !document.HasParseError()) {
            _tooDeep = false;
            tessera::Node* root = createGameObjectJson(document, nullptr, attachType, 1);
            // Tested before setRoot, so a tree cut off at the depth limit is neither kept nor
            // returned, and its triggers are not parsed.
            if (_tooDeep) return refuseTooDeep(fileName);
            setRoot(root);
            TriggerMng::getInstance()->parse(document);
        }
        return _root;
    }
    if (extension == ".csb") {
        setRoot(nullptr);
        // Declared before the loader, so the buffer is destroyed after it and stays valid for all
        // reads through the loader.
        const tessera::Data bytes = files->loadFileData(files->fullPathForFilename(fileName));
        if (bytes.isNull()) return nullptr;
        BinLoader loader;
        if (!loader.loadBinaryBuffer(reinterpret_cast<const char*>(bytes.getBytes()),
                                     static_cast<size_t>(bytes.getSize())))
            return nullptr;
        stExpBinNode* root = loader.getRootNode();
        // A root of another type or without members builds nothing, so the result is null.
        if (root->getType(&loader) == kSceneReaderObjectType && root->getChildNum() > 0) {
            _tooDeep = false;
            tessera::Node* node = createBinaryRoot(&loader, root, attachType);
            if (_tooDeep) return refuseTooDeep(fileName);
            setRoot(node);
        }
        return _root;
    }
    tessera::log("read file [%s] error!\n", fileName.c_str());
    return nullptr;
}

// Shared refusal of both formats. The caller has already cleared the root, so getNodeByTag finds
// nothing after it either.
tessera::Node* SceneReader::refuseTooDeep(const std::string& fileName)
{
    tessera::log("SceneReader: %s nests game objects deeper than %d levels; not read", fileName.c_str(),
                 kSceneReaderMaxDepth);
    return nullptr;
}

// Builds one game object and, by recursion, those below it; a null parent marks the root. The root
// gets a plain node, and its render component is created but not attached, while a child's node
// comes from sceneReaderPlaceNode. The root enters at depth 1, so level 256 is still built and
// level 257 sets _tooDeep.
tessera::Node* SceneReader::createGameObjectJson(const rapidjson::Value& object, tessera::Node* parent,
                                                 AttachComponentType attachType, int depth)
{
    if (depth > kSceneReaderMaxDepth) {
        _tooDeep = true;
        return nullptr;
    }
    JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
    const char* className = helper->getStringValue(object, "classname");
    // Decided before anything is created: an object of another or no class name is skipped with
    // all its descendants, and the caller goes on with the next sibling.
    if (className == nullptr || std::strcmp(className, "TSNode") != 0) return nullptr;

    tessera::Node* node = parent == nullptr ? tessera::Node::create() : nullptr;
    ComRender* render = nullptr;
    std::vector<tessera::Component*> list;
    const int count = helper->getArrayCount(object, "components");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = helper->getSubDictionary(object, "components", i);
        // A null element ends the loop; the components after it are not read.
        if (!helper->checkObjectExist(element)) break;
        const char* componentClass = helper->getStringValue(element, "classname");
        tessera::Component* component = createComponent(componentClass != nullptr ? componentClass : "");
        SerializeData data;
        data.json = &element;
        // A component that fails to serialize is not attached, yet the callback below still
        // receives it. With two render components the later one wins.
        if (component != nullptr && component->serialize(&data)) {
            if (auto* asRender = dynamic_cast<ComRender*>(component))
                render = asRender;
            else
                list.push_back(component);
        }
        // Runs before the component is attached to the node, and with a null component when none
        // could be created. This format passes no data, unlike the binary one.
        callComponentCallback(component, nullptr);
    }

    // Must come before the lines below: they need the node, and the call may add the render
    // component to the list attached further down.
    if (parent != nullptr) node = sceneReaderPlaceNode(parent, render, list, attachType);

    // Missing keys are written as defaults: visible, tag -1, scale 1, and 0 for position, z-order
    // and rotation. In the render-node mode this also overwrites values the component's node
    // already had.
    node->setPosition(helper->getFloatValue(object, "x"), helper->getFloatValue(object, "y"));
    node->setVisible(helper->getIntValue(object, "visible", 1) != 0);
    node->setTag(helper->getIntValue(object, "objecttag", -1));
    node->setLocalZOrder(helper->getIntValue(object, "zorder"));
    node->setScaleX(helper->getFloatValue(object, "scalex", 1.f));
    node->setScaleY(helper->getFloatValue(object, "scaley", 1.f));
    node->setRotation(helper->getFloatValue(object, "rotation"));
    node->setName(helper->getStringValue(object, "name", ""));

    for (tessera::Component* component : list) node->addComponent(component);

    const int children = helper->getArrayCount(object, "gameobjects");
    for (int i = 0; i < children; ++i) {
        const rapidjson::Value& child = helper->getSubDictionary(object, "gameobjects", i);
        // Also stops when a deeper level hit the limit, since the whole tree will be refused. The
        // child has added itself to node, so its return value is not needed.
        if (!helper->checkObjectExist(child) || _tooDeep) break;
        createGameObjectJson(child, node, attachType, depth + 1);
    }

    // The sizes are read as whole numbers: 960 and 640 give a content size of 960 by 640. Without
    // this member the node keeps the size it has.
    const rapidjson::Value& canvas = helper->getSubDictionary(object, "CanvasSize");
    if (helper->checkObjectExist(canvas))
        node->setContentSize(tessera::Size(static_cast<float>(helper->getIntValue(canvas, "_width")),
                                           static_cast<float>(helper->getIntValue(canvas, "_height"))));
    return node;
}

// Builds the root of a binary scene, whose layout differs from that of nested objects: components
// at member 15 and children at 11, against 13 and 12 in createGameObjectBinary. The class name is
// not tested here.
tessera::Node* SceneReader::createBinaryRoot(BinLoader* loader, stExpBinNode* root, AttachComponentType attachType)
{
    tessera::Node* node = tessera::Node::create();
    const int count = root->getChildNum();
    stExpBinNode* members = root->getChildArray(loader);
    std::vector<tessera::Component*> list;
    if (sceneReaderNamed(loader, members, count, 15, "components")) {
        const int components = members[15].getChildNum();
        stExpBinNode* elements = members[15].getChildArray(loader);
        for (int i = 0; i < components; ++i) {
            const int fields = elements[i].getChildNum();
            stExpBinNode* componentMembers = elements[i].getChildArray(loader);
            const bool named = sceneReaderNamed(loader, componentMembers, fields, 1, "classname");
            tessera::Component* component =
                createComponent(named ? componentMembers[1].getValue(loader) : "");
            SerializeData data;
            data.members = componentMembers;
            data.loader = loader;
            data.memberCount = fields;
            // A render component is still created and serialized but not attached, because the
            // root keeps its plain node.
            if (component != nullptr && component->serialize(&data) && dynamic_cast<ComRender*>(component) == nullptr)
                list.push_back(component);
            // The data is a local of this loop, so the callback may use the pointer only until it
            // returns.
            callComponentCallback(component, &data);
        }
    }
    sceneReaderBinaryProperties(loader, root, node);
    for (tessera::Component* component : list) node->addComponent(component);
    // More than 11 members means that index 11 exists. The children found there start at depth 2,
    // the root being level 1.
    if (count > 11) {
        const int children = members[11].getChildNum();
        stExpBinNode* elements = members[11].getChildArray(loader);
        for (int i = 0; i < children && !_tooDeep; ++i)
            createGameObjectBinary(loader, &elements[i], node, attachType, 2);
    }
    // Leaves before the triggers are parsed, so a refused file adds none.
    if (_tooDeep) return nullptr;
    TriggerMng::getInstance()->parse(loader, root);
    return node;
}

// Counterpart of createGameObjectJson for objects below the root, so parent must not be null.
// Members are found by position: the class name at 1, components at 13 and children at 12, with
// the names checked for the first two.
tessera::Node* SceneReader::createGameObjectBinary(BinLoader* loader, stExpBinNode* object, tessera::Node* parent,
                                                   AttachComponentType attachType, int depth)
{
    if (depth > kSceneReaderMaxDepth) {
        _tooDeep = true;
        return nullptr;
    }
    const int count = object->getChildNum();
    stExpBinNode* members = object->getChildArray(loader);
    if (!sceneReaderNamed(loader, members, count, 1, "classname") ||
        std::strcmp(members[1].getValue(loader), "TSNode") != 0)
        return nullptr;

    ComRender* render = nullptr;
    std::vector<tessera::Component*> list;
    if (sceneReaderNamed(loader, members, count, 13, "components")) {
        const int components = members[13].getChildNum();
        stExpBinNode* elements = members[13].getChildArray(loader);
        for (int i = 0; i < components; ++i) {
            const int fields = elements[i].getChildNum();
            stExpBinNode* componentMembers = elements[i].getChildArray(loader);
            const bool named = sceneReaderNamed(loader, componentMembers, fields, 1, "classname");
            tessera::Component* component = createComponent(named ? componentMembers[1].getValue(loader) : "");
            SerializeData data;
            data.members = componentMembers;
            data.loader = loader;
            data.memberCount = fields;
            if (component != nullptr && component->serialize(&data)) {
                if (auto* asRender = dynamic_cast<ComRender*>(component))
                    render = asRender;
                else
                    list.push_back(component);
            }
            callComponentCallback(component, &data);
        }
    }
    // After this call the list may also hold the render component, so it has to precede the loop
    // that attaches the list.
    tessera::Node* node = sceneReaderPlaceNode(parent, render, list, attachType);
    sceneReaderBinaryProperties(loader, object, node);
    for (tessera::Component* component : list) node->addComponent(component);
    if (count > 12) {
        const int children = members[12].getChildNum();
        stExpBinNode* elements = members[12].getChildArray(loader);
        // Each level adds 1 to the depth, and the loop ends as soon as any descendant has set
        // _tooDeep.
        for (int i = 0; i < children && !_tooDeep; ++i)
            createGameObjectBinary(loader, &elements[i], node, attachType, depth + 1);
    }
    return node;
}

// Searches depth first, testing a child before its own children and these before the next sibling.
// With a repeated tag, a match deep under the first child is therefore returned before a direct
// second child. parent must not be null and is not tested itself.
tessera::Node* SceneReader::nodeByTag(tessera::Node* parent, int tag)
{
    for (tessera::Node* child : parent->getChildren()) {
        if (child->getTag() == tag) return child;
        if (tessera::Node* found = nodeByTag(child, tag)) return found;
    }
    return nullptr;
}

// Searches the tree of the last successful read, the root included; null when no root is held or
// no node has the tag.
tessera::Node* SceneReader::getNodeByTag(int tag)
{
    if (_root == nullptr) return nullptr;
    if (_root->getTag() == tag) return _root;
    return nodeByTag(_root, tag);
}

} // namespace studio
