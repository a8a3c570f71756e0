#pragma once
// What a camera draws before its pass: nothing, or the depth buffer reset to a value.
// Colour and skybox brushes join this family later.

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"

namespace tessera {

class Camera;
class GLProgramState;

class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType {
        NONE = 0,   // draws nothing
        DEPTH = 1,  // resets the depth buffer
    };

    // A brush that leaves the background alone; autoreleased.
    static CameraBackgroundBrush* createNoneBrush();
    // Autoreleased; null when allocation or initialisation fails.
    static CameraBackgroundBrush* createDepthBrush(float depth);

    ~CameraBackgroundBrush() override;

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    // Runs once per camera pass, after the camera's frame buffer and viewport are
    // applied. The base brush does nothing.
    virtual void drawBackground(Camera* camera);
    // Whether the brush can still draw (e.g. its GL resources survived).
    virtual bool isValid() { return true; }

    virtual bool init() { return true; }

protected:
    CameraBackgroundBrush();
};

// Draws one quad over the whole viewport at `depth` (clip-space z) with colour and
// stencil writes off, so that only the depth buffer changes.
class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    static CameraBackgroundDepthBrush* create(float depth);

    ~CameraBackgroundDepthBrush() override;

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    bool init() override;

    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }

protected:
    CameraBackgroundDepthBrush();
    // The program is taken at the first draw, so that cameras can be made before a GL
    // context exists.
    bool ensureProgramState();

    float _depth;  // clip-space z the depth buffer is reset to
    GLProgramState* _glProgramState;  // retained; made at the first draw
    V3F_C4B_T2F_Quad _quad;           // the viewport in clip space
};

} // namespace tessera
