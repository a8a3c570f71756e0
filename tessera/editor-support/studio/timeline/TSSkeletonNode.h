#pragma once
#include <map>
#include <string>
#include <vector>

#include "tessera/core/TSMap.h"
#include "tessera/editor-support/studio/timeline/TSBoneNode.h"

namespace studio {
namespace timeline {

// The root bone of a skeleton: keeps every bone below it by name, draws the skins of all its
// bones bone by bone in z-order, draws every bone figure in one batched call and switches skins
// by named groups.
class SkeletonNode : public BoneNode {
public:
    static SkeletonNode* create();
    SkeletonNode() = default;
    ~SkeletonNode() override;

    bool init() override;
    BoneNode* getBoneNode(const std::string& boneName) const { return _subBonesMap.at(boneName); }
    const tessera::Map<std::string, BoneNode*>& getAllSubBonesMap() const { return _subBonesMap; }
    // An existing group name keeps its group.
    void addSkinGroup(const std::string& groupName, const std::map<std::string, std::string>& boneSkinNameMap);
    void changeSkins(const std::map<std::string, std::string>& boneSkinNameMap);
    void changeSkins(const std::string& skinGroupName);

    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    tessera::Rect getBoundingBox() const override;
    void updateColor() override;

    // The visible bones in drawing order (refreshed when flagged).
    const tessera::Vector<BoneNode*>& getOrderedBones();
    // The star's corners in the node's own space.
    const tessera::Vec2* getStarVertices() const { return _squareVertices; }

protected:
    friend class BoneNode;

    void updateFigureVertices() override;
    void drawFigure(const tessera::Mat4& transform, uint32_t flags) override;
    void drawBatchedFigures(const tessera::Mat4& transform);
    void refreshBoneOrder();
    void visitBoneSkins(tessera::Renderer* renderer, BoneNode* bone);

    tessera::Map<std::string, BoneNode*> _subBonesMap;
    tessera::Vec2 _squareVertices[8];
    tessera::Color4F _squareColors[8];
    tessera::Vec3 _noMVPVertices[8];
    std::map<std::string, std::map<std::string, std::string>> _skinGroupMap;
    tessera::Vector<BoneNode*> _subOrderedAllBones;
    bool _subBonesDirty = true;
    bool _subBonesOrderDirty = true;
    std::vector<tessera::Vec3> _batchedBoneVetices;
    std::vector<tessera::Color4F> _batchedBoneColors;
    int _batchedVeticesCount = 0;
    tessera::CustomCommand _batchBoneCommand;
};

} // namespace timeline
} // namespace studio
