/*
 * Presents duDebugDraw's callback interface on one side and the engine's renderer on the other.
 * Drawing utilities call begin, then a vertex overload per point, then end. The class holds
 * vertices and primitives in two separate lists, which can be read through the getters or handed
 * to a Renderer through draw.
 */
#pragma once
#include <cstdint>
#include <vector>

#include <DebugDraw.h>

#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderState.h"

namespace tessera {

// Used here only through pointers, so forward declarations are enough; CustomCommand is held by
// value and needs its full header.
class GLProgram;
class Renderer;

// Records what the navigation drawing utilities emit, then draws it with one custom command.
class NavMeshDebugDraw : public duDebugDraw {
public:
    struct V3F_C4F {
        Vec3 position;
        Vec4 color;
    };
    struct Primitive {
        GLenum type = 0;
        bool depthMask = true;
        // 32-bit: a frame may record more than 65,535 vertices.
        uint32_t start = 0;
        uint32_t end = 0;
        float size = 1.0f;
    };

    NavMeshDebugDraw();
    ~NavMeshDebugDraw() override;

    void depthMask(bool state) override;
    void texture(bool state) override;
    void begin(duDebugDrawPrimitives prim, float size = 1.0f) override;
    void vertex(const float* pos, unsigned int color) override;
    void vertex(const float x, const float y, const float z, unsigned int color) override;
    void vertex(const float* pos, unsigned int color, const float* uv) override;
    void vertex(const float x, const float y, const float z, unsigned int color, const float u, const float v) override;
    void end() override;

    void clear();
    void draw(Renderer* renderer);

    static Vec4 getColor(unsigned int col);

    // Both list getters return the live vectors, not copies, so references or iterators to their
    // elements do not survive a reallocation.
    const std::vector<V3F_C4F>& getVertices() const { return _vertices; }
    const std::vector<Primitive*>& getPrimitives() const { return _primitiveList; }
    RenderState::StateBlock* getStateBlock() const { return _stateBlock; }

private:
    void drawImplementation(const Mat4& transform, uint32_t flags);

    std::vector<V3F_C4F> _vertices;
    std::vector<Primitive*> _primitiveList;
    Primitive* _currentPrimitive;
    GLProgram* _program;
    CustomCommand _customCmd;
    RenderState::StateBlock* _stateBlock;
    // The depth mask arrives through its own callback, not as an argument of begin, so it is state
    // kept between calls.
    bool _currentDepthMask;
    GLuint _vbo;
    bool _dirtyBuffer;
};

} // namespace tessera
