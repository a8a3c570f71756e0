#pragma once
// A fading ribbon that follows a point. The node stays at the origin: setting its
// position moves only the streak's head. Every frame the points age (a point lives
// `fade` seconds, its alpha falling with its life), dead ones drop out, the head is
// appended once it has moved far enough, and the strip is drawn in one call with the
// texture stretched once along it.

#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Texture2D;

class MotionStreak : public Node, public TextureProtocol {
public:
    // fade in seconds (> 0, else null), minSeg and stroke in points; a minSeg of -1
    // means stroke / 5. The texture comes from the texture cache.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // --- virtual operations of Node ------------------------------------------------
    ~MotionStreak() override;
    void setPosition(const Vec2& position) override;
    const Vec2& getPosition() const override { return _positionR; }
    void setPosition(float x, float y) override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }
    Vec3 getPosition3D() const override { return Vec3(_positionR.x, _positionR.y, getPositionZ()); }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;
    // Opacity comes only from the points' life.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    // --- texture protocol ----------------------------------------------------------
    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // The node's colour, and the colour (not the fading alpha) of the live points.
    void tintWithColor(const Color3B& colors);
    // Drops every point.
    void reset();

    // Fast mode appends only: the vertices of existing points are never recomputed.
    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { _startingPositionInitialized = initialized; }

protected:
    MotionStreak() = default;

    // The two creators: `source` is a path or a texture.
    template <typename Source>
    static MotionStreak* createWith(float fade, float minSeg, float stroke, const Color3B& color,
                                    const Source& source);
    void onDraw(const Mat4& transform, uint32_t flags);
    void freeArrays();

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;  // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;  // the head
    float _stroke = 0;
    float _fadeDelta = 0;  // life lost per second
    float _minSeg = 0;     // squared
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    // Arrays of _maxPoints points (malloc'd): the points oldest first, their life (1 to
    // 0), two strip vertices, two RGBA colours and two texture coordinates each.
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;
    uint8_t* _colorPointer = nullptr;
    Tex2F* _texCoords = nullptr;
    CustomCommand _customCommand;

private:
    MotionStreak(const MotionStreak&) = delete;
    MotionStreak& operator=(const MotionStreak&) = delete;
};

} // namespace tessera
