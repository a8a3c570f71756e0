#pragma once
#include <string>
#include <vector>

#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/armature/TSDisplayManager.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

class Armature;
class Tween;

// One bone of an armature: its working pose (tween data), the pose composed into armature space
// (world info and world transform) and its displays. Child bones are kept in a list of their own;
// every bone is a node child of the armature.
class Bone : public tessera::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);
    Bone();
    ~Bone() override;
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;

    bool init() override;
    virtual bool init(const std::string& name);

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(tessera::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    void addChildBone(Bone* child);
    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    using tessera::Node::removeFromParent;
    void removeFromParent(bool recursion);
    void removeChildBone(Bone* bone, bool recursion);
    const tessera::Vector<Bone*>& getChildBones() const { return _childBones; }

    // Ignored, with a log line, inside an update of this bone (from a child armature's
    // listener), unless delta is 0.
    void update(float delta) override;
    void updateDisplayedColor(const tessera::Color3B& parentColor) override { Node::updateDisplayedColor(parentColor); }
    void updateDisplayedOpacity(uint8_t parentOpacity) override { Node::updateDisplayedOpacity(parentOpacity); }
    void updateColor() override;
    void updateZOrder();
    void setLocalZOrder(int zOrder) override;

    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }
    virtual tessera::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
    tessera::Mat4 getNodeToWorldTransform() const override;
    // The current decorative display's detector, or null.
    virtual ColliderDetector* getColliderDetector() const;

    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const tessera::BlendFunc& blendFunc);
    virtual tessera::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getTweenData() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }
    Tween* getTween() const { return _tween; }
    // Null and DISPLAY_NONE for a bone made by new() that init never ran on.
    tessera::Node* getDisplayRenderNode() const
    {
        return _displayManager != nullptr ? _displayManager->getDisplayRenderNode() : nullptr;
    }
    int getDisplayRenderNodeType() const
    {
        return _displayManager != nullptr ? _displayManager->getDisplayRenderNodeType() : static_cast<int>(DISPLAY_NONE);
    }

protected:
    // They check what a bone is to keep through its mayKeepNode.
    friend class Armature;
    friend class DisplayManager;
    friend class DecorativeDisplay;

    // Its display nodes, child armature and child bones: the armature draws and updates them
    // through this bone, though they are not its children.
    void appendKeptNodes(std::vector<tessera::Node*>& kept) const override;
    void applyParentTransform(Bone* parent);
    // False, with a log line naming the operation, for a bone that init never ran on: its
    // tween, displays and poses are made by init.
    bool checkInitialised(const char* operation) const;

    BoneData* _boneData = nullptr;          // retained
    Armature* _armature = nullptr;          // not retained
    Armature* _childArmature = nullptr;     // retained
    DisplayManager* _displayManager = nullptr; // owned
    bool _ignoreMovementBoneData = false;
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    Tween* _tween = nullptr;          // owned
    FrameData* _tweenData = nullptr;  // owned
    Bone* _parentBone = nullptr;      // not retained
    bool _boneTransformDirty = true;
    tessera::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;   // owned
    Bone* _armatureParentBone = nullptr; // not retained
    float _dataVersion = 0.f;
    tessera::Vector<Bone*> _childBones;
};

} // namespace studio
