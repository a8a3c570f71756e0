#pragma once
// A node that owns one skeleton of the skeletal runtime and draws its slots' attachments
// through a polygon batch: one draw call per run of attachments sharing a texture and a
// blend mode. Debug drawing of slots and bones, a bounding box, a time scale, skins and
// setup poses. Playback is SkeletonAnimation's.

#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
class Texture2D;
namespace skeletal {
struct Atlas;
struct Attachment;
struct Skeleton;
struct SkeletonData;
struct Slot;
}
}

namespace spine {

class PolygonBatch;

class SkeletonRenderer : public tessera::Node, public tessera::BlendProtocol {
public:
    // Null (with the runtime's message in the log) when either file cannot be read.
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);

    ~SkeletonRenderer() override;

    virtual void drawSkeleton(const tessera::Mat4& transform, uint32_t transformFlags);
    void setBlendFunc(const tessera::BlendFunc& blendFunc) override;
    const tessera::BlendFunc& getBlendFunc() const override;

    void update(float dt) override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    tessera::Rect getBoundingBox() const override;
    void onEnter() override;
    void onExit() override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // An empty name removes the skin; false when the data has no skin of that name.
    bool setSkin(const std::string& skinName);
    bool setSkin(const char* skinName);

    tessera::skeletal::Skeleton* getSkeleton() const { return _skeleton; }
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

    // The attachment's texture: the renderer object of its atlas region's page.
    static tessera::Texture2D* getTexture(const tessera::skeletal::Attachment* attachment);

protected:
    SkeletonRenderer();
    // Reads the atlas and the skeleton; false (with a log line) when either cannot be read.
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale);
    virtual void initialize();
    // World vertices of a slot's attachment into the scratch buffer, grown when needed;
    // the number of floats, 0 for what is not drawn.
    int computeWorldVertices(const tessera::skeletal::Slot* slot);

    bool _ownsSkeletonData = false;
    tessera::skeletal::Atlas* _atlas = nullptr;
    tessera::CustomCommand _drawCommand;
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    PolygonBatch* _batch = nullptr;
    float* _worldVertices = nullptr;
    int _worldVerticesCapacity = 0;  // floats
    bool _premultipliedAlpha = true;
    tessera::skeletal::Skeleton* _skeleton = nullptr;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
};

} // namespace spine
