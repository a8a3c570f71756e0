#pragma once
#include <string>
#include <vector>

#include "tessera/core/TSMap.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSVec2.h"

// Description records of skeletal armatures: what the file readers build and register with
// the data manager, and what the runtime reads. Angles are radians; frame counts are 1/60 s
// frames at normal speed.
namespace studio {

// The transform and colour of a bone pose or key frame.
class BaseData : public tessera::Ref {
public:
    static BaseData* create();
    BaseData() = default;
    ~BaseData() override = default;

    virtual void copy(const BaseData* node);
    // This record becomes `to` minus `from`. With `limit`, each skew is brought into the shorter
    // direction once; extra turns of `to` are added after that, so they survive the limiting.
    virtual void subtract(const BaseData* from, const BaseData* to, bool limit);
    virtual void setColor(const tessera::Color4B& color);
    virtual tessera::Color4B getColor();

    float x = 0.f;
    float y = 0.f;
    int zOrder = 0;
    float skewX = 0.f; // a pure rotation when it equals minus skewY
    float skewY = 0.f;
    float scaleX = 1.f;
    float scaleY = 1.f;
    float tweenRotate = 0.f; // extra full turns when tweening towards this record
    bool isUseColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

enum DisplayType {
    DISPLAY_SPRITE = 0,
    DISPLAY_ARMATURE = 1,
    DISPLAY_PARTICLE = 2,
    DISPLAY_NONE = 3,
};

// One display a bone can show.
class DisplayData : public tessera::Ref {
public:
    static DisplayData* create();
    // The name with everything from its last "." removed (a/b.png gives a/b).
    static std::string changeDisplayToTexture(const std::string& displayName);

    DisplayData() = default;
    ~DisplayData() override = default;
    virtual void copy(DisplayData* displayData);

    int displayType = DISPLAY_NONE;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = DISPLAY_SPRITE; }
    void copy(DisplayData* displayData) override;

    BaseData skinData; // the image's transform relative to its bone
};

class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = DISPLAY_PARTICLE; }
};

// The bind pose of one bone.
class BoneData : public BaseData {
public:
    static BoneData* create();
    virtual bool init() { return true; }

    void addDisplayData(DisplayData* displayData);
    // Null (and a log line) for an index outside the list: display indexes come from files.
    DisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName; // empty for a top-level bone
    tessera::Vector<DisplayData*> displayDataList;
};

class ArmatureData : public tessera::Ref {
public:
    static ArmatureData* create();
    bool init() { return true; }

    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    tessera::Map<std::string, BoneData*> boneDataDic;
    // 0.3 and above: bone transforms of frames are relative to the bind pose.
    float dataVersion = 0.1f;
};

// One key frame of one bone.
class FrameData : public BaseData {
public:
    static FrameData* create();
    FrameData() = default;
    ~FrameData() override;
    FrameData(const FrameData&) = delete;
    FrameData& operator=(const FrameData&) = delete;

    void copy(const BaseData* baseData) override;

    int frameID = 0;
    int duration = 1;
    int tweenEasing = 0; // easing type number; 10000 holds the pose
    int easingParamNumber = 0;
    float* easingParams = nullptr; // owned; easingParamNumber floats
    bool isTween = true;
    int displayIndex = 0; // -1 hides the bone's display
    tessera::BlendFunc blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string strEvent;
    std::string strMovement;
    std::string strSound;
    std::string strSoundEffect;
};

// The frames of one bone in one movement.
class MovementBoneData : public tessera::Ref {
public:
    static MovementBoneData* create();
    virtual bool init() { return true; }

    void addFrameData(FrameData* frameData);
    // Null (and a log line) for an index outside the list.
    FrameData* getFrameData(int index);

    float delay = 0.f; // start offset as a fraction of the movement
    float scale = 1.f;
    float duration = 0.f; // overwritten with the movement's duration when it starts playing
    std::string name;
    tessera::Vector<FrameData*> frameList;
};

// One named animation clip.
class MovementData : public tessera::Ref {
public:
    static MovementData* create();

    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    int duration = 0; // 0: a single-frame movement
    float scale = 1.f;
    int durationTo = 0;
    int durationTween = 0; // 0 means duration
    bool loop = true;
    int tweenEasing = 0; // applied when a frame's own easing is linear
    tessera::Map<std::string, MovementBoneData*> movBoneDataDic;
};

// Every movement of one armature.
class AnimationData : public tessera::Ref {
public:
    static AnimationData* create();

    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName);
    ssize_t getMovementCount() const { return movementDataDic.size(); }

    std::string name;
    tessera::Map<std::string, MovementData*> movementDataDic;
    // In the order of adding, a replaced name listed again; playWithIndex indexes this.
    std::vector<std::string> movementNames;
};

// A collision contour, in the texture's local space.
class ContourData : public tessera::Ref {
public:
    static ContourData* create();
    virtual bool init() { return true; }
    virtual void addVertex(const tessera::Vec2& vertex);

    std::vector<tessera::Vec2> vertexList;
};

// One image region of a sprite sheet.
class TextureData : public tessera::Ref {
public:
    static TextureData* create();
    virtual bool init() { return true; }

    void addContourData(ContourData* contourData);
    // Null (and a log line) for an index outside the list.
    ContourData* getContourData(int index);

    float height = 0.f;
    float width = 0.f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name; // display name without extension
    tessera::Vector<ContourData*> contourDataList;
};

} // namespace studio
