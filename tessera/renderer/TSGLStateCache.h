#pragma once
// A copy of the GL state the engine changes most often, so that a request for the
// state already current costs no GL call. Every engine module changes this state only
// through these functions; a context changed behind the cache needs resetStateCache.
// GL thread only: the values are plain globals without locks.

#include <cstdint>

#include "tessera/platform/TSGLMacros.h"

namespace tessera {
namespace GL {

// What the cache needs from modules above the renderer, installed by them. Any hook
// left null is skipped (no matrix stack reset, no VAO support, nothing recorded).
struct StateCacheHooks {
    // The director's Director::resetMatrixStack.
    void (*resetMatrixStack)() = nullptr;
    // The configuration's supportsShareableVAO.
    bool (*supportsShareableVAO)() = nullptr;
    // glBindVertexArrayOES as the platform resolves it (an extension entry point).
    void (*bindVertexArray)(GLuint vao) = nullptr;
    // The render state's default state block: blending switched on or off, and the
    // pair in force when on.
    void (*recordBlend)(bool enabled, GLenum src, GLenum dst) = nullptr;
};
void setStateCacheHooks(const StateCacheHooks& hooks);
const StateCacheHooks& getStateCacheHooks();

// Vertex attribute bits, 1 << attribute location.
enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 6,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units whose bindings the cache tracks.
constexpr int MAX_TEXTURE_UNITS = 16;
// Vertex attribute arrays whose enabled state the cache tracks (bits 0 to 15).
constexpr int MAX_VERTEX_ATTRIBS = 16;

// Resets the director's matrix stacks, then forgets the program, texture, blend,
// attribute and VAO state (the active texture unit stays recorded).
void resetStateCache();

void useProgram(GLuint program);
// Forgets the program when it is current, then deletes it.
void deleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on with that pair.
void blendFunc(GLenum sfactor, GLenum dfactor);

void bindTexture2D(GLuint textureId);
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
// As bindTexture2DN with the given target; both targets share one entry per unit.
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType);
// Forgets the texture on every unit that holds it, then deletes it.
void deleteTexture(GLuint textureId);

// Does nothing unless vertex array objects are supported.
void bindVAO(GLuint vaoId);
// Unbinds any VAO, then enables exactly the arrays whose bits are set in flags.
void enableVertexAttribs(uint32_t flags);

// Called by the director after it changed the projection; nothing to do here.
void markProjectionDirty();

} // namespace GL
} // namespace tessera
