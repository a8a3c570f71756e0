#pragma once
#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSVector.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {
namespace timeline {

class SkeletonNode;

// A node acting as a bone: children that are bones are its child bones, any other child is a
// skin. It can show one skin and hide the others, and draws a kite along its x axis for editing.
class BoneNode : public tessera::Node, public tessera::BlendProtocol {
public:
    static BoneNode* create();
    static BoneNode* create(int length);
    BoneNode() = default;
    ~BoneNode() override;

    bool init() override;

    tessera::Vector<BoneNode*>& getChildBones() { return _childBones; }
    const tessera::Vector<BoneNode*>& getChildBones() const { return _childBones; }
    SkeletonNode* getRootSkeletonNode() const { return _rootSkeleton; }
    // Depth first, the last child first.
    tessera::Vector<BoneNode*> getAllSubBones() const;
    tessera::Vector<tessera::Node*> getAllSubSkins() const;

    // A skin addChild refuses (it has a parent, holds this bone) is refused with its log line:
    // nothing changes.
    void addSkin(tessera::Node* skin, bool display);
    void addSkin(tessera::Node* skin, bool display, bool hideOthers);
    void displaySkin(tessera::Node* skin, bool hideOthers);
    void displaySkin(const std::string& skinName, bool hideOthers);
    tessera::Vector<tessera::Node*> getVisibleSkins() const;
    tessera::Vector<tessera::Node*>& getSkins() { return _boneSkins; }
    const tessera::Vector<tessera::Node*>& getSkins() const { return _boneSkins; }

    void setBlendFunc(const tessera::BlendFunc& blendFunc) override;
    const tessera::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void setDebugDrawEnabled(bool enabled) { _isRackShow = enabled; }
    bool isDebugDrawEnabled() const { return _isRackShow; }
    // Truncated to whole points.
    void setDebugDrawLength(float length);
    float getDebugDrawLength() const { return static_cast<float>(_rackLength); }
    void setDebugDrawWidth(float width);
    float getDebugDrawWidth() const { return static_cast<float>(_rackWidth); }
    void setDebugDrawColor(const tessera::Color4F& color);
    const tessera::Color4F& getDebugDrawColor() const { return _rackColor; }
    // In the bone's own space; the zero rectangle when no visible skin has a box.
    tessera::Rect getVisibleSkinsRect() const;

    using tessera::Node::addChild;
    void addChild(tessera::Node* child, int localZOrder, int tag) override;
    void addChild(tessera::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(tessera::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void setLocalZOrder(int localZOrder) override;
    void setAnchorPoint(const tessera::Vec2& anchorPoint) override;
    void setContentSize(const tessera::Size& contentSize) override;
    void setVisible(bool visible) override;
    void setName(const std::string& name) override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    tessera::Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const tessera::Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void updateColor() override;

    // The kite's corners in the node's own space.
    const tessera::Vec2* getFigureVertices() const { return _squareVertices; }

protected:
    friend class SkeletonNode;

    // The skins and child bones are the children registered on their way in: a child that
    // addChild refuses is not registered, and one that leaves is forgotten.
    void registerChild(tessera::Node* child);
    void unregisterChild(tessera::Node* child);
    void forgetLeftChildren();
    void addChildBone(BoneNode* child);
    void removeChildBone(BoneNode* child);
    void addBoneSkin(tessera::Node* skin);
    void removeBoneSkin(tessera::Node* skin);
    virtual void updateFigureVertices();
    virtual void drawFigure(const tessera::Mat4& transform, uint32_t flags);
    void batchFigureIntoSkeleton(SkeletonNode* skeleton);
    // The four corners in view space.
    void figureToView(tessera::Vec3* out, const tessera::Vec2* corners, int count) const;
    static void sortByZOrder(tessera::Vector<BoneNode*>& bones);

    tessera::CustomCommand _customCommand;
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _isRackShow = false;
    tessera::Color4F _rackColor{1, 1, 1, 1};
    int _rackLength = 50;
    int _rackWidth = 20;
    tessera::Vector<BoneNode*> _childBones;
    tessera::Vector<tessera::Node*> _boneSkins;
    SkeletonNode* _rootSkeleton = nullptr; // not retained
    tessera::Vec2 _squareVertices[4];
    tessera::Color4F _squareColors[4];
    tessera::Vec3 _noMVPVertices[4];
};

} // namespace timeline
} // namespace studio
