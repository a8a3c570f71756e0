#pragma once
// What a camera draws before its pass: nothing, the depth buffer reset to a value, the
// depth buffer and a flat colour, or a sky box from a cube texture.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSSkyboxCube.h"

namespace tessera {

class Camera;
class GLProgramState;
class TextureCube;

class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType {
        NONE = 0,    // draws nothing
        DEPTH = 1,   // resets the depth buffer
        COLOR = 2,   // resets the depth buffer and paints one colour
        SKYBOX = 3,  // paints a cube texture seen from the camera's rotation
    };

    // A brush that leaves the background alone; autoreleased.
    static CameraBackgroundBrush* createNoneBrush();
    // Autoreleased; null when allocation or initialisation fails.
    static CameraBackgroundBrush* createDepthBrush(float depth = 1.0f);
    static CameraBackgroundBrush* createColorBrush(const Color4F& color, float depth);
    // Null when the cube texture cannot be made from the six files.
    static CameraBackgroundBrush* createSkyboxBrush(const std::string& positive_x, const std::string& negative_x,
                                                    const std::string& positive_y, const std::string& negative_y,
                                                    const std::string& positive_z, const std::string& negative_z);

    ~CameraBackgroundBrush() override;

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    // Runs once per camera pass, after the camera's frame buffer and viewport are
    // applied. The base brush does nothing.
    virtual void drawBackground(Camera* camera);
    // Whether the brush can still draw.
    virtual bool isValid() { return true; }
    virtual bool init() { return true; }

protected:
    CameraBackgroundBrush();

    GLProgramState* _glProgramState;  // retained; null for the none brush
};

// Draws one quad over the whole viewport at `depth` (clip-space z) with stencil writes
// off and, unless the colour brush says otherwise, colour writes off too.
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

    float _depth;          // clip-space z the depth buffer is reset to
    GLboolean _clearColor;  // whether the pass writes the colour channels
    V3F_C4B_T2F_Quad _quad;  // the viewport in clip space; its colours are the paint
};

class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {
public:
    static CameraBackgroundColorBrush* create(const Color4F& color, float depth);

    ~CameraBackgroundColorBrush() override;

    BrushType getBrushType() const override { return BrushType::COLOR; }
    bool init() override;

    // Each component x 255, truncated, into all four vertex colours.
    void setColor(const Color4F& color);

protected:
    CameraBackgroundColorBrush();

    Color4F _color;  // kept as given; the vertex colours are what is drawn
};

class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    // Faces in the order +X, -X, +Y, -Y, +Z, -Z; null when the cube cannot be made.
    static CameraBackgroundSkyBoxBrush* create(const std::string& positive_x, const std::string& negative_x,
                                               const std::string& positive_y, const std::string& negative_y,
                                               const std::string& positive_z, const std::string& negative_z);
    // An initialised brush without a texture.
    static CameraBackgroundSkyBoxBrush* create();

    ~CameraBackgroundSkyBoxBrush() override;

    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    bool isValid() override { return _actived; }
    bool init() override;
    virtual void setTextureValid(bool valid) { _textureValid = valid; }

    // Retains `texture`, releasing the one before.
    void setTexture(TextureCube* texture);
    bool isActived() const { return _actived; }
    void setActived(bool actived) { _actived = actived; }

protected:
    CameraBackgroundSkyBoxBrush();
    void initBuffer();

    SkyboxCube _cube;
    TextureCube* _texture;  // retained
    bool _actived;
    bool _textureValid;
};

} // namespace tessera
