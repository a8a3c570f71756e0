/*
 * Builds a skeletal figure from named data and runs it as a scene node. init looks up the armature
 * and its animation, creates the bones parents first, gives them the first movement's first frame
 * and measures the result. Each bone is held by name and as a child node, and reaches updates
 * either from the top-level list or through a parent bone. Each update steps the animation first
 * and then the top-level bones. visit sorts the children and hands them to draw, which picks a
 * skin's blend and draws each bone's current display.
 */
#include "tessera/editor-support/armature/TSArmature.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSColliderDetector.h"
#include "tessera/editor-support/armature/TSSkin.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"

namespace studio {

namespace {
// The blend of a skin on a texture without premultiplied alpha: GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
const tessera::BlendFunc kArmatureStraightAlpha{0x0302, 0x0303};
} // namespace

// The empty name takes init's placeholder branch, without the log line an unknown name gets.
Armature* Armature::create() { return create(""); }

Armature* Armature::create(const std::string& name) { return create(name, nullptr); }

// The result is autoreleased, so a caller that keeps it without adding it to a parent must retain
// it.
Armature* Armature::create(const std::string& name, Bone* parentBone)
{
    auto* armature = new Armature();
    if (!armature->init(name, parentBone)) {
        delete armature;
        return nullptr;
    }
    return tessera::autoreleased(armature);
}

Armature::~Armature()
{
    // A script may still hold the animation: it must not reach this armature or its bones.
    if (_animation != nullptr) {
        _animation->init(nullptr);
        _animation->release();
    }
    // Walks the containers to find the bones, so it has to run before they are cleared.
    forgetBones();
    _boneDic.clear();
    _topBoneList.clear();
    if (_armatureData != nullptr) _armatureData->release();
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone)
{
    // Stored before the bones are built: init(name) already hands this armature to each bone
    // through addBone.
    _parentBone = parentBone;
    return init(name);
}

// Can run again on a live armature: the old animation, bones and children go first, then
// everything is rebuilt from the data of the given name. An empty or unknown name still succeeds,
// with an armature that has no bones.
bool Armature::init(const std::string& name)
{
    // The old animation may be running this call from its listener, or held by a script.
    if (_animation != nullptr) {
        _animation->init(nullptr);
        _animation->release();
        _animation = nullptr;
    }
    // Comes before removeAllChildren because it also looks for bones among the children.
    forgetBones();
    removeAllChildren();
    _animation = new ArmatureAnimation();
    _animation->init(this);
    _boneDic.clear();
    _topBoneList.clear();
    _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ArmatureData* armatureData = name.empty() ? nullptr : manager->getArmatureData(name);
    if (!name.empty() && armatureData == nullptr) {
        tessera::log("Armature: no armature data \"%s\"; the armature is empty", name.c_str());
    }
    if (armatureData != nullptr) {
        AnimationData* animationData = manager->getAnimationData(name);
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);
        MovementData* firstMovement = animationData != nullptr && !animationData->movementNames.empty()
                                          ? animationData->getMovement(animationData->movementNames.front())
                                          : nullptr;
        // The keys may name a child before its parent. With "hand" under "arm", createBone("hand")
        // makes "arm" on the way; when the loop reaches "arm" it gets that same bone back and
        // still applies its start pose.
        for (const std::string& boneName : _armatureData->boneDataDic.keys()) {
            Bone* bone = createBone(boneName);
            if (bone == nullptr || firstMovement == nullptr) continue;
            // The first movement's first frame is the start pose.
            MovementBoneData* movementBone = firstMovement->getMovementBoneData(boneName);
            if (movementBone != nullptr && !movementBone->frameList.empty()) {
                FrameData* frame = movementBone->getFrameData(0);
                // Copies the frame's values into the bone's own tween data, then replaces the
                // display index -1 that createBone left with the frame's.
                bone->getTweenData()->copy(frame);
                bone->changeDisplayWithIndex(frame->displayIndex, false);
            }
        }
        // The zero-time step puts the bones in their start pose, so that updateOffsetPoint
        // measures that pose. Swapped, the box would come from bones not yet placed.
        update(0);
        updateOffsetPoint();
    } else {
        // The placeholder replaces the name asked for and registers its empty data under
        // "new_armature". createBone reads _armatureData without a null check, so this branch must
        // set one too.
        setName("new_armature");
        setArmatureData(ArmatureData::create());
        _armatureData->name = "new_armature";
        AnimationData* animationData = AnimationData::create();
        animationData->name = "new_armature";
        manager->addArmatureData("new_armature", _armatureData);
        manager->addAnimationData("new_armature", animationData);
        _animation->setAnimationData(animationData);
    }
    setGLProgramState(
        tessera::GLProgramState::getOrCreateWithGLProgramName(tessera::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Returns the bone of that name, creating it, and its parent before it, when needed; null when the
// armature data does not list it. A bone that names itself as parent counts as top-level, which
// keeps the recursion from calling itself forever.
Bone* Armature::createBone(const std::string& boneName)
{
    if (Bone* existing = getBone(boneName)) return existing;
    BoneData* boneData = _armatureData->getBoneData(boneName);
    if (boneData == nullptr) {
        tessera::log("Armature: \"%s\" has no bone \"%s\"", getName().c_str(), boneName.c_str());
        return nullptr;
    }
    const std::string& parentName = boneData->parentName;
    Bone* bone = nullptr;
    if (!parentName.empty() && parentName != boneName) {
        // The result is not needed: if the parent has no data, addBone finds no such bone and
        // makes this one top-level.
        createBone(parentName);
        bone = Bone::create(boneName);
        addBone(bone, parentName);
    } else {
        bone = Bone::create(boneName);
        addBone(bone, "");
    }
    bone->setBoneData(boneData);
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

// All refusals come before the first change, so a refused bone leaves the lists, the dictionary
// and the children as they were. An unknown parent name is not refused: the bone becomes
// top-level.
void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (bone == nullptr) {
        tessera::log("Armature: \"%s\" cannot add no bone", getName().c_str());
        return;
    }
    // A bone is its armature's child: one addChild refuses (it has a parent, holds this
    // armature) would be updated here and drawn nowhere, or draw this armature inside itself.
    if (!mayTakeChild(bone, "Armature::addBone")) return;
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (parent != nullptr && !parent->mayKeepNode(bone, "Armature::addBone")) return;
    if (parent != nullptr) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    addChild(bone);
}

void Armature::removeBone(Bone* bone, bool recursion)
{
    if (bone == nullptr) {
        tessera::log("Armature: \"%s\" cannot remove no bone", getName().c_str());
        return;
    }
    // The removals below may drop the last reference, and the bone's name is still read to erase
    // its dictionary entry.
    bone->retain();
    // The movement played must not step the bone's tween once the bone is gone.
    if (_animation != nullptr) _animation->removeBoneTween(bone);
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    _boneDic.erase(bone->getName());
    removeChild(bone, true);
    bone->release();
}

// Clears the back pointer of bones that may outlive this armature. A bone can be in several of the
// three containers, or just among the children, so all are walked. Comparing with this leaves
// alone a bone that now belongs to another armature, and makes a second meeting harmless.
void Armature::forgetBones()
{
    const auto forget = [this](Bone* bone) {
        if (bone != nullptr && bone->getArmature() == this) bone->setArmature(nullptr);
    };
    for (const auto& entry : _boneDic) forget(entry.second);
    for (Bone* bone : _topBoneList) forget(bone);
    for (tessera::Node* child : _children) forget(dynamic_cast<Bone*>(child));
}

// Changes just the link that carries updates; the bone stays in the dictionary and among the
// children. Moving "hand" from "arm" to "" takes it out of arm's child bones and appends it to the
// top-level list.
void Armature::changeBoneParent(Bone* bone, const std::string& parentName)
{
    if (bone == nullptr) {
        tessera::log("Armature: \"%s\" cannot move no bone", getName().c_str());
        return;
    }
    Bone* newParent = parentName.empty() ? nullptr : getBone(parentName);
    // A bone below it (or itself) as its parent: each would update the other without end.
    if (newParent != nullptr && !newParent->mayKeepNode(bone, "Armature::changeBoneParent")) return;
    // Keeps the bone alive between leaving its old parent or list and joining the new one.
    bone->retain();
    if (Bone* parent = bone->getParentBone()) {
        parent->removeChildBone(bone, false);
        bone->setParentBone(nullptr);
    }
    if (newParent != nullptr) {
        newParent->addChildBone(bone);
        _topBoneList.eraseObject(bone);
    } else if (!_topBoneList.contains(bone)) {
        // No parent (an empty or unknown name): a top-level bone, so updates still reach it.
        _topBoneList.pushBack(bone);
    }
    bone->release();
}

void Armature::setArmatureData(ArmatureData* data)
{
    if (data == _armatureData) return;
    // The new data is retained before the old is released, in case the old one holds the last
    // reference to it.
    if (data != nullptr) data->retain();
    if (_armatureData != nullptr) _armatureData->release();
    _armatureData = data;
}

void Armature::setParentBone(Bone* parentBone)
{
    _parentBone = parentBone;
    for (const auto& entry : _boneDic) entry.second->setArmature(this);
}

// Goes from the last child to the first, so where bones overlap, the one drawn later wins. The
// index is signed: without children it starts at -1 and the result is null.
Bone* Armature::getBoneAtPoint(float x, float y) const
{
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        auto* bone = dynamic_cast<Bone*>(_children.at(i));
        if (bone != nullptr && bone->getDisplayManager() != nullptr && bone->getDisplayManager()->containPoint(x, y)) {
            return bone;
        }
    }
    return nullptr;
}

// Null is accepted; update then moves the bones without stepping an animation.
void Armature::setAnimation(ArmatureAnimation* animation)
{
    if (animation == _animation) return;
    if (animation != nullptr) animation->retain();
    if (_animation != nullptr) _animation->release();
    _animation = animation;
    // The tweens queue their frame events on the animation: none may keep the old one.
    for (const auto& entry : _boneDic) {
        if (Tween* tween = entry.second->getTween()) tween->setAnimation(_animation);
    }
}

void Armature::update(float dt)
{
    // The animation's listeners may remove bones or the armature, or make it anew: it is held,
    // and the bones updated are those still its own afterwards.
    const tessera::RefHold<Armature> hold(this);
    // A listener asking for a step would count the frame's time twice; one asking at each
    // loop's end would nest without bound. A zero-time update (play and gotoAndPlay show their
    // first pose with one) adds no time: it runs inside a step, as before.
    std::optional<tessera::StepGuard> step;
    if (dt != 0.f) step.emplace(this, _inUpdate, "Armature: update");
    if (step && !step->entered()) return;
    // An armature made by new() has no animation until init runs.
    if (_animation != nullptr) {
        const tessera::RefHold<ArmatureAnimation> holdAnimation(_animation);
        _animation->update(dt);
    }
    // A copy, because a bone's update may change the list while the loop runs; the contains check
    // then skips bones taken out meanwhile.
    const tessera::Vector<Bone*> bones = _topBoneList;
    for (Bone* bone : bones) {
        if (_topBoneList.contains(bone)) bone->update(dt);
    }
    // Cleared last, so the bones updated above can still see that the armature's transform
    // changed.
    _armatureTransformDirty = false;
}

const tessera::Mat4& Armature::getNodeToParentTransform() const
{
    // Noted before the base call, which may bring the transform up to date and clear
    // _transformDirty. The note lasts until the end of the next update that is not turned away.
    if (_transformDirty) _armatureTransformDirty = true;
    return tessera::Node::getNodeToParentTransform();
}

// Fits the content size and anchor to the current bounding box. For a box at (-50, -10) of 100 x
// 200 the offset is (50, 10) and the anchor (0.5, 0.05), which puts the node's origin at the same
// spot as before. A box with no width or height keeps the old anchor, as the division needs both.
void Armature::updateOffsetPoint()
{
    const tessera::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint = tessera::Vec2(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0 && rect.size.height != 0) {
        setAnchorPoint(tessera::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

void Armature::setAnchorPoint(const tessera::Vec2& point)
{
    if (std::fabs(point.x - _anchorPoint.x) < FLT_EPSILON && std::fabs(point.y - _anchorPoint.y) < FLT_EPSILON) {
        return;
    }
    _anchorPoint = point;
    // The offset is subtracted because the content need not start at the node's origin. With size
    // 100 x 200, offset (50, 10) and anchor (0.5, 0.05) this gives (0, 0), while the real anchor
    // below, measured from the content's corner, is (50, 10).
    _anchorPointInPoints = tessera::Vec2(_contentSize.width * _anchorPoint.x - _offsetPoint.x,
                                         _contentSize.height * _anchorPoint.y - _offsetPoint.y);
    _realAnchorPointInPoints =
        tessera::Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    setTransformDirty();
}

// The union of the bones' display boxes, carried into the parent's coordinates. Without a box to
// join, the result has zero size.
tessera::Rect Armature::getBoundingBox() const
{
    bool first = true;
    tessera::Rect box(0, 0, 0, 0);
    for (tessera::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr || bone->getDisplayManager() == nullptr) continue;
        const tessera::Rect r = bone->getDisplayManager()->getBoundingBox();
        // An all-zero box means nothing to measure. Joined in, it would stretch a lone box at (50,
        // 50) of 10 x 10 into one from (0, 0) to (60, 60).
        if (r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0) continue;
        // The first real box replaces the zero start value instead of joining it, for the same
        // reason.
        if (first) {
            box = r;
            first = false;
        } else {
            const float minX = std::min(r.getMinX(), box.getMinX());
            const float minY = std::min(r.getMinY(), box.getMinY());
            const float maxX = std::max(r.getMaxX(), box.getMaxX());
            const float maxY = std::max(r.getMaxY(), box.getMaxY());
            box.setRect(minX, minY, maxX - minX, maxY - minY);
        }
    }
    return tessera::RectApplyTransform(box, getNodeToParentTransform());
}

void Armature::onEnter()
{
    tessera::Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit()
{
    tessera::Node::onExit();
    unscheduleUpdate();
}

// Children are not visited here: draw goes through them itself, after the sort has put them in
// drawing order. Both early returns come before pushMatrix, so each push meets its pop.
void Armature::visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) return;
    tessera::EngineServices* director = tessera::EngineServices::getInstance();
    director->pushMatrix(tessera::MatrixStackType::MODELVIEW);
    director->loadMatrix(tessera::MatrixStackType::MODELVIEW, _modelViewTransform);
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(tessera::MatrixStackType::MODELVIEW);
}

void Armature::drawContour()
{
    for (const auto& element : _boneDic) {
        ColliderDetector* detector = element.second->getColliderDetector();
        if (detector == nullptr) continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<tessera::Vec2>& vertices = body->getTransformedVertices();
            tessera::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), true);
        }
    }
}

void Armature::draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags)
{
    for (tessera::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr) {
            // Plain nodes added as children take the normal path, in order among the bones.
            child->visit(renderer, transform, flags);
            continue;
        }
        tessera::Node* node = bone->getDisplayRenderNode();
        if (node == nullptr) continue;
        switch (bone->getDisplayRenderNodeType()) {
        case DISPLAY_SPRITE: {
            auto* skin = static_cast<Skin*>(node);
            // The skin is drawn directly and not visited, so its transform has to be refreshed
            // here first.
            skin->updateTransform();
            const tessera::BlendFunc boneBlend = bone->getBlendFunc();
            // ALPHA_PREMULTIPLIED, the value init gives the armature, stands for no special wish.
            // A bone's other blend wins, then the armature's other blend; with neither, the
            // texture decides, and a skin without a texture gets straight alpha.
            if (boneBlend == tessera::BlendFunc::ALPHA_PREMULTIPLIED) {
                if (_blendFunc == tessera::BlendFunc::ALPHA_PREMULTIPLIED) {
                    const bool premultiplied = skin->getTexture() != nullptr && skin->getTexture()->hasPremultipliedAlpha();
                    skin->setBlendFunc(premultiplied ? tessera::BlendFunc::ALPHA_PREMULTIPLIED : kArmatureStraightAlpha);
                } else {
                    skin->setBlendFunc(_blendFunc);
                }
            } else {
                skin->setBlendFunc(boneBlend);
            }
            skin->draw(renderer, transform, flags);
            break;
        }
        case DISPLAY_ARMATURE:
            // Calls draw and not visit, so a nested armature uses the transform passed in, and the
            // visibility check, matrix push and child sort of its own visit do not run.
            node->draw(renderer, transform, flags);
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

} // namespace studio
