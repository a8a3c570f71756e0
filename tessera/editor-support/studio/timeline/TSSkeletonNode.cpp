/*
 * Draws a skeleton in a fixed sequence: child nodes, then the skins of its visible bones, then,
 * when the rack is shown, the figures of the skeleton and its bones. Skins and figures share one
 * cached bone list, which refreshBoneOrder updates from two dirty flags before it is used. Figure
 * corners are kept in local space and converted through figureToView before they go to OpenGL.
 * Skins can also be switched by bone name or by named group, and the bounding box is built from
 * the visible skins.
 */
#include "tessera/editor-support/studio/timeline/TSSkeletonNode.h"

#include <algorithm>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"

namespace studio {
namespace timeline {

SkeletonNode* SkeletonNode::create()
{
    auto* skeleton = new SkeletonNode();
    skeleton->init();
    return tessera::autoreleased(skeleton);
}

SkeletonNode::~SkeletonNode()
{
    // A bone may still be referenced elsewhere after this, so its back pointer must not lead to a
    // destroyed skeleton.
    for (const auto& entry : _subBonesMap) entry.second->_rootSkeleton = nullptr;
}

bool SkeletonNode::init()
{
    _rackLength = 20;
    _rackWidth = 20;
    updateFigureVertices();
    setGLProgramState(
        tessera::GLProgramState::getOrCreateWithGLProgramName(tessera::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    // The skeleton is its own root, so code shared with bones can follow _rootSkeleton from
    // either.
    _rootSkeleton = this;
    return true;
}

void SkeletonNode::updateFigureVertices()
{
    const float halfLength = static_cast<float>(_rackLength) / 2;
    const float halfWidth = static_cast<float>(_rackWidth) / 2;
    // A quarter of the half, so an eighth of the full length: a rack of 20 by 20 gives halves of
    // 10 and quarters of 2.5.
    const float quarterLength = halfLength / 4;
    const float quarterWidth = halfWidth / 4;
    const tessera::Vec2& a = _anchorPointInPoints;
    // The first four corners form a tall narrow diamond and the last four a wide flat one,
    // crossing at the anchor. Each group is ordered for a triangle strip, its two middle corners
    // being the shared edge, so reordering them breaks the shape in drawFigure.
    _squareVertices[0] = tessera::Vec2(a.x, -halfWidth + a.y);
    _squareVertices[1] = tessera::Vec2(quarterLength + a.x, a.y);
    _squareVertices[2] = tessera::Vec2(-quarterLength + a.x, a.y);
    _squareVertices[3] = tessera::Vec2(a.x, halfWidth + a.y);
    _squareVertices[4] = tessera::Vec2(a.x, -quarterWidth + a.y);
    _squareVertices[5] = tessera::Vec2(-halfLength + a.x, a.y);
    _squareVertices[6] = tessera::Vec2(halfLength + a.x, a.y);
    _squareVertices[7] = tessera::Vec2(a.x, quarterWidth + a.y);
    setTransformDirty();
}

void SkeletonNode::updateColor()
{
    for (tessera::Color4F& color : _squareColors) color = _rackColor;
    setTransformDirty();
}

void SkeletonNode::addSkinGroup(const std::string& groupName, const std::map<std::string, std::string>& boneSkinNameMap)
{
    // emplace does not overwrite, so a group name already present keeps its first map.
    _skinGroupMap.emplace(groupName, boneSkinNameMap);
}

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNameMap)
{
    for (const auto& entry : boneSkinNameMap) {
        // An entry whose lookup gives null is skipped and the remaining bones still change.
        if (BoneNode* bone = _subBonesMap.at(entry.first)) bone->displaySkin(entry.second, true);
    }
}

void SkeletonNode::changeSkins(const std::string& skinGroupName)
{
    auto it = _skinGroupMap.find(skinGroupName);
    // An unknown group name leaves the current skins as they are.
    if (it != _skinGroupMap.end()) changeSkins(it->second);
}

const tessera::Vector<BoneNode*>& SkeletonNode::getOrderedBones()
{
    refreshBoneOrder();
    return _subOrderedAllBones;
}

void SkeletonNode::refreshBoneOrder()
{
    if (_subBonesDirty) {
        _subOrderedAllBones.clear();
        std::vector<BoneNode*> stack;
        for (BoneNode* bone : _childBones) {
            // A hidden bone is not pushed, which drops its whole subtree from the list, even
            // descendants that are visible themselves.
            if (bone->isVisible()) stack.push_back(bone);
        }
        while (!stack.empty()) {
            // Taking from the back gives a depth-first walk with parents before children and
            // siblings reversed: for roots A and B, where A has child C, the list becomes B, A, C.
            BoneNode* top = stack.back();
            stack.pop_back();
            _subOrderedAllBones.pushBack(top);
            for (BoneNode* child : top->_childBones) {
                if (child->isVisible()) stack.push_back(child);
            }
        }
        _subBonesDirty = false;
    }
    if (_subBonesOrderDirty) {
        // Sorting comes after the rebuild, since rebuilding replaces the list in walk order.
        sortByZOrder(_subOrderedAllBones);
        _subBonesOrderDirty = false;
    }
}

void SkeletonNode::visitBoneSkins(tessera::Renderer* renderer, BoneNode* bone)
{
    if (!bone->isVisible()) return;
    _director->pushMatrix(tessera::MatrixStackType::MODELVIEW);
    // Uses the bone's matrix as it stands, so the children must have been visited earlier in the
    // same pass. The push and pop pair keeps it from leaking into the next bone.
    _director->loadMatrix(tessera::MatrixStackType::MODELVIEW, bone->_modelViewTransform);
    if (!bone->_boneSkins.empty()) {
        bone->sortAllChildren();
        for (tessera::Node* skin : bone->_boneSkins) skin->visit(renderer, bone->_modelViewTransform, 1);
    }
    _director->popMatrix(tessera::MatrixStackType::MODELVIEW);
}

void SkeletonNode::visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(tessera::MatrixStackType::MODELVIEW);
    _director->loadMatrix(tessera::MatrixStackType::MODELVIEW, _modelViewTransform);
    if (!_children.empty()) {
        sortAllChildren();
        // The bones among the children skip their skins and figures.
        for (tessera::Node* child : _children) {
            // Children below zero go first and the rest second, each in sorted order; the skins
            // follow both groups, whatever the z order of the children.
            if (child->getLocalZOrder() < 0) child->visit(renderer, _modelViewTransform, flags);
        }
        for (tessera::Node* child : _children) {
            if (child->getLocalZOrder() >= 0) child->visit(renderer, _modelViewTransform, flags);
        }
    }
    refreshBoneOrder();
    for (BoneNode* bone : _subOrderedAllBones) visitBoneSkins(renderer, bone);
    if (_isRackShow) {
        draw(renderer, _modelViewTransform, flags);
        _batchBoneCommand.init(_globalZOrder, _modelViewTransform, parentFlags);
        // Copied for the lambda, because the command may run after this call returns and the
        // member may have changed by then. The command itself is a member for the same reason: the
        // renderer is given its address.
        const tessera::Mat4 transform = _modelViewTransform;
        _batchBoneCommand.func = [this, transform] { drawBatchedFigures(transform); };
        renderer->addCommand(&_batchBoneCommand);
    }
    _director->popMatrix(tessera::MatrixStackType::MODELVIEW);
}

void SkeletonNode::drawFigure(const tessera::Mat4& transform, uint32_t)
{
    tessera::GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    figureToView(_noMVPVertices, _squareVertices, 8);
    program->use();
    program->setUniformsForBuiltins(transform);
    tessera::GL::enableVertexAttribs(tessera::GL::VERTEX_ATTRIB_FLAG_POSITION | tessera::GL::VERTEX_ATTRIB_FLAG_COLOR);
    if (tessera::Renderer::supportsVAO()) tessera::GL::bindVAO(0);
    // With no buffer bound, the pointers below are read as client memory; with one bound they
    // would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    tessera::GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Two separate strips of four, one per diamond; a single strip of eight would join them with
    // extra triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 4, 4);
    tessera::Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(8);
}

void SkeletonNode::drawBatchedFigures(const tessera::Mat4& transform)
{
    // Refreshed again because bones may have changed between visit and the moment this command
    // runs.
    refreshBoneOrder();
    // Reset before the bones add their corners, otherwise figures of the previous draw would be
    // counted again.
    _batchedVeticesCount = 0;
    for (BoneNode* bone : _subOrderedAllBones) bone->batchFigureIntoSkeleton(this);
    if (_batchedVeticesCount == 0) return;
    tessera::GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    tessera::GL::enableVertexAttribs(tessera::GL::VERTEX_ATTRIB_FLAG_POSITION | tessera::GL::VERTEX_ATTRIB_FLAG_COLOR);
    if (tessera::Renderer::supportsVAO()) tessera::GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The array addresses are taken after the bones have filled them, as growing an array can move
    // its storage.
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                          _batchedBoneVetices.data());
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _batchedBoneColors.data());
    tessera::GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four vertices make one bone figure, drawn as its own fan: a count of 12 gives fans starting
    // at 0, 4 and 8.
    for (int first = 0; first < _batchedVeticesCount; first += 4) glDrawArrays(GL_TRIANGLE_FAN, first, 4);
    tessera::Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_batchedVeticesCount);
}

tessera::Rect SkeletonNode::getBoundingBox() const
{
    bool set = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto widen = [&](const tessera::Rect& box) {
        // An all-zero box means no skins and must not pull the result towards the origin. The set
        // flag serves the same end: a first box from (5, 5) to (10, 10) is taken as it is, not
        // merged with the initial zeros.
        if (box.origin.x == 0 && box.origin.y == 0 && box.size.width == 0 && box.size.height == 0) return;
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
    };
    widen(getVisibleSkinsRect());
    for (BoneNode* bone : getAllSubBones()) {
        // Each bone's box is brought into skeleton space before merging, since boxes from
        // different bones are not comparable otherwise. The const_cast is there because this
        // method is const while the ancestor is passed as a non-const pointer.
        widen(tessera::RectApplyTransform(bone->getVisibleSkinsRect(),
                                          bone->getNodeToParentTransform(const_cast<SkeletonNode*>(this))));
    }
    // Boxes from (0, 0) to (10, 10) and from (-5, 2) to (0, 22) merge into origin (-5, 0) and size
    // 15 by 22, which is then mapped to the parent's space. With no skins a zero rectangle is
    // transformed.
    return tessera::RectApplyTransform(tessera::Rect(minX, minY, maxX - minX, maxY - minY), getNodeToParentTransform());
}

} // namespace timeline
} // namespace studio
