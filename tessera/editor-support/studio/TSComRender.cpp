/*
 * Loads a node from the resource that a scene file names and shows it under the component's owner.
 * serialize reads the component's fields, picks a loader by resource type, class name and file
 * extension, and hands the result to setNode, which owns one reference. The node is not attached
 * at that point: it becomes a child when the component is added or its owner enters the scene, and
 * it leaves the owner when the component is removed.
 */
#include "tessera/editor-support/studio/TSComRender.h"

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureAnimation.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSSerializeData.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "tessera/ui/TSWidget.h"

namespace studio {

namespace {
const tessera::ObjectFactory::TypeEntry comRenderType("ComRender", &ComRender::createInstance);

// True when the part occurs at any position, so this test is looser than comparing extensions:
// "map.tmx.bak" contains ".tmx".
bool comRenderContains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
} // namespace

ComRender::ComRender() { _name = "TSComRender"; }

ComRender::~ComRender()
{
    // Gives up only the component's own reference: a node that is still a child somewhere lives on
    // through its parent.
    if (_render != nullptr) _render->release();
}

ComRender* ComRender::create()
{
    auto* component = new ComRender();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    return tessera::autoreleased(component);
}

// Wraps a node that already exists. A null name keeps the default one from the constructor, and a
// null node gives a component that shows nothing until setNode is called.
ComRender* ComRender::create(tessera::Node* node, const char* componentName)
{
    ComRender* component = create();
    if (component == nullptr) return nullptr;
    component->setNode(node);
    if (componentName != nullptr) component->setName(componentName);
    return component;
}

tessera::Ref* ComRender::createInstance() { return create(); }

void ComRender::setNode(tessera::Node* node)
{
    // Retain comes before release: when the same node is set again and the component holds its
    // last reference, the other order would destroy it before it is stored.
    if (node != nullptr) node->retain();
    if (_render != nullptr) _render->release();
    _render = node;
}

void ComRender::attachToOwner()
{
    // Both onEnter and onAdd come here, so the second call must do nothing. The parent test
    // ensures that, and it also leaves alone a node that already sits under another parent.
    if (_owner != nullptr && _render != nullptr && _render->getParent() == nullptr) _owner->addChild(_render);
}

// The render node leaves its owner with the component (only when it is the owner's child).
void ComRender::detachFromOwner()
{
    if (_owner != nullptr && _render != nullptr && _render->getParent() == _owner) _owner->removeChild(_render, true);
}

void ComRender::onEnter() { attachToOwner(); }
void ComRender::onAdd() { attachToOwner(); }
void ComRender::onExit() {}
void ComRender::onRemove() { detachFromOwner(); }

// Finds the name of the first armature in the file, registers the file with the armature data
// manager and then creates the armature by that name. The name must be dug out here because
// Armature::create takes a name, not a path. Returns false, with the current node untouched, when
// no name is found or the armature cannot be made.
bool ComRender::readArmature(const std::string& filePath, const std::string& action)
{
    tessera::FileUtils* files = tessera::FileUtils::getInstance();
    const std::string extension = files->getFileExtension(filePath);
    std::string armatureName;
    if (extension == ".json" || extension == ".exportjson") {
        rapidjson::Document document;
        const std::string text = files->getStringFromFile(filePath);
        // Iterative parsing: a file that arrived by hot update cannot exhaust the stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
        if (document.HasParseError()) {
            tessera::log("read json file[%s] error!\n", filePath.c_str());
            return false;
        }
        JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
        // Only entry 0 of "armature_data" is read: further armatures in the same file are not
        // shown by this component.
        const rapidjson::Value& first = helper->getSubDictionary(document, "armature_data", 0);
        if (const char* name = helper->getStringValue(first, "name")) armatureName = name;
    } else if (extension == ".csb") {
        const tessera::Data bytes = files->loadFileData(files->fullPathForFilename(filePath));
        BinLoader loader;
        // An unreadable file or a buffer the loader rejects leaves the name empty, which ends in
        // the false return below.
        if (!bytes.isNull() &&
            loader.loadBinaryBuffer(reinterpret_cast<const char*>(bytes.getBytes()), static_cast<size_t>(bytes.getSize()))) {
            stExpBinNode* root = loader.getRootNode();
            const int count = root->getChildNum();
            stExpBinNode* members = root->getChildArray(&loader);
            for (int i = 0; root->getType(&loader) == 3 && i < count; ++i) {
                if (std::string(members[i].getName(&loader)) != "armature_data") continue;
                // An empty list ends the search, since there is no first armature to take a name
                // from.
                if (members[i].getChildNum() < 1) break;
                stExpBinNode* armature = &members[i].getChildArray(&loader)[0];
                stExpBinNode* keys = armature->getChildArray(&loader);
                for (int k = 0; k < armature->getChildNum(); ++k)
                    if (std::string(keys[k].getName(&loader)) == "name") armatureName = keys[k].getValue(&loader);
                break;
            }
        }
    }
    if (armatureName.empty()) return false;
    // Registration comes before creation, which looks the armature up by name in the registered
    // data.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(filePath);
    Armature* armature = Armature::create(armatureName);
    if (armature == nullptr) return false;
    setNode(armature);
    // An empty action leaves the armature without a started animation, and the method still
    // succeeds.
    if (!action.empty() && armature->getAnimation() != nullptr) armature->getAnimation()->play(action, -1, -1);
    return true;
}

// Returns true only when a node was loaded and set. A component needs a class name and file data
// with at least a file or a plist; anything less is refused before the component is changed.
bool ComRender::serialize(void* data)
{
    const SceneComponentFields fields = readSceneComponentFields(static_cast<const SerializeData*>(data), 4);
    if (!fields.hasData || fields.className == nullptr || !fields.hasFileData || (!fields.hasFile && !fields.hasPlist))
        return false;
    const std::string className = fields.className;
    // The class name stands in for a missing component name. The name is set before the resource
    // is tried, so it remains even if loading then fails.
    setName(!fields.componentName.empty() ? fields.componentName : className);
    tessera::FileUtils* files = tessera::FileUtils::getInstance();
    const std::string filePath = fields.hasFile ? files->fullPathForFilename(fields.file) : std::string();
    const std::string plistPath = fields.hasPlist ? files->fullPathForFilename(fields.plist) : std::string();

    // In this branch the picture is a frame of a sprite sheet: the plist locates the sheet and the
    // file field is the frame's name, not a path.
    if (fields.resourceType == 1) {
        if (className != "TSSprite") return false;
        const size_t at = plistPath.find(".plist");
        if (at == std::string::npos) return false;
        // The image is expected beside the plist under the same base name: "ui/icons.plist" gives
        // "ui/icons.png".
        const std::string imagePath = plistPath.substr(0, at) + ".png";
        // The sheet goes into the frame cache first, because the sprite below finds its frame
        // there by name.
        tessera::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
        tessera::Sprite* sprite = tessera::Sprite::createWithSpriteFrameName(fields.file);
        if (sprite == nullptr) return false;
        setNode(sprite);
        return true;
    }
    if (fields.resourceType != 0) return false;

    tessera::Node* node = nullptr;
    const std::string extension = files->getFileExtension(filePath);
    if (className == "TSSprite") {
        if (comRenderContains(filePath, ".png") || comRenderContains(filePath, ".pvr.tsz"))
            node = tessera::Sprite::create(filePath);
    } else if (className == "TSTMXTiledMap") {
        if (comRenderContains(filePath, ".tmx")) node = tessera::TMXTiledMap::create(filePath);
    } else if (className == "TSParticleSystemQuad") {
        if (comRenderContains(filePath, ".plist")) {
            node = tessera::ParticleSystemQuad::create(filePath);
            if (node != nullptr) node->setPosition(0, 0);
        }
    } else if (className == "TSArmature") {
        // readArmature calls setNode itself, so its result is returned directly instead of passing
        // through the common end of the method.
        if (extension == ".json" || extension == ".exportjson" || extension == ".csb")
            return readArmature(filePath, fields.action);
    } else if (className == "GUIComponent") {
        if (extension == ".json" || extension == ".exportjson")
            node = GUIReader::getInstance()->widgetFromJsonFile(filePath.c_str());
        else if (extension == ".csb")
            node = GUIReader::getInstance()->widgetFromBinaryFile(filePath.c_str());
    }
    // Reached with null for an unknown class name, for a file that does not fit its class and for
    // a load that failed; a node set earlier then stays in place.
    if (node == nullptr) return false;
    setNode(node);
    return true;
}

} // namespace studio
