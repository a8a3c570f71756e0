#pragma once
// GL headers and the one checking macro every GL call of the renderer goes through.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "tessera/core/TSPlatformMacros.h"

namespace tessera {
namespace GL {

// Reads and clears the GL error flag; when it was set, logs
// "OpenGL error 0x%04X in <file> <call> <line>" and returns the error.
GLenum checkError(const char* file, const char* call, int line);

} // namespace GL
} // namespace tessera

// Debug builds read the error flag after each call and name the call that raised it;
// release builds make the plain call (reading the flag stalls the pipeline).
#if TS_DEBUG
#define TS_GL(call) \
    do { \
        call; \
        ::tessera::GL::checkError(__FILE__, #call, __LINE__); \
    } while (0)
#else
#define TS_GL(call) \
    do { \
        call; \
    } while (0)
#endif
