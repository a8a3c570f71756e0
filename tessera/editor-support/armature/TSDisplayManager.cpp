/*
 * Keeps the list of things one bone can show and decides which of them is drawn. DisplayBuilder
 * turns a data record into a node and stores it in a list entry; the entry then tells the manager,
 * which takes in particle systems and cuts the links of the node that was replaced. Choosing an
 * index makes an entry current, switches the collision detectors over and moves the drawn node, to
 * which the manager holds its own reference. Bones are referred to by plain pointers, so the links
 * back to them must be cut before the bone goes. Most operations need a bone, so init comes first.
 */
#include "tessera/editor-support/armature/TSDisplayManager.h"

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSBone.h"
#include "tessera/editor-support/armature/TSColliderDetector.h"
#include "tessera/editor-support/armature/TSSkin.h"
#include "tessera/editor-support/armature/TSTransformUtils.h"
#include "tessera/editor-support/studio/TSDataPath.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"

namespace studio {

namespace {
// The new value is retained before the old one is released, in case the old object holds the last
// other reference to it. Both may be null, and setting the same value again changes no counts.
template <class T>
void displayManagerSwap(T*& field, T* value)
{
    if (field == value) return;
    if (value != nullptr) value->retain();
    if (field != nullptr) field->release();
    field = value;
}

// The point, in the node's space, lies in its content rectangle (edges included).
bool displayManagerContains(tessera::Node* node, const tessera::Vec2& point)
{
    const tessera::Vec2 local = node->convertToNodeSpace(point);
    const tessera::Size& size = node->getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

// Displays are made for a bone: a manager made by new() has none until init gives it one.
bool displayManagerHasBone(const Bone* bone, const char* operation)
{
    if (bone != nullptr) return true;
    tessera::log("DisplayManager: no bone (made by new without init, or gone): %s ignored", operation);
    return false;
}

// The parent of a bone's particle displays: a node outside any scene that lists them and stands
// for the armature's place in the world. The armature draws them, in its own space; free
// particles are born where their world transform, through this node, says the bone is.
class ParticleDisplaySpace : public tessera::Node {
public:
    // The result carries the reference made by new; the manager keeps it and releases it in its
    // destructor.
    static ParticleDisplaySpace* make(Bone* bone)
    {
        auto* space = new ParticleDisplaySpace();
        space->init();
        space->_bone = bone;
        return space;
    }
    void forgetBone() { _bone = nullptr; }
    // True for the space of any bone, not just the caller's, so a particle system can be
    // recognised while it still belongs to another manager.
    static bool holds(const tessera::Node* node)
    {
        return node != nullptr && dynamic_cast<const ParticleDisplaySpace*>(node->getParent()) != nullptr;
    }

    const tessera::Mat4& getNodeToParentTransform() const override
    {
        const Armature* armature = _bone != nullptr ? _bone->getArmature() : nullptr;
        // Worked out anew at each call, so a moved armature is seen at once. The member exists
        // because the function returns a reference, and the next call overwrites what that
        // reference shows. Without a bone or an armature the space sits at the identity.
        _armatureToWorld = armature != nullptr ? armature->getNodeToWorldTransform() : tessera::Mat4::IDENTITY;
        return _armatureToWorld;
    }
    using tessera::Node::getNodeToParentTransform;
    const tessera::Mat4& getParentToNodeTransform() const override
    {
        // Derived from the override above, so that both directions agree.
        _worldToArmature = getNodeToParentTransform().getInversed();
        return _worldToArmature;
    }

private:
    Bone* _bone = nullptr; // not retained: its manager forgets it for this space
    mutable tessera::Mat4 _armatureToWorld;
    mutable tessera::Mat4 _worldToArmature;
};
} // namespace

DecorativeDisplay* DecorativeDisplay::create() { return tessera::autoreleased(new DecorativeDisplay()); }

DecorativeDisplay::~DecorativeDisplay()
{
    if (_display != nullptr) _display->release();
    if (_displayData != nullptr) _displayData->release();
    if (_colliderDetector != nullptr) _colliderDetector->release();
}

void DecorativeDisplay::setDisplay(tessera::Node* display)
{
    if (display == _display) return;
    // The entry of a bone's list: its node is the bone's to draw.
    if (display != nullptr && _bone != nullptr && !_bone->mayKeepNode(display, "DecorativeDisplay::setDisplay")) {
        // A refused node leaves the entry with the display it had.
        return;
    }
    // The swap may drop the last reference to the old node, yet releaseDisplay still has to look
    // at its parent and its bone.
    const tessera::RefHold<tessera::Node> old(_display);
    displayManagerSwap(_display, display);
    DisplayManager* manager = _bone != nullptr ? _bone->getDisplayManager() : nullptr;
    // An entry without a bone, or whose bone has no manager yet, just stores the node.
    if (manager == nullptr) return;
    manager->adoptDisplay(display);
    // The entry already holds the new node here, so the manager finds the old one in its list only
    // if another entry shares it.
    manager->releaseDisplay(old.get());
}

void DecorativeDisplay::setDisplayData(DisplayData* data) { displayManagerSwap(_displayData, data); }
void DecorativeDisplay::setColliderDetector(ColliderDetector* detector)
{
    displayManagerSwap(_colliderDetector, detector);
}

DisplayManager* DisplayManager::create(Bone* bone)
{
    auto* manager = new DisplayManager();
    manager->init(bone);
    return tessera::autoreleased(manager);
}

DisplayManager::~DisplayManager()
{
    // This goes first: hiding the current display and cutting the links both need the bone pointer
    // and the entries. If the bone was already forgotten it does nothing, and the lines below drop
    // what is left.
    forgetBone();
    forgetEntries();
    _decoDisplayList.clear();
    if (_currentDecoDisplay != nullptr) _currentDecoDisplay->release();
    if (_displayRenderNode != nullptr) {
        _displayRenderNode->removeFromParentAndCleanup(true);
        if (_displayRenderNode->getReferenceCount() > 0) _displayRenderNode->release();
    }
    // Released last, because forgetEntries still takes particle systems out of it.
    if (_particleSpace != nullptr) _particleSpace->release();
}

bool DisplayManager::init(Bone* bone)
{
    // Set before the list is built, since each entry copies this pointer and initDisplayList
    // refuses to build without it. The bone must not be null: the next line reads its data.
    _bone = bone;
    initDisplayList(bone->getBoneData());
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData)
{
    // The old entries go even when there is no new data, so null boneData leaves an empty list.
    forgetEntries();
    if (boneData == nullptr || !displayManagerHasBone(_bone, "initDisplayList")) return;
    for (DisplayData* displayData : boneData->displayDataList) {
        auto* decoDisplay = DecorativeDisplay::create();
        // The entry needs its bone before a display is created, because setDisplay asks the bone
        // for permission and for the manager. The data must be there too, since createDisplay
        // reads the type from it.
        decoDisplay->_bone = _bone;
        decoDisplay->setDisplayData(displayData);
        DisplayBuilder::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

// An index outside the list, such as -1, appends. The new entry goes to the end and not to the
// index asked for: with three entries, index 7 creates entry 3.
DecorativeDisplay* DisplayManager::entryFor(int index)
{
    if (index >= 0 && index < _decoDisplayList.size()) return _decoDisplayList.at(index);
    auto* decoDisplay = DecorativeDisplay::create();
    decoDisplay->_bone = _bone;
    _decoDisplayList.pushBack(decoDisplay);
    return decoDisplay;
}

void DisplayManager::forgetEntries()
{
    // The copy keeps the entries alive after the list is cleared. The list must be empty first, or
    // releaseDisplay would find each node still in use and leave its links alone.
    const tessera::Vector<DecorativeDisplay*> entries = _decoDisplayList;
    _decoDisplayList.clear();
    // Every entry loses its bone before the first node is unlinked, so a setDisplay on one of them
    // during the second loop no longer reaches this manager.
    for (DecorativeDisplay* decoDisplay : entries) decoDisplay->_bone = nullptr;
    for (DecorativeDisplay* decoDisplay : entries) {
        ColliderDetector* detector = decoDisplay->getColliderDetector();
        // A detector that has since been given to another bone keeps that bone.
        if (_bone != nullptr && detector != nullptr && detector->getBone() == _bone) detector->setBone(nullptr);
        releaseDisplay(decoDisplay->getDisplay());
    }
}

// Cuts each link between this manager and its bone but keeps the entries and their nodes.
void DisplayManager::forgetBone()
{
    if (_bone == nullptr) return;
    // Done while the bone is still set, because hiding a child armature has to tell the bone.
    setCurrentDecorativeDisplay(nullptr);
    _displayIndex = -1;
    for (DecorativeDisplay* decoDisplay : _decoDisplayList) {
        decoDisplay->_bone = nullptr;
        ColliderDetector* detector = decoDisplay->getColliderDetector();
        if (detector != nullptr && detector->getBone() == _bone) detector->setBone(nullptr);
        // Calls unlinkDisplay directly: the entries still list their nodes, so releaseDisplay
        // would return without cutting anything.
        unlinkDisplay(decoDisplay->getDisplay());
    }
    if (_particleSpace != nullptr) static_cast<ParticleDisplaySpace*>(_particleSpace)->forgetBone();
    // Cleared last, since the loop above compares against it and unlinkDisplay stops early without
    // it.
    _bone = nullptr;
}

// Moves a particle system under this bone's particle space; other nodes stay where they are. The
// caller must hold a reference, because leaving the old parent drops that parent's.
void DisplayManager::adoptDisplay(tessera::Node* display)
{
    auto* particles = dynamic_cast<tessera::ParticleSystemQuad*>(display);
    if (particles == nullptr || _bone == nullptr) return;
    // Made on first need, so a bone without particle systems has no such node.
    if (_particleSpace == nullptr) _particleSpace = ParticleDisplaySpace::make(_bone);
    tessera::Node* parent = particles->getParent();
    if (parent == _particleSpace) return;
    if (ParticleDisplaySpace::holds(particles)) {
        // Another bone's: it never ran there, and leaves without node events.
        parent->removeChild(particles, false);
    } else {
        particles->removeFromParentAndCleanup(true);
    }
    _particleSpace->addChild(particles);
}

// Cuts a node's links only once nothing here uses it. The same node may sit in several entries or
// still be drawn; in the second case setCurrentDecorativeDisplay calls again when it is hidden.
void DisplayManager::releaseDisplay(tessera::Node* display)
{
    if (display == nullptr || display == _displayRenderNode) return;
    for (DecorativeDisplay* decoDisplay : _decoDisplayList) {
        if (decoDisplay->getDisplay() == display) return;
    }
    unlinkDisplay(display);
}

void DisplayManager::unlinkDisplay(tessera::Node* display)
{
    if (display == nullptr) return;
    // A node that has already moved to another parent is left there.
    if (_particleSpace != nullptr && display->getParent() == _particleSpace) {
        // It never ran there: it leaves without node events.
        _particleSpace->removeChild(display, false);
    }
    if (_bone == nullptr) return;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        // The link is cut only if it still points here, as another bone may have taken the node
        // over in the meantime.
        if (skin->getBone() == _bone) skin->setBone(nullptr);
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        if (armature->getParentBone() == _bone) armature->setParentBone(nullptr);
    }
}

bool DisplayManager::mayShow(const DecorativeDisplay* decoDisplay, const char* who) const
{
    tessera::Node* node = decoDisplay != nullptr ? decoDisplay->getDisplay() : nullptr;
    // Hiding, an entry without a node and the node already drawn need no permission; only a newly
    // shown node is put to the bone.
    if (node == nullptr || node == _displayRenderNode || _bone == nullptr) return true;
    return _bone->mayKeepNode(node, who);
}

void DisplayManager::refreshIfCurrent(int index)
{
    if (index == _displayIndex) {
        // changeDisplayWithIndex ignores the index that is already shown, so the index is reset
        // first. With entry 2 showing it goes to -1 and back to 2, which picks up the entry's new
        // node and data.
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::addDisplay(DisplayData* displayData, int index)
{
    if (!displayManagerHasBone(_bone, "addDisplay")) return;
    DecorativeDisplay* decoDisplay = entryFor(index);
    // The record must not be null: the builder reads its type at once. The builder stores a copy
    // of it, not the caller's record.
    DisplayBuilder::addDisplay(_bone, decoDisplay, displayData);
    refreshIfCurrent(index);
}

void DisplayManager::addDisplay(tessera::Node* display, int index)
{
    if (!displayManagerHasBone(_bone, "addDisplay")) return;
    // The armature draws the display through this bone: one that holds the bone (the
    // armature, an ancestor of it) would be drawn inside itself. The list stays as it was.
    if (display != nullptr && !_bone->mayKeepNode(display, "DisplayManager::addDisplay")) return;
    DecorativeDisplay* decoDisplay = entryFor(index);
    DisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
        auto* spriteData = SpriteDisplayData::create();
        displayData = spriteData;
        DisplayBuilder::applyTextureData(_bone, decoDisplay, skin->getDisplayName(), skin);
        // The skin transform of this entry, else of the nearest earlier entry, else the default.
        const BaseData* skinData = nullptr;
        // The entry still holds its former data here, because setDisplayData runs only near the
        // end. That lets a replacement image take over the skin transform of the one it replaces.
        if (auto* current = dynamic_cast<SpriteDisplayData*>(decoDisplay->getDisplayData())) {
            skinData = &current->skinData;
        } else {
            for (ssize_t i = _decoDisplayList.size() - 2; i >= 0 && skinData == nullptr; --i) {
                if (auto* earlier = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData())) {
                    skinData = &earlier->skinData;
                }
            }
        }
        const BaseData defaultData;
        skin->setSkinData(skinData != nullptr ? *skinData : defaultData);
        // Read back from the skin, so that the record and the node hold the same transform.
        spriteData->skinData.copy(&skin->getSkinData());
    } else if (dynamic_cast<tessera::ParticleSystemQuad*>(display) != nullptr) {
        // It hangs from the bone's particle space once its entry takes it.
        displayData = ParticleDisplayData::create();
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        auto* armatureData = ArmatureDisplayData::create();
        armatureData->displayName = armature->getName();
        displayData = armatureData;
        armature->setParentBone(_bone);
    } else {
        // Other nodes, and null, get a record of type DISPLAY_NONE. updateDisplay then moves such
        // a node through its additional transform.
        displayData = DisplayData::create();
    }
    decoDisplay->setDisplay(display);
    // Added again to its entry, a particle system comes back to this bone's space.
    if (decoDisplay->getDisplay() == display) adoptDisplay(display);
    // Must come before the refresh, which takes the display type from this record.
    decoDisplay->setDisplayData(displayData);
    refreshIfCurrent(index);
}

void DisplayManager::removeDisplay(int index)
{
    if (index < 0 || index >= _decoDisplayList.size()) {
        tessera::log("DisplayManager: no display %d to remove", index);
        return;
    }
    if (index == _displayIndex) {
        // Hidden while the entry is still in the list, so its detector is switched off and its
        // node is no longer the drawn one when releaseDisplay is reached.
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    if (index >= _decoDisplayList.size()) return; // taken out by a handler of the display hidden
    // Erasing drops the list's reference, but the detector and the node of the entry are still
    // needed below.
    const tessera::RefHold<DecorativeDisplay> entry(_decoDisplayList.at(index));
    entry->_bone = nullptr;
    _decoDisplayList.erase(index);
    ColliderDetector* detector = entry->getColliderDetector();
    if (_bone != nullptr && detector != nullptr && detector->getBone() == _bone) detector->setBone(nullptr);
    // Comes after the erase, or the search in releaseDisplay would find this very entry and keep
    // the links.
    releaseDisplay(entry->getDisplay());
}

void DisplayManager::changeDisplayWithIndex(int index, bool force)
{
    // Stored even when the index turns out to be unchanged or too large.
    _forceChangeDisplay = force;
    if (index == _displayIndex) return;
    // An index past the end leaves the current display showing.
    if (index >= _decoDisplayList.size()) {
        tessera::log("DisplayManager: bone \"%s\" has no display %d", _bone != nullptr ? _bone->getName().c_str() : "",
                     index);
        return;
    }
    _displayIndex = index;
    if (_displayIndex < 0) {
        // Every negative index means hidden and is stored as -1, so -5 and -1 end in the same
        // state.
        _displayIndex = -1;
        if (_displayRenderNode != nullptr) {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(_displayIndex));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force)
{
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        // The first entry with this name wins. If there is none, neither the display nor the force
        // flag changes.
        if (data != nullptr && data->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

// Makes an entry current, or hides the display when given null. It does not touch _displayIndex;
// the callers keep that in step.
void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay)
{
    if (decoDisplay != nullptr && !displayManagerHasBone(_bone, "setCurrentDecorativeDisplay")) return;
    // Checked before anything changes, so a refusal leaves the old display fully in place.
    if (!mayShow(decoDisplay, "DisplayManager::setCurrentDecorativeDisplay")) return;
    if (_currentDecoDisplay != nullptr && _currentDecoDisplay->getColliderDetector() != nullptr) {
        // The old detector goes off before the new one goes on. When the current entry is
        // refreshed they can be the same object, and this order leaves it active.
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    if (decoDisplay != nullptr && decoDisplay->getColliderDetector() != nullptr) {
        decoDisplay->getColliderDetector()->setActive(true);
    }
    displayManagerSwap(_currentDecoDisplay, decoDisplay);

    tessera::Node* displayRenderNode = decoDisplay != nullptr ? decoDisplay->getDisplay() : nullptr;
    // Keeps the old node alive past the release below, until it has left its parent at the end.
    const tessera::RefHold<tessera::Node> hidden(_displayRenderNode);
    if (_displayRenderNode != nullptr) {
        if (dynamic_cast<Armature*>(_displayRenderNode) != nullptr) _bone->setChildArmature(nullptr);
        _displayRenderNode->release();
    }
    _displayRenderNode = displayRenderNode;
    if (_displayRenderNode != nullptr) {
        if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
            _bone->setChildArmature(armature);
            // Set again at each showing, because unlinking or another bone may have changed it
            // since the entry was filled.
            armature->setParentBone(_bone);
        } else if (auto* particles = dynamic_cast<tessera::ParticleSystemQuad*>(_displayRenderNode)) {
            // A particle system starts afresh each time it is shown, also when the current entry
            // is refreshed.
            particles->resetSystem();
        }
        // The node takes on the bone's present colour and opacity, so it matches the bone from the
        // moment it is shown.
        _displayRenderNode->setColor(_bone->getDisplayedColor());
        _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
        // The manager's own reference, separate from the entry's: the drawn node stays valid if
        // its entry is given another one. It is released when the display changes or in the
        // destructor.
        _displayRenderNode->retain();
        _displayRenderNode->setVisible(_visible);
        _displayType = decoDisplay->getDisplayData() != nullptr ? decoDisplay->getDisplayData()->displayType
                                                                : static_cast<int>(DISPLAY_NONE);
    } else {
        _displayType = DISPLAY_NONE;
    }
    // The node hidden leaves a parent a game gave it (a particle system stays in the space it
    // hangs from). Its handlers run last, with the bone as it now is.
    tessera::Node* old = hidden.get();
    if (old != nullptr && !ParticleDisplaySpace::holds(old)) old->removeFromParentAndCleanup(true);
    // _displayRenderNode has moved on by now, so the links are cut unless an entry still lists the
    // node or it is being shown again.
    releaseDisplay(old);
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const
{
    if (index < 0 || index >= _decoDisplayList.size()) return nullptr;
    return _decoDisplayList.at(index);
}

void DisplayManager::setVisible(bool visible)
{
    // Without a drawn node the call has no effect and _visible keeps its value. Otherwise the
    // value also applies to displays shown later.
    if (_displayRenderNode == nullptr) return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

// With nothing drawn, this getter and the three after it answer with zeros, so callers need no
// null check.
tessera::Size DisplayManager::getContentSize() const
{
    return _displayRenderNode != nullptr ? _displayRenderNode->getContentSize() : tessera::Size(0, 0);
}

tessera::Rect DisplayManager::getBoundingBox() const
{
    return _displayRenderNode != nullptr ? _displayRenderNode->getBoundingBox() : tessera::Rect(0, 0, 0, 0);
}

tessera::Vec2 DisplayManager::getAnchorPoint() const
{
    return _displayRenderNode != nullptr ? _displayRenderNode->getAnchorPoint() : tessera::Vec2(0, 0);
}

tessera::Vec2 DisplayManager::getAnchorPointInPoints() const
{
    return _displayRenderNode != nullptr ? _displayRenderNode->getAnchorPointInPoints() : tessera::Vec2(0, 0);
}

bool DisplayManager::containPoint(const tessera::Vec2& point) const
{
    if (!_visible || _displayIndex < 0 || _currentDecoDisplay == nullptr) return false;
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    // Only sprites can be hit; a point is never inside a particle system or a nested armature
    // here.
    if (data == nullptr || data->displayType != DISPLAY_SPRITE) return false;
    tessera::Node* display = _currentDecoDisplay->getDisplay();
    if (display == nullptr) return false;
    // A child tagged 0, if there is one, supplies the rectangle in place of the display itself.
    tessera::Node* tested = display->getChildByTag(0);
    return displayManagerContains(tested != nullptr ? tested : display, point);
}

// Fills an entry from a record that belongs to the caller: each branch copies the record into the
// entry and then creates the node as createDisplay does. Another type leaves the entry as it was.
void DisplayBuilder::addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    switch (displayData->displayType) {
    case DISPLAY_SPRITE:
        addSpriteDisplay(bone, decoDisplay, displayData);
        break;
    case DISPLAY_ARMATURE:
        addArmatureDisplay(bone, decoDisplay, displayData);
        break;
    case DISPLAY_PARTICLE:
        addParticleDisplay(bone, decoDisplay, displayData);
        break;
    default:
        break;
    }
}

// Works from the data already in the entry, which must be set; the type number alone chooses the
// branch.
void DisplayBuilder::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    switch (decoDisplay->getDisplayData()->displayType) {
    case DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case DISPLAY_ARMATURE:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void DisplayBuilder::addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    auto* sdp = SpriteDisplayData::create();
    sdp->copy(displayData);
    // The entry gets its own record, so later changes to its skin transform do not reach the
    // caller's.
    decoDisplay->setDisplayData(sdp);
    createSpriteDisplay(bone, decoDisplay);
}

void DisplayBuilder::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    // The cast is unchecked: data typed DISPLAY_SPRITE must really be a SpriteDisplayData.
    auto* displayData = static_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
    // The extension is replaced, not kept: body.jpg becomes body here and is looked up as the
    // frame body.png.
    const std::string textureName = DisplayData::changeDisplayToTexture(displayData->displayName);
    Skin* skin = nullptr;
    if (textureName.empty()) {
        skin = Skin::create();
    } else if (isBundleRelativePath(textureName, "DisplayBuilder")) {
        skin = Skin::createWithSpriteFrameName(textureName + ".png");
    }
    // A refused path or a failed lookup passes null on, which empties the entry of its former
    // node.
    decoDisplay->setDisplay(skin);
    if (skin == nullptr) return;
    skin->setBone(bone);
    applyTextureData(bone, decoDisplay, displayData->displayName, skin);
    if (Armature* armature = bone->getArmature()) {
        // An armature made by new() has no data: its bones take the old, absolute skin transform.
        if (armature->getArmatureData() != nullptr && armature->getArmatureData()->dataVersion >= 0.3f) {
            skin->setSkinData(displayData->skinData);
        } else if (bone->getBoneData() != nullptr) {
            skin->setSkinData(*bone->getBoneData());
        }
    }
}

void DisplayBuilder::applyTextureData(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                      Skin* skin)
{
    const std::string textureName = DisplayData::changeDisplayToTexture(displayName);
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
    // With nothing registered under the name, the skin keeps its anchor and the entry its
    // detector.
    if (textureData == nullptr) return;
    skin->setAnchorPoint(tessera::Vec2(textureData->pivotX, textureData->pivotY));
    if (!textureData->contourDataList.empty()) {
        auto* detector = ColliderDetector::create(bone);
        for (ContourData* contour : textureData->contourDataList) detector->addContourData(contour);
        // The detector is not switched on here; that happens when the entry becomes current. A
        // texture without contours leaves any earlier detector in place.
        decoDisplay->setColliderDetector(detector);
    }
}

void DisplayBuilder::addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    auto* adp = ArmatureDisplayData::create();
    adp->copy(displayData);
    decoDisplay->setDisplayData(adp);
    createArmatureDisplay(bone, decoDisplay);
}

void DisplayBuilder::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    // The record's name selects the armature to build, and the bone is passed along as its parent.
    decoDisplay->setDisplay(Armature::create(decoDisplay->getDisplayData()->displayName, bone));
}

void DisplayBuilder::addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    auto* pdp = ParticleDisplayData::create();
    pdp->copy(displayData);
    decoDisplay->setDisplayData(pdp);
    createParticleDisplay(bone, decoDisplay);
}

void DisplayBuilder::createParticleDisplay(Bone*, DecorativeDisplay* decoDisplay)
{
    const std::string& file = decoDisplay->getDisplayData()->displayName;
    // A refused path or a file that fails to load leaves the entry's former node in place, unlike
    // the sprite case, which clears it.
    if (!isBundleRelativePath(file, "DisplayBuilder")) return;
    tessera::ParticleSystemQuad* system = tessera::ParticleSystemQuad::create(file);
    if (system == nullptr) return;
    // Storing the system in the entry also hangs it from the bone's particle space, if the bone
    // already has its manager.
    decoDisplay->setDisplay(system);
}

// Brings the drawn node in line with its bone. Sprites and detectors follow only when dirty is
// set, while particle systems and nested armatures are stepped at every call because they change
// with time.
void DisplayBuilder::updateDisplay(Bone* bone, float dt, bool dirty)
{
    tessera::Node* display = bone->getDisplayRenderNode();
    if (display == nullptr) return;
    switch (bone->getDisplayRenderNodeType()) {
    case DISPLAY_SPRITE:
        // The cast relies on the entry's data and node having been stored as a pair.
        if (dirty) static_cast<Skin*>(display)->updateArmatureTransform();
        break;
    case DISPLAY_PARTICLE:
        updateParticleDisplay(bone, display, dt);
        break;
    case DISPLAY_ARMATURE:
        display->sortAllChildren();
        display->update(dt);
        break;
    default: {
        tessera::Mat4 transform = bone->getNodeToArmatureTransform();
        // The node's own position, scale and rotation stay free for the game; the bone's transform
        // is applied in addition to them.
        display->setAdditionalTransform(&transform);
        break;
    }
    }
    DecorativeDisplay* decoDisplay = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    if (dirty && decoDisplay != nullptr && decoDisplay->getColliderDetector() != nullptr) {
        tessera::Mat4 t = display->getNodeToParentTransform();
        // The detector's transform starts at the anchor point, not at the node's corner. A node
        // moved by (10, 20) without rotation, with its anchor at (5, 5), gives a translation of
        // (15, 25), stored in elements 12 and 13 of the matrix.
        const tessera::Vec2 anchor = tessera::PointApplyTransform(display->getAnchorPointInPoints(), t);
        t.m[12] = anchor.x;
        t.m[13] = anchor.y;
        Armature* armature = bone->getArmature();
        // Combined with the armature's own transform, the contours land in the space of the
        // armature's parent. Without an armature they stay in the node's parent space.
        decoDisplay->getColliderDetector()->updateTransform(
            armature != nullptr ? tessera::TransformConcat(armature->getNodeToParentTransform(), t) : t);
    }
}

void DisplayBuilder::updateParticleDisplay(Bone* bone, tessera::Node* display, float dt)
{
    BaseData pose;
    // The matrix is split into separate values, of which only position and scale are passed on;
    // the bone's rotation does not turn the system.
    TransformUtils::matrixToBaseData(bone->getNodeToArmatureTransform(), &pose);
    display->setPosition(tessera::Vec2(pose.x, pose.y));
    display->setScaleX(pose.scaleX);
    display->setScaleY(pose.scaleY);
    // The system hangs outside any scene, so it is stepped by hand, after the move, so that new
    // particles start from the bone's present place.
    display->update(dt);
}

} // namespace studio
