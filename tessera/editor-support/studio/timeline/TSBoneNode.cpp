/*
 * Sorts a bone's children into child bones and skins as they enter and leave, and passes blend,
 * colour and visibility on to the skins. While a root skeleton is set, adding, removing, renaming,
 * reordering or hiding bones also updates its name map or raises its dirty flags, so that it can
 * rebuild its bone lists. The kite's corners are computed in node space, moved to view space on
 * the CPU, and then either drawn by a queued command for a lone bone or appended to the skeleton's
 * shared arrays. The drawing steps read _modelViewTransform, so visit() must have refreshed it
 * first.
 */
#include "tessera/editor-support/studio/timeline/TSBoneNode.h"

#include <algorithm>
#include <cmath>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSUtils.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/editor-support/studio/timeline/TSSkeletonNode.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"

namespace studio {
namespace timeline {

namespace {
// Widens [minX, maxX] x [minY, maxY] by a box; `set` says whether the bounds hold anything yet.
void boneNodeWiden(const tessera::Rect& box, bool& set, float& minX, float& minY, float& maxX, float& maxY)
{
    // The first box replaces the bounds instead of being merged with them. Otherwise the caller's
    // zero start values would pull the point (0, 0) into the result.
    if (!set) {
        minX = box.getMinX();
        minY = box.getMinY();
        maxX = box.getMaxX();
        maxY = box.getMaxY();
        set = true;
        return;
    }
    minX = std::min(minX, box.getMinX());
    minY = std::min(minY, box.getMinY());
    maxX = std::max(maxX, box.getMaxX());
    maxY = std::max(maxY, box.getMaxY());
}

// Exact comparison on all four fields: a box with no size but a non-zero origin does not count as
// zero.
bool boneNodeIsZero(const tessera::Rect& r)
{
    return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}
} // namespace

BoneNode* BoneNode::create()
{
    auto* bone = new BoneNode();
    bone->init();
    return tessera::autoreleased(bone);
}

// Starts from the defaults of init(), so the width stays 20 and only the length is replaced.
BoneNode* BoneNode::create(int length)
{
    BoneNode* bone = create();
    bone->setDebugDrawLength(static_cast<float>(length));
    return bone;
}

BoneNode::~BoneNode() = default;

bool BoneNode::init()
{
    _rackLength = 50;
    _rackWidth = 20;
    updateFigureVertices();
    updateColor();
    // figureToView() has already applied the model view transform to the corners, so the shader
    // must not apply it a second time.
    setGLProgramState(
        tessera::GLProgramState::getOrCreateWithGLProgramName(tessera::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

tessera::Vector<BoneNode*> BoneNode::getAllSubBones() const
{
    // Uses an explicit stack instead of recursion, and leaves this bone itself out. With children
    // A and B, and A1 below A, the stack starts as A, B; B is popped first, then A, which pushes
    // A1, so the result is B, A, A1.
    tessera::Vector<BoneNode*> result;
    std::vector<BoneNode*> stack(_childBones.begin(), _childBones.end());
    while (!stack.empty()) {
        BoneNode* top = stack.back();
        stack.pop_back();
        result.pushBack(top);
        for (BoneNode* child : top->_childBones) stack.push_back(child);
    }
    return result;
}

// Covers the skins of the descendant bones, in the order of getAllSubBones(); this bone's own
// skins are not included.
tessera::Vector<tessera::Node*> BoneNode::getAllSubSkins() const
{
    tessera::Vector<tessera::Node*> skins;
    for (BoneNode* bone : getAllSubBones()) skins.pushBack(bone->_boneSkins);
    return skins;
}

void BoneNode::addSkin(tessera::Node* skin, bool display) { addSkin(skin, display, false); }

void BoneNode::addSkin(tessera::Node* skin, bool display, bool hideOthers)
{
    if (skin == nullptr) {
        tessera::log("BoneNode: \"%s\" cannot add no skin", getName().c_str());
        return;
    }
    // Tested before any skin is hidden, so a refused skin leaves the visible ones as they were.
    if (!mayTakeChild(skin, "BoneNode::addSkin")) return;
    // Runs before the new skin joins the list, so the loop touches just the skins that were there
    // already.
    if (hideOthers) {
        for (tessera::Node* other : _boneSkins) other->setVisible(false);
    }
    // Its enter handler may let go of it. (The bone lives while it is the skin's parent.)
    const tessera::RefHold<tessera::Node> held(skin);
    tessera::Node::addChild(skin);
    // Its enter handler may have taken it out again.
    if (skin->getParent() == this) skin->setVisible(display);
}

// A skin that is not in this bone's list shows nothing, yet with hideOthers it still hides all the
// skins listed.
void BoneNode::displaySkin(tessera::Node* skin, bool hideOthers)
{
    for (tessera::Node* each : _boneSkins) {
        if (each == skin) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

// Names need not be unique: each skin bearing the name is shown.
void BoneNode::displaySkin(const std::string& skinName, bool hideOthers)
{
    for (tessera::Node* each : _boneSkins) {
        if (each->getName() == skinName) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

tessera::Vector<tessera::Node*> BoneNode::getVisibleSkins() const
{
    tessera::Vector<tessera::Node*> visible;
    for (tessera::Node* skin : _boneSkins) {
        if (skin->isVisible()) visible.pushBack(skin);
    }
    return visible;
}

void BoneNode::setBlendFunc(const tessera::BlendFunc& blendFunc)
{
    // An equal value returns early, so a skin whose blend function was changed directly is not
    // brought back in line by setting the same value again.
    if (blendFunc == _blendFunc) return;
    _blendFunc = blendFunc;
    for (tessera::Node* skin : _boneSkins) {
        if (auto* blending = dynamic_cast<tessera::BlendProtocol*>(skin)) blending->setBlendFunc(blendFunc);
    }
}

void BoneNode::setDebugDrawLength(float length)
{
    _rackLength = tessera::utils::clampToInt(length);  // a layout file's value
    updateFigureVertices();
}

void BoneNode::setDebugDrawWidth(float width)
{
    _rackWidth = tessera::utils::clampToInt(width);
    updateFigureVertices();
}

void BoneNode::setDebugDrawColor(const tessera::Color4F& color)
{
    _rackColor = color;
    updateColor();
}

// Unites the boxes of the visible skins, plus the rack's box when both the bone and its skeleton
// show racks. The rack alone yields no rectangle, because `taken` is set by skins only. With a 50
// by 20 rack and a skin box at (10, -5) sized 100 by 10, the bounds run from (0, -5) to (110, 20),
// giving a size of 110 by 25.
tessera::Rect BoneNode::getVisibleSkinsRect() const
{
    bool set = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (_isRackShow && _rootSkeleton != nullptr && _rootSkeleton->_isRackShow) {
        maxX = static_cast<float>(_rackLength);
        maxY = static_cast<float>(_rackWidth);
        set = true;
    }
    bool taken = false;
    for (tessera::Node* skin : _boneSkins) {
        const tessera::Rect box = skin->getBoundingBox();
        if (!skin->isVisible() || boneNodeIsZero(box)) continue;
        boneNodeWiden(box, set, minX, minY, maxX, maxY);
        taken = true;
    }
    return taken ? tessera::Rect(minX, minY, maxX - minX, maxY - minY) : tessera::Rect(0, 0, 0, 0);
}

// The box in the parent's space comes from the visible skins, not from the content size.
tessera::Rect BoneNode::getBoundingBox() const
{
    return tessera::RectApplyTransform(getVisibleSkinsRect(), getNodeToParentTransform());
}

void BoneNode::addChild(tessera::Node* child, int localZOrder, int tag)
{
    // The skeleton visits the registered skins: one addChild refuses stays out of the lists.
    if (!mayTakeChild(child, "BoneNode::addChild")) return;
    // Registered before the base call because that call may run the child's enter handler. If the
    // handler removes the child again, removeChild() finds it in the lists and clears it;
    // registering afterwards would list a child that has already left.
    registerChild(child);
    tessera::Node::addChild(child, localZOrder, tag);
}

void BoneNode::addChild(tessera::Node* child, int localZOrder, const std::string& name)
{
    if (!mayTakeChild(child, "BoneNode::addChild")) return;
    registerChild(child);
    tessera::Node::addChild(child, localZOrder, name);
}

void BoneNode::removeChild(tessera::Node* child, bool cleanup)
{
    if (!_children.contains(child)) return;
    // Keeps the child alive until both the bone's lists and the base class have let go of it.
    child->retain();
    unregisterChild(child);
    tessera::Node::removeChild(child, cleanup);
    child->release();
}

void BoneNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Handlers run during the removal may drop the last outside reference to this bone, and
    // forgetLeftChildren() still needs its members.
    const tessera::RefHold<BoneNode> hold(this);
    tessera::Node::removeAllChildrenWithCleanup(cleanup);
    forgetLeftChildren();
}

// Checks each registered child's parent instead of clearing the lists, so a child that was added
// back during the removal stays registered. It walks copies because the remove calls change the
// lists themselves.
void BoneNode::forgetLeftChildren()
{
    const tessera::Vector<tessera::Node*> skins = _boneSkins;
    for (tessera::Node* skin : skins) {
        if (skin->getParent() != this) removeBoneSkin(skin);
    }
    const tessera::Vector<BoneNode*> bones = _childBones;
    for (BoneNode* bone : bones) {
        if (bone->getParent() != this) removeChildBone(bone);
    }
}

// The dynamic type decides the list: a BoneNode, nested skeletons included, becomes a child bone
// and anything else a skin. unregisterChild() must make the same choice to find the child again.
void BoneNode::registerChild(tessera::Node* child)
{
    if (child == nullptr) return;
    if (auto* bone = dynamic_cast<BoneNode*>(child)) {
        addChildBone(bone);
    } else {
        addBoneSkin(child);
    }
}

void BoneNode::unregisterChild(tessera::Node* child)
{
    if (child == nullptr) return;
    if (auto* bone = dynamic_cast<BoneNode*>(child)) {
        removeChildBone(bone);
    } else {
        removeBoneSkin(child);
    }
}

// Brings a skin that supports blending to the bone's blend function on entry; later changes reach
// it through setBlendFunc().
void BoneNode::addBoneSkin(tessera::Node* skin)
{
    _boneSkins.pushBack(skin);
    auto* blending = dynamic_cast<tessera::BlendProtocol*>(skin);
    if (blending != nullptr && blending->getBlendFunc() != _blendFunc) blending->setBlendFunc(_blendFunc);
}

void BoneNode::removeBoneSkin(tessera::Node* skin) { _boneSkins.eraseObject(skin); }

// Adopts the child's whole subtree into this bone's skeleton, if there is one. Without a skeleton
// only the list changes, and the subtree is adopted when one of its ancestors is added below a
// skeleton.
void BoneNode::addChildBone(BoneNode* child)
{
    _childBones.pushBack(child);
    if (_rootSkeleton == nullptr) return;
    if (dynamic_cast<SkeletonNode*>(child) != nullptr || child->_rootSkeleton != nullptr) {
        // A nested skeleton keeps its own bones.
        _rootSkeleton->_subBonesDirty = _rootSkeleton->_subBonesOrderDirty = true;
        return;
    }
    tessera::Vector<BoneNode*> bones = child->getAllSubBones();
    // getAllSubBones() leaves out the bone it is called on, so the child has to be appended by
    // hand.
    bones.pushBack(child);
    for (BoneNode* bone : bones) {
        bone->_rootSkeleton = _rootSkeleton;
        // The first bone to claim a name keeps the map entry. A later bone with the same name
        // still gets the root skeleton but cannot be looked up by name.
        if (!_rootSkeleton->_subBonesMap.contains(bone->getName())) {
            _rootSkeleton->_subBonesMap.insert(bone->getName(), bone);
            _rootSkeleton->_subBonesDirty = _rootSkeleton->_subBonesOrderDirty = true;
        }
    }
}

// Undoes addChildBone(): the bones of the subtree lose their root skeleton and their names leave
// its map. A nested skeleton keeps its own bones, so the outer one is merely told to rebuild.
void BoneNode::removeChildBone(BoneNode* child)
{
    if (_rootSkeleton != nullptr) {
        if (dynamic_cast<SkeletonNode*>(child) != nullptr) {
            _rootSkeleton->_subBonesDirty = _rootSkeleton->_subBonesOrderDirty = true;
        } else {
            tessera::Vector<BoneNode*> bones = child->getAllSubBones();
            bones.pushBack(child);
            for (BoneNode* bone : bones) {
                if (bone->_rootSkeleton == nullptr) continue;
                // Saved before the pointer is cleared, since the map and the flags to update
                // belong to the skeleton the bone was tied to.
                SkeletonNode* skeleton = bone->_rootSkeleton;
                bone->_rootSkeleton = nullptr;
                if (skeleton->_subBonesMap.contains(bone->getName())) {
                    skeleton->_subBonesMap.erase(bone->getName());
                    skeleton->_subBonesDirty = skeleton->_subBonesOrderDirty = true;
                }
            }
        }
    }
    _childBones.eraseObject(child);
}

// The sort is stable, so bones that compare as equal keep their relative order from one sort to
// the next.
void BoneNode::sortByZOrder(tessera::Vector<BoneNode*>& bones)
{
    std::stable_sort(bones.begin(), bones.end(),
                     [](BoneNode* a, BoneNode* b) { return tessera::nodeComparisonLess(a, b); });
}

void BoneNode::sortAllChildren()
{
    // The flag has to be read before the base call, which may reset it once the children are
    // sorted.
    if (_reorderChildDirty) sortByZOrder(_childBones);
    tessera::Node::sortAllChildren();
}

void BoneNode::setLocalZOrder(int localZOrder)
{
    tessera::Node::setLocalZOrder(localZOrder);
    // The set of bones is unchanged, so only the order is marked; setVisible() marks both.
    if (_rootSkeleton != nullptr) _rootSkeleton->_subBonesOrderDirty = true;
}

void BoneNode::setAnchorPoint(const tessera::Vec2& anchorPoint)
{
    tessera::Node::setAnchorPoint(anchorPoint);
    // The kite is placed relative to the anchor in points, which depends on the anchor point and
    // the content size, so both setters rebuild it.
    updateFigureVertices();
}

void BoneNode::setContentSize(const tessera::Size& contentSize)
{
    tessera::Node::setContentSize(contentSize);
    updateFigureVertices();
}

void BoneNode::setVisible(bool visible)
{
    if (_visible == visible) return;
    tessera::Node::setVisible(visible);
    if (_rootSkeleton != nullptr) _rootSkeleton->_subBonesDirty = _rootSkeleton->_subBonesOrderDirty = true;
}

void BoneNode::setName(const std::string& name)
{
    // Copied before the base call overwrites the name, because it is the key under which the
    // skeleton's map holds the entry.
    const std::string oldName = getName();
    tessera::Node::setName(name);
    if (_rootSkeleton == nullptr) return;
    BoneNode* entry = _rootSkeleton->_subBonesMap.at(oldName);
    if (entry != nullptr && !_rootSkeleton->_subBonesMap.contains(name)) {
        // Erasing the old key may drop the map's reference, so the entry is held until it is back
        // under the new key. When the new name is already taken, including a rename to the same
        // name, the map is left alone.
        entry->retain();
        _rootSkeleton->_subBonesMap.erase(oldName);
        _rootSkeleton->_subBonesMap.insert(name, entry);
        entry->release();
    }
}

// Ignores the parent's value and hands the bone's own displayed colour to its skins; child bones
// are not reached from here.
void BoneNode::updateDisplayedColor(const tessera::Color3B&)
{
    if (!_cascadeColorEnabled) return;
    for (tessera::Node* skin : _boneSkins) skin->updateDisplayedColor(_displayedColor);
}

void BoneNode::updateDisplayedOpacity(uint8_t)
{
    if (!_cascadeOpacityEnabled) return;
    for (tessera::Node* skin : _boneSkins) skin->updateDisplayedOpacity(_displayedOpacity);
}

// Gives the skins plain white, which removes the tint they had from the bone.
void BoneNode::disableCascadeColor()
{
    for (tessera::Node* skin : _boneSkins) skin->updateDisplayedColor(tessera::Color3B(255, 255, 255));
}

void BoneNode::disableCascadeOpacity()
{
    for (tessera::Node* skin : _boneSkins) skin->updateDisplayedOpacity(255);
}

// The kite takes the rack colour at all four corners, independent of the node's displayed colour.
void BoneNode::updateColor()
{
    for (tessera::Color4F& color : _squareColors) color = _rackColor;
    setTransformDirty();
}

// Lays out the corners around the outline so that a triangle fan from corner 0 fills the kite.
// With length 50, width 20 and the anchor at (0, 0) they are (5, -10), (0, 0), (5, 10) and (50,
// 0): the widest part sits a tenth of the way along.
void BoneNode::updateFigureVertices()
{
    const float length = static_cast<float>(_rackLength);
    const float halfWidth = static_cast<float>(_rackWidth) / 2;
    const tessera::Vec2& anchor = _anchorPointInPoints;
    _squareVertices[0] = tessera::Vec2(0.1f * length + anchor.x, -halfWidth + anchor.y);
    _squareVertices[1] = tessera::Vec2(anchor.x, anchor.y);
    _squareVertices[2] = tessera::Vec2(0.1f * length + anchor.x, halfWidth + anchor.y);
    _squareVertices[3] = tessera::Vec2(length + anchor.x, anchor.y);
    setTransformDirty();
}

// `out` must have room for `count` corners. The node's z position is the input depth, and dividing
// by w turns the result back into plain coordinates.
void BoneNode::figureToView(tessera::Vec3* out, const tessera::Vec2* corners, int count) const
{
    for (int i = 0; i < count; ++i) {
        tessera::Vec4 point(corners[i].x, corners[i].y, _positionZ, 1);
        _modelViewTransform.transformVector(&point);
        out[i] = tessera::Vec3(point.x / point.w, point.y / point.w, point.z / point.w);
    }
}

void BoneNode::draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags)
{
    if (renderer == nullptr) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs when the renderer works through its queue, not here. It captures `this`, so
    // the bone must still exist then, and it reads _noMVPVertices, which is why filling them after
    // addCommand() is early enough.
    _customCommand.func = [this, transform, flags] { drawFigure(transform, flags); };
    renderer->addCommand(&_customCommand);
    figureToView(_noMVPVertices, _squareVertices, 4);
}

void BoneNode::drawFigure(const tessera::Mat4& transform, uint32_t)
{
    tessera::GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    tessera::GL::enableVertexAttribs(tessera::GL::VERTEX_ATTRIB_FLAG_POSITION | tessera::GL::VERTEX_ATTRIB_FLAG_COLOR);
    // The attribute pointers below are addresses in client memory. OpenGL would read them as
    // offsets into a buffer if one were still bound, so the vertex array object and the array
    // buffer are unbound first.
    if (tessera::Renderer::supportsVAO()) tessera::GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    tessera::GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four corners make two triangles: 0, 1, 2 and 0, 2, 3.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    tessera::Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

// Appends this bone's four view-space corners and colours to the skeleton's shared arrays. `count`
// is a reference to the skeleton's counter, so the next bone continues where this one stops.
void BoneNode::batchFigureIntoSkeleton(SkeletonNode* skeleton)
{
    if (!isVisitableByVisitingCamera()) return;
    int& count = skeleton->_batchedVeticesCount;
    // Asks for eight free places although four are written. With 100 places and a count of 92 the
    // corners still fit; at 96 the arrays grow to 196.
    if (static_cast<size_t>(count + 8) > skeleton->_batchedBoneVetices.size()) {
        // The shared arrays only grow, 100 corners at a time.
        skeleton->_batchedBoneVetices.resize(static_cast<size_t>(count + 100));
        skeleton->_batchedBoneColors.resize(static_cast<size_t>(count + 100));
    }
    // The address is taken after the resize, which may move the array's storage.
    figureToView(&skeleton->_batchedBoneVetices[static_cast<size_t>(count)], _squareVertices, 4);
    for (int i = 0; i < 4; ++i) skeleton->_batchedBoneColors[static_cast<size_t>(count + i)] = _squareColors[i];
    count += 4;
}

void BoneNode::visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    // Must come before the matrix is loaded and before anything is drawn, because it brings
    // _modelViewTransform up to date.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(tessera::MatrixStackType::MODELVIEW);
    _director->loadMatrix(tessera::MatrixStackType::MODELVIEW, _modelViewTransform);
    // A bone inside a skeleton does not draw its own kite here; batchFigureIntoSkeleton() supplies
    // the corners for that case.
    const bool drawFigureHere = isVisitableByVisitingCamera() && _isRackShow && _rootSkeleton == nullptr;
    if (!_children.empty()) {
        sortAllChildren();
        // Inside a skeleton the skins are drawn by the skeleton.
        auto skipped = [this](tessera::Node* child) {
            return _rootSkeleton != nullptr && _boneSkins.contains(child);
        };
        ssize_t i = 0;
        // Children with a negative z order go below the kite and the rest above it, which relies
        // on the sort just done. With orders -1, 0 and 2, the first is visited, then the kite is
        // drawn, and `i` carries on at the child with order 0.
        for (; i < _children.size(); ++i) {
            tessera::Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) break;
            if (!skipped(child)) child->visit(renderer, _modelViewTransform, flags);
        }
        if (drawFigureHere) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            tessera::Node* child = _children.at(i);
            if (!skipped(child)) child->visit(renderer, _modelViewTransform, flags);
        }
    } else if (drawFigureHere) {
        draw(renderer, _modelViewTransform, flags);
    }
    // Balances the push above; the early return for an invisible bone comes before that push, so
    // the stack stays even on both paths.
    _director->popMatrix(tessera::MatrixStackType::MODELVIEW);
}

} // namespace timeline
} // namespace studio
