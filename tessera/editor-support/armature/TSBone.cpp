/*
 * Composes a bone's pose from its tween data, its own node properties and its parent, then passes
 * the step on to its displays and child bones. init makes the parts this needs, so it has to run
 * before a bone can be posed or given displays. The result lives in _worldInfo and _worldTransform
 * and is rebuilt only when the bone or something above it is dirty. Links to the armature and to
 * parent bones are not retained, so whoever goes away has to clear the pointers that others hold
 * to it.
 */
#include "tessera/editor-support/armature/TSBone.h"

#include <optional>

#include "tessera/core/TSLog.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSTransformUtils.h"
#include "tessera/editor-support/armature/TSTween.h"

namespace studio {

namespace {
// Pi divided by 180, so 90 degrees becomes about 1.5708 radians.
constexpr float kBoneDegreesToRadians = 0.017453292f;
} // namespace

Bone* Bone::create() { return create(""); }

Bone* Bone::create(const std::string& name)
{
    auto* bone = new Bone();
    if (!bone->init(name)) {
        delete bone;
        return nullptr;
    }
    return tessera::autoreleased(bone);
}

// A bone keeps nodes besides its children from the start (displays, child bones): it counts as
// a keeper for its whole life, so that the ancestor checks look into it.
Bone::Bone() { countKeepers(1); }

Bone::~Bone()
{
    // Balances the countKeepers(1) of the constructor.
    countKeepers(-1);
    // A script may hold what names this bone: its child bones, its manager and displays (a
    // child armature among them), its tween.
    for (Bone* child : _childBones) {
        // A child that has since been given to another bone keeps that parent.
        if (child->getParentBone() == this) child->setParentBone(nullptr);
    }
    if (_displayManager != nullptr) {
        _displayManager->forgetBone();
        _displayManager->release();
    }
    if (_tween != nullptr) {
        _tween->init(nullptr);
        _tween->release();
    }
    delete _tweenData;
    delete _worldInfo;
    if (_boneData != nullptr) _boneData->release();
    if (_childArmature != nullptr) _childArmature->release();
}

bool Bone::init() { return init(""); }

// May run again on a bone in use: each part is released or deleted before its replacement is
// stored, while the armature, the child bones and the child armature stay as they are.
bool Bone::init(const std::string& name)
{
    setName(name);
    // The tween and manager it had (a script may hold them) no longer name it.
    if (_tween != nullptr) {
        _tween->init(nullptr);
        _tween->release();
    }
    delete _tweenData;
    _tweenData = new FrameData();
    _tween = new Tween();
    _tween->init(this);
    if (_displayManager != nullptr) {
        _displayManager->forgetBone();
        _displayManager->release();
    }
    _displayManager = new DisplayManager();
    _displayManager->init(this);
    delete _worldInfo;
    _worldInfo = new BaseData();
    if (_boneData != nullptr) _boneData->release();
    _boneData = new BoneData();
    return true;
}

void Bone::setBoneData(BoneData* boneData)
{
    if (boneData == nullptr || boneData == _boneData) return;
    // The new data is retained before the old is released, in case the old data held the last
    // other reference to it.
    boneData->retain();
    if (_boneData != nullptr) _boneData->release();
    _boneData = boneData;
    setName(_boneData->name);
    setLocalZOrderValue(_boneData->zOrder);
    if (_displayManager != nullptr) _displayManager->initDisplayList(boneData);
}

void Bone::setArmature(Armature* armature)
{
    _armature = armature;
    // The tween reports to the armature's animation, and to none without an armature.
    if (_tween != nullptr) _tween->setAnimation(_armature != nullptr ? _armature->getAnimation() : nullptr);
    if (_armature != nullptr) {
        // The version is read once here and update uses the cached copy. An armature without data
        // counts as version 0, which selects the branches below 0.3 in update and updateZOrder.
        _dataVersion = _armature->getArmatureData() != nullptr ? _armature->getArmatureData()->dataVersion : 0.f;
        _armatureParentBone = _armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
    }
}

void Bone::setChildArmature(Armature* childArmature)
{
    if (_childArmature == childArmature) return;
    // Its animation is driven from this bone's: one that holds this bone would drive itself.
    if (childArmature != nullptr && !mayKeepNode(childArmature, "Bone::setChildArmature")) return;
    if (childArmature == nullptr && _childArmature != nullptr) _childArmature->setParentBone(nullptr);
    // Retaining the new child first keeps it alive even if only the old one was holding it.
    if (childArmature != nullptr) childArmature->retain();
    if (_childArmature != nullptr) _childArmature->release();
    _childArmature = childArmature;
}

bool Bone::checkInitialised(const char* operation) const
{
    // The display manager serves as the mark of initialisation, because init makes it and no
    // method of this class sets it back to null.
    if (_displayManager != nullptr) return true;
    tessera::log("Bone: \"%s\" was not initialised (made by new without init): %s ignored", getName().c_str(),
                 operation);
    return false;
}

// Turns the bone's pose from parent space into the parent's own space: the position goes through
// the parent's matrix and offset, scales multiply and skews add. With a parent at (10, 5) turned
// so that m[0] = 0, m[1] = 1, m[4] = -1 and m[5] = 0, a child at (3, 0) ends at (10, 8).
void Bone::applyParentTransform(Bone* parent)
{
    // A parent that was never initialised has no pose to pass on.
    if (parent->_worldInfo == nullptr) return;
    // Both coordinates are copied first, because the new x is written before y is worked out from
    // the old x.
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    const tessera::Mat4& m = parent->_worldTransform;
    _worldInfo->x = x * m.m[0] + y * m.m[4] + parent->_worldInfo->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + parent->_worldInfo->y;
    _worldInfo->scaleX *= parent->_worldInfo->scaleX;
    _worldInfo->scaleY *= parent->_worldInfo->scaleY;
    _worldInfo->skewX += parent->_worldInfo->skewX;
    _worldInfo->skewY += parent->_worldInfo->skewY;
}

void Bone::update(float delta)
{
    if (_worldInfo == nullptr) return;
    // A child armature's listener asking for a step of this bone would step the displays below
    // it twice. A zero-time update (its armature's play) adds no time: it runs inside a step.
    std::optional<tessera::StepGuard> step;
    if (delta != 0.f) step.emplace(this, _inUpdate, "Bone: update");
    if (step && !step->entered()) return;
    // A dirty parent makes this bone rebuild too. That works because the parent clears its own
    // flag only after its child bones have been updated.
    if (_parentBone != nullptr) _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    if (_armatureParentBone != nullptr && !_boneTransformDirty) {
        _boneTransformDirty = _armatureParentBone->isTransformDirty();
    }
    if (_boneTransformDirty) {
        // Each rebuild starts again from the tween data; the steps below add and multiply in
        // place, so starting from the last result would pile them up.
        _worldInfo->copy(_tweenData);
        if (_dataVersion >= 0.3f) {
            TransformUtils::addBaseData(_worldInfo, _boneData);
            // Two scales around a neutral 1 have been added, so one is taken off again: 1 and 1.5
            // add up to 2.5 and give 1.5.
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }
        // The node's own position, scale and skew come on top of the animated pose, so values set
        // on the bone shift the animation and do not replace it.
        _worldInfo->x += _position.x;
        _worldInfo->y += _position.y;
        _worldInfo->scaleX *= _scaleX;
        _worldInfo->scaleY *= _scaleY;
        // Rotation skews are in degrees and are converted, while _skewX and _skewY are added as
        // they are. The Y rotation is subtracted: 90 on both axes gives about +1.5708 for skewX
        // and -1.5708 for skewY.
        _worldInfo->skewX += _skewX + _rotationSkewX * kBoneDegreesToRadians;
        _worldInfo->skewY += _skewY - _rotationSkewY * kBoneDegreesToRadians;

        // The parent bone comes first. Only a bone without one takes the pose of the bone that
        // carries its armature; the others receive it through their parent.
        if (_parentBone != nullptr) {
            applyParentTransform(_parentBone);
        } else if (_armatureParentBone != nullptr) {
            applyParentTransform(_armatureParentBone);
        }
        TransformUtils::baseDataToMatrix(_worldInfo, _worldTransform);
        if (_armatureParentBone != nullptr) {
            _worldTransform = tessera::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
        }
    }
    // A child armature's display reports its movements to scripts, which may remove this bone
    // or its children.
    const tessera::RefHold<Bone> hold(this);
    // Displays come after the new transform is in place. They are also told to refresh when only
    // the armature has moved, since this bone's own flag does not show that.
    DisplayBuilder::updateDisplay(this, delta,
                                  _boneTransformDirty || (_armature != nullptr && _armature->getArmatureTransformDirty()));
    // The loop walks a copy because a listener may change the list, and the contains check skips a
    // child removed in the meantime.
    const tessera::Vector<Bone*> children = _childBones;
    for (Bone* child : children) {
        if (_childBones.contains(child)) child->update(delta);
    }
    // Cleared last, since child bones and the bones of a child armature read this flag during the
    // calls above.
    _boneTransformDirty = false;
}

// Multiplies the node's displayed colour by the tween colour, with 255 as neutral: a displayed red
// of 200 and a tween red of 128 give 25600 / 255, cut to 100. A render node implies a display
// manager, and init makes _tweenData before that, so the null check on the display covers both.
void Bone::updateColor()
{
    tessera::Node* display = getDisplayRenderNode();
    if (display == nullptr) return;
    display->setColor(tessera::Color3B(static_cast<uint8_t>(_displayedColor.r * _tweenData->r / 255),
                                       static_cast<uint8_t>(_displayedColor.g * _tweenData->g / 255),
                                       static_cast<uint8_t>(_displayedColor.b * _tweenData->b / 255)));
    display->setOpacity(static_cast<uint8_t>(_displayedOpacity * _tweenData->a / 255));
}

void Bone::updateZOrder()
{
    if (_tweenData == nullptr) return;
    if (_dataVersion >= 0.3f && _boneData != nullptr) {
        // From version 0.3 the frame's order is an offset to the bone's own, so 2 on a bone at 5
        // gives 7; below that it is the whole value.
        setLocalZOrder(_tweenData->zOrder + _boneData->zOrder);
    } else {
        setLocalZOrder(_tweenData->zOrder);
    }
}

void Bone::setLocalZOrder(int zOrder)
{
    if (_localZOrder != zOrder) tessera::Node::setLocalZOrder(zOrder);
}

tessera::Mat4 Bone::getNodeToWorldTransform() const
{
    // Without an armature the armature space is the world.
    if (_armature == nullptr) return _worldTransform;
    return tessera::TransformConcat(_worldTransform, _armature->getNodeToWorldTransform());
}

ColliderDetector* Bone::getColliderDetector() const
{
    DecorativeDisplay* display = _displayManager != nullptr ? _displayManager->getCurrentDecorativeDisplay() : nullptr;
    return display != nullptr ? display->getColliderDetector() : nullptr;
}

void Bone::setBlendFunc(const tessera::BlendFunc& blendFunc)
{
    if (_blendFunc != blendFunc) {
        _blendFunc = blendFunc;
        // Raised only by a real change, and left set until setBlendDirty(false) is called.
        _blendDirty = true;
    }
}

void Bone::addChildBone(Bone* child)
{
    // Child bones are updated from this one: a bone above it (or itself) would update without end.
    if (child == nullptr || !mayKeepNode(child, "Bone::addChildBone")) return;
    if (_childBones.empty()) _childBones.reserve(4);
    // Adding a bone that is already in the list changes nothing.
    if (!_childBones.contains(child)) {
        _childBones.pushBack(child);
        child->setParentBone(this);
    }
}

void Bone::removeChildBone(Bone* bone, bool recursion)
{
    if (!_childBones.contains(bone)) return;
    if (recursion) {
        // A copy is needed because each nested call erases from the list of the bone being taken
        // apart.
        const tessera::Vector<Bone*> children = bone->_childBones;
        for (Bone* child : children) bone->removeChildBone(child, recursion);
    }
    bone->setParentBone(nullptr);
    if (bone->getDisplayManager() != nullptr) bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // The list's reference may be the last one, so the erase comes after the final use of the
    // bone.
    _childBones.eraseObject(bone);
}

void Bone::removeFromParent(bool recursion)
{
    // A bone without a parent bone is left as it is.
    if (_parentBone != nullptr) _parentBone->removeChildBone(this, recursion);
}

// The same node may be listed twice, for example when the shown node is also the display of an
// entry in the list.
void Bone::appendKeptNodes(std::vector<tessera::Node*>& kept) const
{
    if (_displayManager != nullptr) {
        for (DecorativeDisplay* display : _displayManager->getDecorativeDisplayList()) {
            if (display->getDisplay() != nullptr) kept.push_back(display->getDisplay());
        }
        if (tessera::Node* shown = _displayManager->getDisplayRenderNode()) kept.push_back(shown);
    }
    if (_childArmature != nullptr) kept.push_back(_childArmature);
    kept.insert(kept.end(), _childBones.begin(), _childBones.end());
}

// Like the display methods below, this leaves the work to the manager; on a bone without one the
// call ends in a log line and not in a null dereference.
void Bone::addDisplay(DisplayData* displayData, int index)
{
    if (checkInitialised("addDisplay")) _displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(tessera::Node* display, int index)
{
    if (checkInitialised("addDisplay")) _displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index)
{
    if (checkInitialised("removeDisplay")) _displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force)
{
    if (checkInitialised("changeDisplayWithIndex")) _displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force)
{
    if (checkInitialised("changeDisplayWithName")) _displayManager->changeDisplayWithName(name, force);
}

} // namespace studio
