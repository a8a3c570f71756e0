/*
 * Turns a percentage into a small triangle mesh cut from a sprite's quad and draws it with the
 * sprite's texture. A changed percentage goes through updateProgress, which builds a radial fan or
 * a bar strip in the sprite's unit square and converts its points to positions and texture
 * coordinates. The vertex buffer and its count are the shared state: a null buffer means there is
 * no shape, and draw then queues nothing. Changing the type or direction leaves it null until the
 * next percentage change. Drawing is deferred: draw queues a command, and onDraw issues the GL
 * calls when the renderer runs it.
 */
#include "tessera/scene2d/TSProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {

namespace {

// The four corners of the unit square clockwise from the top right, two bits each
// (x then y) of 0x4B; reversed, the same bits read from the other end.
constexpr unsigned kProgressTextureCoords = 0x4B;

// Forward, corners 0 to 3 are (1,1), (1,0), (0,0), (0,1); reversed they are (0,1), (0,0), (1,0),
// (1,1). For index 1 forward, x is bit 3 and y is bit 2 of 01001011, which gives (1,0).
Vec2 progressBoundaryCorner(int index, bool reverse) {
    if (index >= 4) return Vec2::ZERO;
    const unsigned c = kProgressTextureCoords;
    if (reverse) {
        return Vec2(float((c >> (7 - (index << 1))) & 1), float((c >> (7 - ((index << 1) + 1))) & 1));
    }
    return Vec2(float((c >> ((index << 1) + 1)) & 1), float((c >> (index << 1)) & 1));
}

void keepProgressSpanInside(float* min, float* max) {
    if (*min < 0.f) {
        *max += -*min;
        *min = 0.f;
    }
    if (*max > 1.f) {
        *min -= *max - 1.f;
        *max = 1.f;
    }
}

Vec2 progressLerp(const Vec2& a, const Vec2& b, float alpha) { return a * (1.0f - alpha) + b * alpha; }

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sp) {
    ProgressTimer* timer = new (std::nothrow) ProgressTimer();
    if (timer != nullptr && timer->initWithSprite(sp)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

ProgressTimer::~ProgressTimer() {
    freeVertexData();
    TS_SAFE_RELEASE(_sprite);
}

// A new timer gets no vertices here: setPercentage(0) equals the stored 0 and returns, and
// setSprite rebuilds only a shape that exists. The first shape comes with the first percentage
// change.
bool ProgressTimer::initWithSprite(Sprite* sp) {
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1, 1));
    setSprite(sp);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

void ProgressTimer::freeVertexData() {
    std::free(_vertexData);
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

// Overwrites the pointer, so the old buffer must be freed first. On failure the buffer is null and
// the count 0, and the next update tries again.
bool ProgressTimer::allocateVertexData(int count) {
    _vertexData = static_cast<V2F_C4B_T2F*>(std::calloc(size_t(count), sizeof(V2F_C4B_T2F)));
    _vertexDataCount = _vertexData != nullptr ? count : 0;
    return _vertexData != nullptr;
}

// --- settings ----------------------------------------------------------------------------------

void ProgressTimer::setPercentage(float percentage) {
    if (_percentage == percentage) return;
    _percentage = std::max(0.0f, std::min(percentage, 100.0f));
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (_sprite == sprite) return;
    // Retained before the old sprite is released, in case the old one holds the last other
    // reference to the new one.
    TS_SAFE_RETAIN(sprite);
    TS_SAFE_RELEASE(_sprite);
    _sprite = sprite;
    setContentSize(_sprite != nullptr ? _sprite->getContentSize() : Size::ZERO);
    // A built shape belongs to the old sprite.
    if (_vertexData != nullptr) {
        freeVertexData();
        updateProgress();
    }
}

void ProgressTimer::setType(Type type) {
    if (type == _type) return;
    // A fan has 3 to 7 vertices and a bar 4 or 8. updateBar reuses whatever buffer it finds, so
    // its four writes would run past a fan's buffer of 3.
    freeVertexData();
    _type = type;
}

void ProgressTimer::setReverseDirection(bool reverse) {
    if (_reverseDirection == reverse) return;
    _reverseDirection = reverse;
    // A reversed bar needs 8 vertices instead of 4, and a fan whose count stayed the same would
    // keep the corners of the other direction.
    freeVertexData();
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    _midpoint = Vec2(std::max(0.0f, std::min(point.x, 1.0f)), std::max(0.0f, std::min(point.y, 1.0f)));
}

// --- colour ------------------------------------------------------------------------------------

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite == nullptr) return;
    _sprite->setColor(color);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const { return _sprite != nullptr ? _sprite->getColor() : Node::getColor(); }

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite == nullptr) return;
    _sprite->setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const { return _sprite != nullptr ? _sprite->getOpacity() : Node::getOpacity(); }

void ProgressTimer::updateColor() {
    if (_sprite == nullptr || _vertexData == nullptr) return;
    const Color4B color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i) _vertexData[i].colors = color;
}

// --- shape -------------------------------------------------------------------------------------

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
    if (_sprite == nullptr) return Tex2F(0, 0);
    const V3F_C4B_T2F_Quad quad = _sprite->getQuad();
    // These are the two ends of the quad, not ordered values, so a v that falls from bottom to top
    // works too. With u from 0.2 to 0.6, an alpha of 0.25 gives 0.2 * 0.75 + 0.6 * 0.25 = 0.3.
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A frame stored rotated in its texture runs the other way.
    if (_sprite->isTextureRectRotated()) std::swap(alpha.x, alpha.y);
    return Tex2F(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const {
    if (_sprite == nullptr) return Vec2::ZERO;
    const V3F_C4B_T2F_Quad quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

void ProgressTimer::updateProgress() {
    switch (_type) {
    case Type::RADIAL: updateRadial(); break;
    case Type::BAR: updateBar(); break;
    }
}

void ProgressTimer::updateRadial() {
    if (_sprite == nullptr) return;
    const float alpha = _percentage / 100.f;
    // The forward sweep turns by the remainder: 25% gives three quarters of a counter-clockwise
    // turn, which ends at 3 o'clock.
    const float angle = 6.2831855f * (_reverseDirection ? alpha : 1.0f - alpha);

    // The sweep starts at 12 o'clock above the midpoint.
    const Vec2 topMid(_midpoint.x, 1.f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // At 0% and 100% the sweep points straight up, where the edge search could not tell them
    // apart. 0% yields three vertices, two of them equal, so the fan has no area; 100% passes all
    // four corners and yields seven.
    if (alpha == 0.f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        hit = topMid;
        index = 4;
    } else {
        // The edge the sweep crosses first; the top edge is split at 12 o'clock.
        float minT = FLT_MAX;
        // Edge i joins corner i to the corner before it. Forward, edge 0 is the part of the top
        // edge right of 12 o'clock, then come right, bottom and left, and edge 4 is the rest of
        // the top. The index found is therefore the number of corners the sweep has passed.
        for (int i = 0; i <= 4; ++i) {
            Vec2 edgeA = progressBoundaryCorner(i % 4, _reverseDirection);
            Vec2 edgeB = progressBoundaryCorner((i + 3) % 4, _reverseDirection);
            if (i == 0) {
                edgeB = progressLerp(edgeA, edgeB, 1 - _midpoint.x);
            } else if (i == 4) {
                edgeA = progressLerp(edgeA, edgeB, 1 - _midpoint.x);
            }
            float s = 0;
            float t = 0;
            if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) continue;
            // Both top parts lie on one line, so s, the position along the edge, decides which one
            // is hit. The other edges need no such test: the smallest t that is not negative is
            // where the ray from the midpoint leaves the square.
            if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f)) continue;
            if (t >= 0.f && t < minT) {
                minT = t;
                index = i;
            }
        }
        // A midpoint on 12 o'clock itself gives no sweep to follow.
        hit = minT < FLT_MAX ? _midpoint + (percentagePt - _midpoint) * minT : topMid;
    }

    // Midpoint, 12 o'clock, the corners passed and the hit. At 25% with a centred midpoint the ray
    // meets the right edge, index 1, so the fan is (0.5,0.5), (0.5,1), (1,1), (1,0.5): 4 vertices.
    const int count = index + 3;
    const bool sameIndexCount = _vertexDataCount == count;
    if (!sameIndexCount) freeVertexData();
    if (_vertexData == nullptr && !allocateVertexData(count)) return;
    updateColor();

    // While the sweep stays on one edge, just the last vertex moves. A freed buffer has count 0,
    // which no fan has, so a new buffer is filled in full.
    if (!sameIndexCount) {
        _vertexData[0].texCoords = textureCoordFromAlphaPoint(_midpoint);
        _vertexData[0].vertices = vertexFromAlphaPoint(_midpoint);
        _vertexData[1].texCoords = textureCoordFromAlphaPoint(topMid);
        _vertexData[1].vertices = vertexFromAlphaPoint(topMid);
        for (int i = 0; i < index; ++i) {
            const Vec2 corner = progressBoundaryCorner(i, _reverseDirection);
            _vertexData[i + 2].texCoords = textureCoordFromAlphaPoint(corner);
            _vertexData[i + 2].vertices = vertexFromAlphaPoint(corner);
        }
    }
    _vertexData[_vertexDataCount - 1].texCoords = textureCoordFromAlphaPoint(hit);
    _vertexData[_vertexDataCount - 1].vertices = vertexFromAlphaPoint(hit);
}

void ProgressTimer::updateBar() {
    if (_sprite == nullptr) return;
    const float alpha = _percentage / 100.0f;
    // Half the size of the visible span on each axis. At 40% with rate (1, 0), x is 0.2 and y is
    // 0.5, so the bar has full height; around a midpoint x of 0 the span -0.2 to 0.2 is then
    // shifted to 0 to 0.4, a bar growing from the left.
    const Vec2 offset((1.0f - _barChangeRate.x + alpha * _barChangeRate.x) * 0.5f,
                      (1.0f - _barChangeRate.y + alpha * _barChangeRate.y) * 0.5f);
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    // Kept inside the sprite, by moving the other end.
    keepProgressSpanInside(&min.x, &max.x);
    keepProgressSpanInside(&min.y, &max.y);

    const Vec2 inner[4] = {Vec2(min.x, max.y), Vec2(min.x, min.y), Vec2(max.x, max.y), Vec2(max.x, min.y)};
    int first = 0;
    if (!_reverseDirection) {
        if (_vertexData == nullptr && !allocateVertexData(4)) return;
    } else {
        if (_vertexData == nullptr) {
            if (!allocateVertexData(8)) return;
            // The outer edges of the two strips that cover what lies outside [min, max].
            const Vec2 outer[4] = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 1), Vec2(1, 0)};
            // Slots 0 to 3 form the left strip and 4 to 7 the right one. The outer edges do not
            // depend on the percentage and are written once per buffer; the inner edges go to
            // slots 2 to 5 at each update.
            const int slots[4] = {0, 1, 6, 7};
            for (int i = 0; i < 4; ++i) {
                _vertexData[slots[i]].texCoords = textureCoordFromAlphaPoint(outer[i]);
                _vertexData[slots[i]].vertices = vertexFromAlphaPoint(outer[i]);
            }
        }
        first = 2;
    }
    for (int i = 0; i < 4; ++i) {
        _vertexData[first + i].texCoords = textureCoordFromAlphaPoint(inner[i]);
        _vertexData[first + i].vertices = vertexFromAlphaPoint(inner[i]);
    }
    updateColor();
}

// --- drawing -----------------------------------------------------------------------------------

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_vertexData == nullptr || _sprite == nullptr) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // Runs after this call has returned. The vertices may be freed in between, so onDraw tests
    // them again.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (program == nullptr || _vertexData == nullptr || _sprite == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    Texture2D* texture = _sprite->getTexture();
    GL::bindTexture2D(texture != nullptr ? texture->getName() : 0);

    if (Renderer::supportsVAO()) GL::bindVAO(0);
    // With no buffer object bound, GL reads the pointers below as addresses in client memory; with
    // one bound they would count as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(_vertexData);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, vertices));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, texCoords));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V2F_C4B_T2F, colors));

    Renderer* renderer = _director->getRenderer();
    if (_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        renderer->addDrawnBatches(1);
    } else if (_type == Type::BAR) {
        if (!_reverseDirection) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
            renderer->addDrawnBatches(1);
        } else {
            // Two draws of 4 vertices each, since one strip of 8 would also fill the span between
            // them, which is the part to hide.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
            renderer->addDrawnBatches(2);
        }
    } else {
        return;
    }
    renderer->addDrawnVertices(_vertexDataCount);
}

} // namespace tessera
