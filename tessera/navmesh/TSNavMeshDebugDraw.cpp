/*
 * Records debug shapes as coloured vertices and draws them later through OpenGL. The vertices of
 * all shapes share one array, and each begin/end pair adds a primitive that marks its range in it.
 * draw queues a render command whose callback uploads the array when it has changed and issues one
 * draw call per line or triangle primitive. The recording stays until clear, so the same shapes
 * can be drawn frame after frame without being rebuilt.
 */
#include "tessera/navmesh/TSNavMeshDebugDraw.h"

#include <cstddef>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

NavMeshDebugDraw::NavMeshDebugDraw()
    : _currentPrimitive(nullptr), _program(nullptr), _stateBlock(nullptr), _currentDepthMask(true), _vbo(0),
      _dirtyBuffer(true) {
    if (GLProgramCache* cache = GLProgramCache::getInstance()) {
        _program = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    }
    _stateBlock = RenderState::StateBlock::create();
    if (_stateBlock != nullptr) {
        _stateBlock->retain();
        _stateBlock->setCullFace(true);
        _stateBlock->setCullFaceSide(GL_BACK);
        _stateBlock->setDepthTest(true);
        _stateBlock->setBlend(true);
        _stateBlock->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    _customCmd.setTransparent(true);
    _customCmd.set3D(true);
    // The buffer is made at the first draw: a mesh can load before any GL context exists.
}

NavMeshDebugDraw::~NavMeshDebugDraw() {
    if (_stateBlock != nullptr) _stateBlock->release();
    for (Primitive* primitive : _primitiveList) delete primitive;
    // Covers a shape that was begun but not ended. The buffer below exists only once something was
    // drawn, so glDeleteBuffers is skipped for an object that never drew.
    delete _currentPrimitive;
    if (_vbo != 0) glDeleteBuffers(1, &_vbo);
}

// Red is in the lowest byte and alpha in the highest; the scale is 1/255. 0x80ff0000 gives about
// (0, 0, 1, 0.502), a half-transparent blue.
Vec4 NavMeshDebugDraw::getColor(unsigned int col) {
    const float scale = 0.003921569f;
    return Vec4(static_cast<float>(col & 0xff) * scale, static_cast<float>((col >> 8) & 0xff) * scale,
                static_cast<float>((col >> 16) & 0xff) * scale, static_cast<float>((col >> 24) & 0xff) * scale);
}

void NavMeshDebugDraw::depthMask(bool state) { _currentDepthMask = state; }

void NavMeshDebugDraw::texture(bool /*state*/) {}

void NavMeshDebugDraw::begin(duDebugDrawPrimitives prim, float size) {
    // Shapes do not nest: a begin inside an open shape is ignored and its vertices join the open
    // one.
    if (_currentPrimitive != nullptr) return;
    _currentPrimitive = new Primitive();
    switch (prim) {
    case DU_DRAW_LINES: _currentPrimitive->type = GL_LINES; break;
    case DU_DRAW_TRIS: _currentPrimitive->type = GL_TRIANGLES; break;
    default: _currentPrimitive->type = GL_POINTS; break;
    }
    _currentPrimitive->depthMask = _currentDepthMask;
    _currentPrimitive->start = static_cast<uint32_t>(_vertices.size());
    _currentPrimitive->size = size;
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color) { vertex(pos[0], pos[1], pos[2], color); }

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color) {
    if (_currentPrimitive == nullptr) return;
    _vertices.push_back({Vec3(x, y, z), getColor(color)});
    _dirtyBuffer = true;
}

void NavMeshDebugDraw::vertex(const float* /*pos*/, unsigned int /*color*/, const float* /*uv*/) {}

void NavMeshDebugDraw::vertex(const float /*x*/, const float /*y*/, const float /*z*/, unsigned int /*color*/,
                              const float /*u*/, const float /*v*/) {}

void NavMeshDebugDraw::end() {
    if (_currentPrimitive == nullptr) return;
    // The range is half open: 4 line vertices recorded after 6 earlier ones give start 6, end 10
    // and a count of 4.
    _currentPrimitive->end = static_cast<uint32_t>(_vertices.size());
    _primitiveList.push_back(_currentPrimitive);
    _currentPrimitive = nullptr;
}

// Call it between shapes: an open primitive keeps a start index into the old array. The GL buffer
// may stay stale, since no primitive refers to it and the next vertex marks it dirty.
void NavMeshDebugDraw::clear() {
    _vertices.clear();
    for (Primitive* primitive : _primitiveList) delete primitive;
    _primitiveList.clear();
}

void NavMeshDebugDraw::draw(Renderer* renderer) {
    if (renderer == nullptr) return;
    _customCmd.init(0.0f, Mat4::IDENTITY, 8);
    // The closure captures this, so the object must stay alive until the renderer has run the
    // command.
    _customCmd.func = [this]() { drawImplementation(Mat4::IDENTITY, 0); };
    renderer->addCommand(&_customCmd);
}

void NavMeshDebugDraw::drawImplementation(const Mat4& transform, uint32_t /*flags*/) {
    if (_program != nullptr) {
        _program->use();
        _program->setUniformsForBuiltins(transform);
    }
    if (_vbo == 0) glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // The pointers are offsets into the buffer bound at this moment, so the bind has to come
    // first.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4F),
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4F, position)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(V3F_C4F),
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4F, color)));
    if (_dirtyBuffer) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4F) * _vertices.size()), _vertices.data(),
                     GL_STATIC_DRAW);
        _dirtyBuffer = false;
    }
    Renderer* renderer = EngineServices::getInstance()->getRenderer();
    for (const Primitive* primitive : _primitiveList) {
        if (primitive->type == GL_POINTS) continue;
        if (_stateBlock != nullptr) {
            _stateBlock->setDepthWrite(primitive->depthMask);
            _stateBlock->bind();
        }
        if (primitive->type == GL_LINES) glLineWidth(primitive->size);
        const GLsizei count = static_cast<GLsizei>(primitive->end - primitive->start);
        glDrawArrays(primitive->type, static_cast<GLint>(primitive->start), count);
        if (renderer != nullptr) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(count);
        }
    }
    // With a buffer left bound, later code that passes client-memory pointers would have them read
    // as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace tessera
