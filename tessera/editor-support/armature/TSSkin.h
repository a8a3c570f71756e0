#pragma once
#include <string>

#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/scene2d/TSSprite.h"

namespace studio {

class Armature;
class Bone;

// The image display of a bone: a sprite whose quad lives in the armature's space, placed by the
// bone's world transform and drawn by the armature.
class Skin : public tessera::Sprite {
public:
    static Skin* create();
    static Skin* create(const std::string& fileName);
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);

    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& fileName) override;
    using tessera::Sprite::initWithFile;

    void updateArmatureTransform();
    void updateTransform() override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    tessera::Mat4 getNodeToWorldTransform() const override;
    tessera::Mat4 getNodeToWorldTransformAR() const;

    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }
    // The quad as drawn, in armature space.
    const tessera::V3F_C4B_T2F_Quad& getSkinQuad() const { return _quad; }

protected:
    // The armature that draws it: its bone's, looked up at each call.
    const Armature* armature() const;

    BaseData _skinData;
    Bone* _bone = nullptr; // not retained: a bone forgets the skins of its list it lets go of
    tessera::Mat4 _skinTransform;
    std::string _displayName;
    tessera::QuadCommand _quadCommand;
};

} // namespace studio
