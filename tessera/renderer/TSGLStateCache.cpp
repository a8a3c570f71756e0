/*
 * Keeps a shadow copy of the GL program, bound textures, blend pair, enabled attribute arrays and
 * VAO in file-scope variables. A request is compared with the copy, and GL is called only where
 * the two differ. Deleting a program or texture first drops it from the copy, because GL may hand
 * the same name out again. Work that belongs to modules above goes through s_hooks, whose function
 * pointers are tested before use.
 */
#include "tessera/renderer/TSGLStateCache.h"

#include "tessera/core/TSLog.h"

namespace tessera {
namespace GL {

namespace {

// "None" is -1 cast to the GL type, so the first request of each reaches GL.
constexpr GLuint kNone = static_cast<GLuint>(-1);
constexpr GLenum kNoEnum = static_cast<GLenum>(-1);

StateCacheHooks s_hooks;
GLuint s_currentProgram = kNone;
// Indexed by unit. Raising MAX_TEXTURE_UNITS needs more kNone entries here: omitted ones become 0,
// which reads as "texture 0 is already bound".
GLuint s_boundTextures[MAX_TEXTURE_UNITS] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                             kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
static_assert(sizeof(s_boundTextures) / sizeof(s_boundTextures[0]) == MAX_TEXTURE_UNITS,
              "one texture entry per tracked unit");
GLenum s_activeTexture = kNoEnum;
GLenum s_blendSrc = kNoEnum;
GLenum s_blendDst = kNoEnum;
// Zero matches a fresh GL context, where the attribute arrays are disabled and no VAO is bound, so
// these two need no "none" value.
uint32_t s_attributeFlags = 0;
GLuint s_vao = 0;

void setActiveTexture(GLenum texture) {
    if (s_activeTexture != texture) {
        s_activeTexture = texture;
        TS_GL(glActiveTexture(texture));
    }
}

void applyBlend(GLenum src, GLenum dst) {
    // With this pair the result is source * 1 + destination * 0, the plain source colour, so
    // blending can be switched off.
    if (src == GL_ONE && dst == GL_ZERO) {
        TS_GL(glDisable(GL_BLEND));
        if (s_hooks.recordBlend != nullptr) s_hooks.recordBlend(false, src, dst);
    } else {
        TS_GL(glEnable(GL_BLEND));
        TS_GL(glBlendFunc(src, dst));
        if (s_hooks.recordBlend != nullptr) s_hooks.recordBlend(true, src, dst);
    }
}

} // namespace

// Replaces the whole set; to change one hook, edit a copy of getStateCacheHooks() and install
// that.
void setStateCacheHooks(const StateCacheHooks& hooks) { s_hooks = hooks; }

const StateCacheHooks& getStateCacheHooks() { return s_hooks; }

void resetStateCache() {
    if (s_hooks.resetMatrixStack != nullptr) s_hooks.resetMatrixStack();
    s_currentProgram = kNone;
    for (GLuint& texture : s_boundTextures) texture = kNone;
    s_blendSrc = kNoEnum;
    s_blendDst = kNoEnum;
    s_attributeFlags = 0;
    s_vao = 0;
}

void useProgram(GLuint program) {
    if (program != s_currentProgram) {
        s_currentProgram = program;
        TS_GL(glUseProgram(program));
    }
}

void deleteProgram(GLuint program) {
    // If program 7 were still recorded here, a new program that GL also names 7 would never be put
    // in use.
    if (program == s_currentProgram) s_currentProgram = kNone;
    TS_GL(glDeleteProgram(program));
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor != s_blendSrc || dfactor != s_blendDst) {
        s_blendSrc = sfactor;
        s_blendDst = dfactor;
        applyBlend(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) { bindTexture2DN(0, textureId); }

void bindTexture2DN(GLuint textureUnit, GLuint textureId) { bindTextureN(textureUnit, textureId, GL_TEXTURE_2D); }

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType) {
    if (textureUnit >= static_cast<GLuint>(MAX_TEXTURE_UNITS)) {
        log("GL state cache: texture unit %u is beyond the %d tracked units", textureUnit, MAX_TEXTURE_UNITS);
        return;
    }
    if (s_boundTextures[textureUnit] != textureId) {
        s_boundTextures[textureUnit] = textureId;
        // glBindTexture acts on the active unit, so the unit is selected first.
        setActiveTexture(GL_TEXTURE0 + textureUnit);
        TS_GL(glBindTexture(textureType, textureId));
    }
}

void deleteTexture(GLuint textureId) {
    for (GLuint& texture : s_boundTextures) {
        if (texture == textureId) texture = kNone;
    }
    TS_GL(glDeleteTextures(1, &textureId));
}

void bindVAO(GLuint vaoId) {
    if (s_hooks.supportsShareableVAO == nullptr || !s_hooks.supportsShareableVAO() ||
        s_hooks.bindVertexArray == nullptr) {
        return;
    }
    if (s_vao != vaoId) {
        s_vao = vaoId;
        s_hooks.bindVertexArray(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags) {
    // Array enables are stored in the bound VAO, so the default one must be current before they
    // change.
    bindVAO(0);
    for (int i = 0; i < MAX_VERTEX_ATTRIBS; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        // Going from flags 7 to 3 makes a single call, disabling array 2.
        if (wanted != ((s_attributeFlags & bit) != 0)) {
            if (wanted) {
                TS_GL(glEnableVertexAttribArray(i));
            } else {
                TS_GL(glDisableVertexAttribArray(i));
            }
        }
    }
    s_attributeFlags = flags;
}

void markProjectionDirty() {}

} // namespace GL
} // namespace tessera
