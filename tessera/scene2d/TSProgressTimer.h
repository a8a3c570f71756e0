#pragma once
// Shows part of a sprite by a percentage: a radial sweep around a pivot, like a clock
// hand uncovering the image, or a bar growing from a pivot along x, y or both. It
// draws a small fan or strip whose positions and texture coordinates come from the
// sprite's quad, with the sprite's texture, blend function and colour.

#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type {
        RADIAL = 0,  // clockwise sweep (counter-clockwise when reversed)
        BAR = 1,     // grows from the midpoint by the bar change rate
    };

    static ProgressTimer* create(Sprite* sp);

    // --- virtual operations of Node ------------------------------------------------
    ~ProgressTimer() override;
    void setAnchorPoint(const Vec2& anchorPoint) override { Node::setAnchorPoint(anchorPoint); }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Colour and opacity are the sprite's.
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void updateColor() override;

    bool initWithSprite(Sprite* sp);

    Type getType() const { return _type; }
    // A new type drops the vertices; they are rebuilt at the next percentage change.
    void setType(Type type);
    // 0 to 100.
    float getPercentage() const { return _percentage; }
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return _reverseDirection; }
    // A new direction drops the vertices, like a new type.
    void setReverseDirection(bool reverse);
    void setReverseProgress(bool reverse) { setReverseDirection(reverse); }
    // The pivot, in the unit square of the sprite; each component clamped to [0, 1].
    void setMidpoint(const Vec2& point);
    Vec2 getMidpoint() const { return _midpoint; }
    // How much each axis of a bar grows with the percentage: (1, 0) grows along x only.
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
    Vec2 getBarChangeRate() const { return _barChangeRate; }

protected:
    ProgressTimer() = default;

    // Positions and texture coordinates inside the sprite, at fractions of it.
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
    void updateProgress();
    void updateRadial();
    void updateBar();
    void freeVertexData();
    bool allocateVertexData(int count);
    void onDraw(const Mat4& transform, uint32_t flags);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0;
    Sprite* _sprite = nullptr;  // retained
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;  // malloc'd
    CustomCommand _customCommand;
    bool _reverseDirection = false;

private:
    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;
};

} // namespace tessera
