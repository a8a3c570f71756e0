/*
 * Builds one indexed cube in GL buffers and draws it. upload() makes the buffers and, where the
 * renderer supports it, a vertex array object that remembers their bindings; draw() then binds
 * either that object or the buffers by hand. All three methods share the three GL names, where
 * zero means nothing is held, and upload() has to run before draw() has anything to show.
 */
#include "tessera/scene2d/TSSkyboxCube.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

namespace {

// Front, right, back, left, top and bottom faces.
const GLfloat kSkyboxCubeCorners[8 * 3] = {1, -1, 1, 1, 1, 1, -1, 1, 1, -1, -1, 1,
                                           1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, -1};
// The highest index is 7, so one byte per index is enough; draw() has to name the same type,
// GL_UNSIGNED_BYTE, and the same count, 36.
const GLubyte kSkyboxCubeIndices[36] = {2, 1, 0, 3, 2, 0, 1, 5, 4, 1, 4, 0, 4, 5, 6, 4, 6, 7,
                                        7, 6, 2, 7, 2, 3, 2, 6, 5, 2, 5, 1, 3, 0, 4, 3, 4, 7};
static_assert(sizeof(kSkyboxCubeCorners) == 96, "eight corners of three floats");

} // namespace

// Each name is tested and then zeroed, so a second call, or a call before upload(), deletes
// nothing. Array object zero is bound after the deletion so that the deleted name does not stay
// current.
void SkyboxCube::release() {
    if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
    vertexBuffer = 0;
    indexBuffer = 0;
    if (vao != 0 && Renderer::supportsVAO()) {
        Renderer::getGLFunctions().deleteVertexArrays(1, &vao);
        GL::bindVAO(0);
    }
    vao = 0;
}

void SkyboxCube::upload(GLProgramState* state) {
    release();
    const bool useVAO = Renderer::supportsVAO();
    if (useVAO) {
        Renderer::getGLFunctions().genVertexArrays(1, &vao);
        // Bound before the buffers are, because the array object records the index buffer binding
        // made while it is current.
        GL::bindVAO(vao);
    }
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kSkyboxCubeCorners), kSkyboxCubeCorners, GL_STATIC_DRAW);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kSkyboxCubeIndices), kSkyboxCubeIndices, GL_STATIC_DRAW);
    if (useVAO) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        // The attribute pointer captures the buffer bound to GL_ARRAY_BUFFER at this moment, so
        // this has to come while vertexBuffer is still bound.
        if (state != nullptr) state->applyAttributes(false);
        // Unbound before the index buffer is; the other way round, the array object would record
        // index buffer zero and draw() would have no indices.
        GL::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SkyboxCube::draw() const {
    const bool useVAO = vao != 0 && Renderer::supportsVAO();
    if (useVAO) {
        GL::bindVAO(vao);
    } else {
        // Without an array object nothing remembers the layout, so each draw sets it again: three
        // tightly packed floats per corner, a stride of 12 bytes.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(GLfloat) * 3, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    }
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);
    if (useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (Renderer* renderer = EngineServices::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(8);
    }
}

} // namespace tessera
