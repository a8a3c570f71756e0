#pragma once
// A fading ribbon behind a moving point in 3D. The node stays at its parent's origin:
// setting its position moves only the head of the trail. Point data lives in arrays sized
// once from the fade time (60 points a second, plus 2) and drawn as client-side arrays.

#include <memory>
#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Texture2D;

class MotionStreak3D : public Node, public TextureProtocol {
public:
    // Null when fade is not a positive finite number of seconds (no capacity follows from
    // it). A minimum segment of -1 means stroke / 5.
    static MotionStreak3D* create(float fade, float minSeg, float stroke, const Color3B& color,
                                  const std::string& path);
    static MotionStreak3D* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    void tintWithColor(const Color3B& colors);
    void reset();

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }
    const Vec3& getSweepAxis() const { return _sweepAxis; }
    void setSweepAxis(const Vec3& sweepAxis) { _sweepAxis = sweepAxis; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool value) { _startingPositionInitialized = value; }

    // Each moves the head only, and starts the trail.
    void setPosition(const Vec2& position) override;
    const Vec2& getPosition() const override { return _positionR2D; }
    void setPosition(float x, float y) override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }
    void setPosition3D(const Vec3& position) override;
    Vec3 getPosition3D() const override { return Vec3(_positionR.x, _positionR.y, getPositionZ()); }
    void setRotation3D(const Vec3&) override {}
    void setRotationQuat(const Quaternion&) override {}

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    // Fading comes from the points' states alone.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    unsigned int getCapacity() const { return _maxPoints; }
    unsigned int getPointCount() const { return _nuPoints; }
    // Ribbon vertex v (0 to 2 x count - 1): position, colour, texture coordinate. Past the
    // capacity, or before init made the arrays: zero (null for the colour).
    const Vec3& getVertex(unsigned int v) const;
    const GLubyte* getVertexColor(unsigned int v) const;
    const Vec2& getTexCoord(unsigned int v) const;
    float getPointState(unsigned int i) const;

protected:
    MotionStreak3D();
    ~MotionStreak3D() override;
    void onDraw(const Mat4& transform, uint32_t flags);

    bool _startingPositionInitialized;
    Texture2D* _texture;  // retained
    BlendFunc _blendFunc;
    Vec3 _positionR;
    Vec2 _positionR2D;
    Vec3 _sweepAxis;
    float _stroke;
    float _fadeDelta;
    float _minSeg;  // squared
    unsigned int _maxPoints;
    unsigned int _nuPoints;
    unsigned int _previousNuPoints;
    std::unique_ptr<Vec3[]> _pointVertexes;
    std::unique_ptr<float[]> _pointState;
    std::unique_ptr<Vec3[]> _vertices;
    std::unique_ptr<GLubyte[]> _colorPointer;
    std::unique_ptr<Vec2[]> _texCoords;
    CustomCommand _customCommand;
};

} // namespace tessera
