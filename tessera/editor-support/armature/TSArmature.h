#pragma once
#include <string>

#include "tessera/core/TSMap.h"
#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/armature/TSArmatureAnimation.h"
#include "tessera/editor-support/armature/TSBone.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

class BatchNode;

// The node of one skeletal animation: one bone per bone of its data, updated every frame, whose
// displays it draws itself in their z-order instead of visiting its children.
class Armature : public tessera::Node, public tessera::BlendProtocol {
public:
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);
    Armature() = default;
    ~Armature() override;
    Armature(const Armature&) = delete;
    Armature& operator=(const Armature&) = delete;

    bool init() override;
    // An unknown name gives an empty armature and a log line.
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const { return _boneDic.at(name); }
    // An empty parent name makes the bone top-level.
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const tessera::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const tessera::Vector<Bone*>& getTopBones() const { return _topBoneList; }
    // World coordinates; the bone drawn last wins.
    Bone* getBoneAtPoint(float x, float y) const;

    void setBlendFunc(const tessera::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const tessera::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void updateOffsetPoint();
    virtual const tessera::Vec2& getOffsetPoints() const { return _offsetPoint; }
    void setAnchorPoint(const tessera::Vec2& point) override;
    const tessera::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }

    // The armature keeps the animation (retained) and its bones' tweens report to it.
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    // Debug outline: every collider contour of the bones' current displays as a closed line
    // loop, in the armature's parent space, with the immediate-mode primitives. Call it only
    // inside a custom command's callback whose model-view is the parent's.
    virtual void drawContour();
    // Retained: the data manager may let go of it while the armature plays.
    virtual void setArmatureData(ArmatureData* data);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return _batchNode; }

    // Ignored, with a log line, inside an update of this armature (from a listener), unless
    // dt is 0.
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    tessera::Rect getBoundingBox() const override;
    const tessera::Mat4& getNodeToParentTransform() const override;
    using tessera::Node::getNodeToParentTransform;

protected:
    Bone* createBone(const std::string& boneName);
    // The bones it lets go of (it goes, or is made anew) no longer name it: a script may hold them.
    void forgetBones();

    ArmatureData* _armatureData = nullptr; // retained
    BatchNode* _batchNode = nullptr;       // not retained
    Bone* _parentBone = nullptr;           // not retained
    float _version = 0.f;
    mutable bool _armatureTransformDirty = true;
    tessera::Map<std::string, Bone*> _boneDic;
    tessera::Vector<Bone*> _topBoneList;
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    tessera::Vec2 _offsetPoint;
    tessera::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr; // owned
};

} // namespace studio
