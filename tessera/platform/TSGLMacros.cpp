/*
 * The check behind TS_GL in debug builds; an error left by an unwrapped GL call is blamed on the
 * next wrapped one.
 */
#include "tessera/platform/TSGLMacros.h"

#include "tessera/core/TSLog.h"

namespace tessera {
namespace GL {

GLenum checkError(const char* file, const char* call, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %s %d", error, file, call, line);
    }
    return error;
}

} // namespace GL
} // namespace tessera
