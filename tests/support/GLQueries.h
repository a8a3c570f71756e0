#pragma once
// What GL reports of its own state, for tests that check what a draw left behind.

#include <GLES2/gl2.h>

namespace tessera {
namespace testing {

inline GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

inline bool enabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

inline bool depthMask() {
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    return mask == GL_TRUE;
}

} // namespace testing
} // namespace tessera
