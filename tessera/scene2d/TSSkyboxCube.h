#pragma once

#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class GLProgramState;

// The unit cube of the sky box node and the sky box camera brush: eight corners and twelve
// triangles wound so that the faces seen from inside are front faces, in a vertex buffer,
// an index buffer and, where supported, a vertex array object.
struct SkyboxCube {
    GLuint vao = 0;          // 0 without vertex-array-object support
    GLuint vertexBuffer = 0; // the eight corners
    GLuint indexBuffer = 0;  // 36 byte indices

    // Deletes the names held, then makes and fills new ones; the array object records the
    // position attribute of `state`.
    void upload(GLProgramState* state);
    void release();
    // Binds the cube, draws its 36 indices with whatever program and state are applied, then
    // unbinds and counts one batch of eight vertices.
    void draw() const;
};

} // namespace tessera
