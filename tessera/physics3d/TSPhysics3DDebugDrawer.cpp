/*
 * Turns the lines Bullet reports into a growable CPU array of coloured vertices and sends them to
 * OpenGL. drawLine appends two vertices at a time, and draw queues a command whose callback
 * reaches drawImplementation when the renderer executes it. The array is uploaded there only if
 * lines were added since the last upload. clear rewinds the count between pictures but keeps the
 * storage. Lines are read when the command executes, so a clear made before that leaves nothing to
 * draw.
 */
#include "tessera/physics3d/TSPhysics3DDebugDrawer.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

namespace {

// The offsets are relative to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so _vbo
// must be bound first. Position starts at byte 0 and colour at byte 12 of each 28-byte vertex.
void physics3DDebugDrawerPointAttributes() {
    using Vertex = Physics3DDebugDrawer::V3F_V4F;
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const GLvoid*>(offsetof(Vertex, vertex)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const GLvoid*>(offsetof(Vertex, color)));
}

} // namespace

Physics3DDebugDrawer::Physics3DDebugDrawer()
    : _vao(0),
      _vbo(0),
      _bufferCapacity(0),
      _bufferCount(0),
      _buffer(nullptr),
      _blendSrc(GL_ONE),
      _blendDst(GL_ZERO),
      _program(nullptr),
      _dirty(true),
      _debugMode(kDefaultDebugMode) {
    if (GLProgramCache* cache = GLProgramCache::getInstance()) {
        _program = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    }
    // Must precede glBufferData below, which sizes the GL buffer from _bufferCapacity. From 0 the
    // capacity grows to 0 + max(0, 512) = 512 vertices, or 14,336 bytes.
    ensureCapacity(kInitialCapacity);
    if (Renderer::supportsVAO()) {
        Renderer::getGLFunctions().genVertexArrays(1, &_vao);
        // Bound before the attribute calls so that the vertex array records them, and
        // drawImplementation need not repeat them.
        GL::bindVAO(_vao);
    }
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_V4F) * _bufferCapacity, _buffer, GL_STREAM_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    physics3DDebugDrawerPointAttributes();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_vao != 0) GL::bindVAO(0);
}

Physics3DDebugDrawer::~Physics3DDebugDrawer() {
    // The array comes from realloc, so it goes back through free, not delete[].
    std::free(_buffer);
    if (_vao != 0 && Renderer::getGLFunctions().deleteVertexArrays != nullptr) {
        GL::bindVAO(0);
        Renderer::getGLFunctions().deleteVertexArrays(1, &_vao);
    }
    if (_vbo != 0) glDeleteBuffers(1, &_vbo);
}

// Makes room for count more vertices, at least doubling: with 512 of 512 used, a request for 2
// gives 512 + max(512, 2) = 1024. On failure the old array and capacity stay valid, so callers
// must check the capacity again.
void Physics3DDebugDrawer::ensureCapacity(int count) {
    if (_bufferCount + count <= _bufferCapacity) return;
    const int grown = _bufferCapacity + std::max(_bufferCapacity, count);
    void* buffer = std::realloc(_buffer, sizeof(V3F_V4F) * static_cast<size_t>(grown));
    if (buffer == nullptr) return;
    _buffer = static_cast<V3F_V4F*>(buffer);
    _bufferCapacity = grown;
}

void Physics3DDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color) {
    ensureCapacity(2);
    // If growth failed, the whole line is dropped: GL_LINES pairs vertices, and half a line would
    // mispair those after it.
    if (_bufferCount + 2 > _bufferCapacity) return;
    const Vec4 colour(color.x(), color.y(), color.z(), 1.0f);
    _buffer[_bufferCount++] = {Vec3(from.x(), from.y(), from.z()), colour};
    _buffer[_bufferCount++] = {Vec3(to.x(), to.y(), to.z()), colour};
    _dirty = true;
}

void Physics3DDebugDrawer::drawContactPoint(const btVector3& PointOnB, const btVector3& normalOnB, btScalar distance,
                                            int /*lifeTime*/, const btVector3& color) {
    drawLine(PointOnB, PointOnB + normalOnB * distance, color);
}

void Physics3DDebugDrawer::reportErrorWarning(const char* /*warningString*/) {}

void Physics3DDebugDrawer::draw3dText(const btVector3& /*location*/, const char* /*textString*/) {}

void Physics3DDebugDrawer::setDebugMode(int debugMode) { _debugMode = debugMode; }

int Physics3DDebugDrawer::getDebugMode() const { return _debugMode; }

// _dirty can stay as it is: with a count of 0 no old vertex is drawn, and the next drawLine sets
// it.
void Physics3DDebugDrawer::clear() { _bufferCount = 0; }

void Physics3DDebugDrawer::draw(Renderer* renderer) {
    if (renderer == nullptr) return;
    _customCommand.init(0.0f, Mat4::IDENTITY, 0);
    // The renderer gets the address of a member command that captures this, so the drawer must
    // outlive the command's execution.
    _customCommand.func = [this]() { drawImplementation(Mat4::IDENTITY, 0); };
    renderer->addCommand(&_customCommand);
}

void Physics3DDebugDrawer::drawImplementation(const Mat4& transform, uint32_t /*flags*/) {
    if (_program != nullptr) {
        _program->use();
        _program->setUniformsForBuiltins(transform);
    }
    glEnable(GL_DEPTH_TEST);
    GL::blendFunc(_blendSrc, _blendDst);
    if (_dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        // Respecifies the whole store at the current capacity, so the GL buffer follows any growth
        // made by ensureCapacity.
        glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_V4F) * _bufferCapacity, _buffer, GL_STREAM_DRAW);
        _dirty = false;
    }
    if (_vao != 0) {
        GL::bindVAO(_vao);
    } else {
        // Without a vertex array object nothing remembers the layout, so the attributes and the
        // buffer are set again for each draw.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        physics3DDebugDrawerPointAttributes();
    }
    glDrawArrays(GL_LINES, 0, _bufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_vao != 0) GL::bindVAO(0);
    if (Renderer* renderer = EngineServices::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_bufferCount);
    }
    glDisable(GL_DEPTH_TEST);
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefaultStateBlock()) block->setDepthTest(false);
}

} // namespace tessera
