/*
 * Builds and draws a ribbon that trails a moving point. The position setters only record the head
 * in _positionR; update then ages the stored points, may append the head, and refreshes the strip
 * vertices and texture coordinates. draw queues a command whose callback, onDraw, later hands
 * those same arrays to OpenGL, so the arrays and _nuPoints are the state that links update with
 * drawing. initWithFade has to succeed before any of this, since it allocates the arrays that
 * update writes into, and no point is added until a position has been set.
 */
#include "tessera/scene2d/TSMotionStreak.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSStreakPoints.h"
#include "tessera/scene2d/TSVertex.h"

namespace tessera {

namespace {

// Squared length, which spares a square root; callers compare it with _minSeg, itself stored
// squared.
float streakDistanceSq(const Vec2& a, const Vec2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

// The type of source picks the initWithFade overload. A streak whose init fails is deleted and
// null is returned.
template <typename Source>
MotionStreak* MotionStreak::createWith(float fade, float minSeg, float stroke, const Color3B& color,
                                       const Source& source) {
    MotionStreak* streak = new (std::nothrow) MotionStreak();
    if (streak != nullptr && streak->initWithFade(fade, minSeg, stroke, color, source)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
    return createWith(fade, minSeg, stroke, color, path);
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   Texture2D* texture) {
    return createWith(fade, minSeg, stroke, color, texture);
}

MotionStreak::~MotionStreak() {
    TS_SAFE_RELEASE(_texture);
    freeArrays();
}

// Clearing the pointers lets this run again, as happens when initWithFade is called twice or when
// the destructor follows a failed allocation.
void MotionStreak::freeArrays() {
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
    _pointState = nullptr;
    _pointVertexes = nullptr;
    _vertices = nullptr;
    _colorPointer = nullptr;
    _texCoords = nullptr;
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path) {
    Texture2D* texture = _director->getTextureCache()->addImage(path);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

// The checks are negated comparisons, so a NaN fade fails too. The upper bound keeps the point
// count within a 32-bit unsigned int.
bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture) {
    // The point arrays are sized from the fade, and the life lost per second is its inverse.
    if (!(fade > 0) || !(fade * 60.0f < 4.0e9f)) {
        log("MotionStreak: invalid fade %g", double(fade));
        return false;
    }
    // The qualified call places the node itself; the override in this class would only move the
    // head.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    // With stroke 10 and minSeg -1 the spacing is 2, stored as 4.
    _minSeg *= _minSeg;
    _stroke = stroke;
    _fadeDelta = 1.0f / fade;

    // A fade of 0.5 seconds gives 30 + 2 = 32 points. update stops appending while the arrays are
    // full.
    _maxPoints = static_cast<unsigned int>(fade * 60.0f) + 2;
    _nuPoints = 0;
    _previousNuPoints = 0;
    freeArrays();
    _pointState = static_cast<float*>(std::malloc(sizeof(float) * _maxPoints));
    _pointVertexes = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints));
    _vertices = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints * 2));
    _texCoords = static_cast<Tex2F*>(std::malloc(sizeof(Tex2F) * _maxPoints * 2));
    // Eight bytes per point: RGBA for each of its two strip vertices.
    _colorPointer = static_cast<uint8_t*>(std::malloc(sizeof(uint8_t) * _maxPoints * 8));
    if (_pointState == nullptr || _pointVertexes == nullptr || _vertices == nullptr || _texCoords == nullptr ||
        _colorPointer == nullptr) {
        log("MotionStreak: not enough memory for %u points", _maxPoints);
        freeArrays();
        return false;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// --- the head ---------------------------------------------------------------------------------

void MotionStreak::setPosition(const Vec2& position) {
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y) {
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR.y = y;
}

void MotionStreak::getPosition(float* x, float* y) const {
    *x = _positionR.x;
    *y = _positionR.y;
}

void MotionStreak::setPositionX(float x) {
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y) {
    _startingPositionInitialized = true;
    _positionR.y = y;
}

// --- colour and texture ------------------------------------------------------------------------

void MotionStreak::tintWithColor(const Color3B& colors) {
    setColor(colors);
    streak::tint(_colorPointer, _nuPoints, colors);
}

void MotionStreak::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
}

void MotionStreak::reset() { _nuPoints = 0; }

// --- the frame --------------------------------------------------------------------------------

void MotionStreak::update(float delta) {
    // Without this a streak would start at the origin and draw a stray band to its first real
    // position.
    if (!_startingPositionInitialized) return;

    // From here delta is a share of a life: with fade 0.5, a step of 0.1 seconds takes 0.2.
    delta *= _fadeDelta;

    // The count may shrink here, so the append test below must use the new value.
    _nuPoints = streak::agePoints(delta, _nuPoints, _pointState, _pointVertexes, _vertices, _colorPointer);

    // The head joins when it is far enough from the last point (and from the one before).
    bool append = _nuPoints < _maxPoints;
    if (append && _nuPoints > 0) {
        const bool nearLast = streakDistanceSq(_pointVertexes[_nuPoints - 1], _positionR) < _minSeg;
        // Twice the squared limit is about 1.41 times the distance; with _minSeg 4 the two limits
        // are 2 and about 2.83 points.
        const bool nearSecondLast =
            _nuPoints > 1 && streakDistanceSq(_pointVertexes[_nuPoints - 2], _positionR) < _minSeg * 2.0f;
        append = !nearLast && !nearSecondLast;
    }
    if (append) {
        const unsigned int n = _nuPoints;
        _pointVertexes[n] = _positionR;
        _pointState[n] = 1.0f;
        streak::setNewPointColor(_colorPointer, n, _displayedColor);
        if (_fastMode) {
            // A lone point has no direction, so its vertices wait until the second arrives and
            // both are computed together. Later points add only their own pair.
            if (n >= 2) {
                vertexLineToPolygon(_pointVertexes, _stroke, _vertices, n, 1);
            } else if (n == 1) {
                vertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, 2);
            }
        }
        ++_nuPoints;
    }

    if (!_fastMode) vertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, _nuPoints);

    // Texture coordinates depend only on the number of points, so an unchanged count keeps the old
    // ones.
    if (_nuPoints != 0 && _previousNuPoints != _nuPoints) {
        streak::stretchTexture(_texCoords, _nuPoints);
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_nuPoints <= 1) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The callback runs when the renderer reaches the command and reads the member arrays then, so
    // the node must still exist. The transform is captured by value.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    // Client-side arrays: no buffer may be bound.
    if (Renderer::supportsVAO()) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer);
    // Two vertices per point: five points give ten vertices and eight triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(_nuPoints * 2));

    Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_nuPoints * 2);
}

} // namespace tessera
