/*
 * Declares the sink that Bullet's debug drawing writes into, together with the vertex format
 * shared by the CPU array and the GL buffer. The btIDebugDraw overrides fill the array, draw hands
 * it to the renderer, and the inline getters expose it for reading.
 */
#pragma once
#include <LinearMath/btIDebugDraw.h>

#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class GLProgram;
class Renderer;

// Collects the lines Bullet emits for the world's debug picture and draws them all in
// one GL_LINES draw through a custom command.
class Physics3DDebugDrawer : public btIDebugDraw {
public:
    struct V3F_V4F {
        Vec3 vertex;
        Vec4 color;
    };
    static constexpr int kInitialCapacity = 512;
    static constexpr int kDefaultDebugMode = DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawConstraintLimits;

    Physics3DDebugDrawer();
    ~Physics3DDebugDrawer() override;

    void draw(Renderer* renderer);

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3& PointOnB, const btVector3& normalOnB, btScalar distance, int lifeTime,
                          const btVector3& color) override;
    void reportErrorWarning(const char* warningString) override;
    void draw3dText(const btVector3& location, const char* textString) override;
    void setDebugMode(int debugMode) override;
    int getDebugMode() const override;

    void clear();

    int getVertexCount() const { return _bufferCount; }
    int getCapacity() const { return _bufferCapacity; }
    // Borrowed pointer: a later drawLine may reallocate the array and invalidate it. Only the
    // first getVertexCount() entries are filled.
    const V3F_V4F* getVertices() const { return _buffer; }

protected:
    void ensureCapacity(int count);
    void drawImplementation(const Mat4& transform, uint32_t flags);

    GLuint _vao;
    GLuint _vbo;
    // Capacity and count are in vertices, not lines, and the count never exceeds the capacity.
    int _bufferCapacity;
    int _bufferCount;
    V3F_V4F* _buffer;
    GLenum _blendSrc;
    GLenum _blendDst;
    CustomCommand _customCommand;
    GLProgram* _program;
    // Set when the CPU array holds vertices the GL buffer lacks.
    bool _dirty;
    int _debugMode;
};

// 12 bytes of position plus 16 of colour, with no padding.
static_assert(sizeof(Physics3DDebugDrawer::V3F_V4F) == 28, "debug vertices are 28 bytes");

} // namespace tessera
