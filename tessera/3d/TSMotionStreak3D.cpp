/*
 * Grows, ages and draws a ribbon that follows the head position. The position setters store the
 * head and set the start flag; the scheduled update then ages the stored points, adds one if the
 * head has moved far enough, and refreshes the texture coordinates when the count changes. draw
 * queues a custom command, and onDraw hands the arrays to GL. Point i owns ribbon vertices 2i and
 * 2i + 1, and _nuPoints says how many points are live. initWithFade must succeed first, since it
 * sizes the arrays and schedules update.
 */
#include "tessera/3d/TSMotionStreak3D.h"

#include <cmath>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSStreakPoints.h"

namespace tessera {

namespace {

// The largest fade accepted: its capacity (fade x 60 + 2 points) still fits 32 bits.
constexpr float kMotionStreak3DMaxFade = 1.0e6f;

bool motionStreak3DFadeUsable(float fade) {
    // NaN fails both comparisons and infinity the second, so both are refused before the fade is
    // divided by or cast to an integer.
    if (fade > 0.0f && fade <= kMotionStreak3DMaxFade) return true;
    log("3d: motion streak: fade %g s gives no capacity; refused", static_cast<double>(fade));
    return false;
}

float motionStreak3DDistanceSquared(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

template <typename Texture>
MotionStreak3D* motionStreak3DMake(MotionStreak3D* streak, float fade, float minSeg, float stroke,
                                   const Color3B& color, Texture texture) {
    if (streak == nullptr) return nullptr;
    if (!streak->initWithFade(fade, minSeg, stroke, color, texture)) {
        streak->release();
        return nullptr;
    }
    streak->autorelease();
    return streak;
}

} // namespace

MotionStreak3D::MotionStreak3D()
    : _startingPositionInitialized(false),
      _texture(nullptr),
      _blendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED),
      _sweepAxis(0.0f, 1.0f, 0.0f),
      _stroke(0.0f),
      _fadeDelta(0.0f),
      _minSeg(0.0f),
      _maxPoints(0),
      _nuPoints(0),
      _previousNuPoints(0) {}

MotionStreak3D::~MotionStreak3D() { TS_SAFE_RELEASE(_texture); }

// The arrays hold 2 x capacity ribbon vertices and capacity point states; a streak that init
// has not sized (made by new) has none.
const Vec3& MotionStreak3D::getVertex(unsigned int v) const {
    static const Vec3 none = Vec3::ZERO;
    // Two vertices belong to a point, so v / 2 is the point index: with capacity 62, vertex 123 is
    // the last and 124 gets zero. The bound is the capacity, so only vertices below twice the
    // point count belong to the live trail.
    return _vertices && v / 2 < _maxPoints ? _vertices[v] : none;
}

const GLubyte* MotionStreak3D::getVertexColor(unsigned int v) const {
    return _colorPointer && v / 2 < _maxPoints ? &_colorPointer[size_t(v) * 4] : nullptr;
}

const Vec2& MotionStreak3D::getTexCoord(unsigned int v) const {
    static const Vec2 none = Vec2::ZERO;
    return _texCoords && v / 2 < _maxPoints ? _texCoords[v] : none;
}

float MotionStreak3D::getPointState(unsigned int i) const { return _pointState && i < _maxPoints ? _pointState[i] : 0.0f; }

MotionStreak3D* MotionStreak3D::create(float fade, float minSeg, float stroke, const Color3B& color,
                                       const std::string& path) {
    return motionStreak3DMake(new (std::nothrow) MotionStreak3D(), fade, minSeg, stroke, color, path);
}

MotionStreak3D* MotionStreak3D::create(float fade, float minSeg, float stroke, const Color3B& color,
                                       Texture2D* texture) {
    return motionStreak3DMake(new (std::nothrow) MotionStreak3D(), fade, minSeg, stroke, color, texture);
}

bool MotionStreak3D::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                  const std::string& path) {
    // Checked before the load so that a refused fade does not load a texture.
    if (!motionStreak3DFadeUsable(fade)) return false;
    Texture2D* texture = _director->getTextureCache()->addImage(path);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak3D::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture) {
    if (!motionStreak3DFadeUsable(fade)) return false;
    // The qualified call moves the node itself; this class's setPosition would move the head and
    // start the trail.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec3::ZERO;
    _positionR2D = Vec2::ZERO;

    // Stored squared so that update can compare without a square root: stroke 10 with -1 gives 2,
    // stored as 4.
    if (minSeg == -1.0f) minSeg = stroke / 5.0f;
    _minSeg = minSeg * minSeg;
    _stroke = stroke;
    _fadeDelta = 1.0f / fade;
    _maxPoints = static_cast<unsigned int>(fade * 60.0f) + 2;
    _nuPoints = 0;
    _previousNuPoints = 0;
    _pointState.reset(new (std::nothrow) float[_maxPoints]);
    _pointVertexes.reset(new (std::nothrow) Vec3[_maxPoints]);
    _vertices.reset(new (std::nothrow) Vec3[_maxPoints * 2]);
    _texCoords.reset(new (std::nothrow) Vec2[_maxPoints * 2]);
    _colorPointer.reset(new (std::nothrow) GLubyte[_maxPoints * 2 * 4]);
    if (!_pointState || !_pointVertexes || !_vertices || !_texCoords || !_colorPointer) return false;

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// Puts the head at z 0, while the overload with two floats keeps the z it had.
void MotionStreak3D::setPosition(const Vec2& position) {
    _startingPositionInitialized = true;
    _positionR = Vec3(position.x, position.y, 0.0f);
    _positionR2D = position;
}

void MotionStreak3D::setPosition(float x, float y) {
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR.y = y;
    _positionR2D = Vec2(x, y);
}

void MotionStreak3D::getPosition(float* x, float* y) const {
    *x = _positionR.x;
    *y = _positionR.y;
}

void MotionStreak3D::setPositionX(float x) {
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR2D.x = x;
}

void MotionStreak3D::setPositionY(float y) {
    _startingPositionInitialized = true;
    _positionR.y = y;
    _positionR2D.y = y;
}

void MotionStreak3D::setPosition3D(const Vec3& position) {
    _startingPositionInitialized = true;
    _positionR = position;
    _positionR2D = Vec2(position.x, position.y);
}

// setColor serves the points added later, since update passes _displayedColor for each new one;
// the tint call covers the points already there.
void MotionStreak3D::tintWithColor(const Color3B& colors) {
    setColor(colors);
    streak::tint(_colorPointer.get(), _nuPoints, colors);
}

void MotionStreak3D::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
}

// Only the count is cleared: the head and the start flag stay, so the next update begins a new
// trail where the head is.
void MotionStreak3D::reset() { _nuPoints = 0; }

void MotionStreak3D::update(float delta) {
    if (!_startingPositionInitialized) return;
    // Turns seconds into a share of the fade: 0.1 s of a 2 s fade is 0.05, on the scale where a
    // new point starts at 1.
    delta *= _fadeDelta;

    // Ageing comes first, as the new point goes at the count it returns.
    _nuPoints = streak::agePoints(delta, _nuPoints, _pointState.get(), _pointVertexes.get(), _vertices.get(),
                                  _colorPointer.get());

    bool appendNewPoint = _nuPoints < _maxPoints;
    if (appendNewPoint && _nuPoints > 0) {
        // The head must be clear of the newest point and, at twice the squared distance, of the
        // one before. With a segment of 2 (stored as 4) that means at least 2 units and about 2.83
        // units. With a segment of 0 neither test can hold, so every update with room adds a
        // point.
        const bool a1 = motionStreak3DDistanceSquared(_pointVertexes[_nuPoints - 1], _positionR) < _minSeg;
        const bool a2 = _nuPoints != 1 && motionStreak3DDistanceSquared(_pointVertexes[_nuPoints - 2], _positionR) < _minSeg * 2.0f;
        if (a1 || a2) appendNewPoint = false;
    }
    if (appendNewPoint) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        streak::setNewPointColor(_colorPointer.get(), _nuPoints, _displayedColor);
        // The axis is not normalised, so its length scales the width: (0, 1, 0) with stroke 10
        // puts the edges 5 above and below the head. Later changes of axis or stroke apply only to
        // new points.
        const Vec3 half = _sweepAxis * (_stroke * 0.5f);
        _vertices[_nuPoints * 2] = _positionR + half;
        _vertices[_nuPoints * 2 + 1] = _positionR - half;
        ++_nuPoints;
    }

    // The coordinates are computed from the count alone, so an unchanged count needs no new ones.
    if (_nuPoints != 0 && _previousNuPoints != _nuPoints) {
        streak::stretchTexture(_texCoords.get(), _nuPoints);
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_nuPoints <= 1) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs later and reads this object's members, so the streak must outlive it;
    // transform and flags are copied.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void MotionStreak3D::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (program == nullptr || _texture == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GL::bindTexture2D(_texture->getName());

    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    if (RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultStateBlock()) {
        defaults->setCullFace(false);
        defaults->setDepthTest(true);
    }

    // Client-side arrays: no buffer may be bound.
    if (Renderer::supportsVAO()) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With a buffer bound, GL would take these addresses as offsets into it. Stride 0 means
    // tightly packed elements; colour bytes are normalised, so 255 reads as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices.get());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords.get());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer.get());
    // Three points give 6 vertices and 4 triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(_nuPoints * 2));

    Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_nuPoints * 2);
}

} // namespace tessera
