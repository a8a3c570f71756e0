#include "tessera/scene2d/TSCameraBackgroundBrush.h"

#include <cstddef>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"

namespace tessera {

// --- CameraBackgroundBrush -----------------------------------------------------------

CameraBackgroundBrush::CameraBackgroundBrush() {}

CameraBackgroundBrush::~CameraBackgroundBrush() {}

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    CameraBackgroundBrush* brush = new (std::nothrow) CameraBackgroundBrush();
    if (brush == nullptr) return nullptr;
    brush->init();
    brush->autorelease();
    return brush;
}

CameraBackgroundBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

void CameraBackgroundBrush::drawBackground(Camera* camera) { TS_UNUSED_PARAM(camera); }

// --- CameraBackgroundDepthBrush ------------------------------------------------------

CameraBackgroundDepthBrush::CameraBackgroundDepthBrush() : _depth(0.0f), _glProgramState(nullptr) {}

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush() { TS_SAFE_RELEASE(_glProgramState); }

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    auto* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (brush == nullptr) return nullptr;
    if (!brush->init()) {
        delete brush;
        return nullptr;
    }
    brush->_depth = depth;
    brush->autorelease();
    return brush;
}

bool CameraBackgroundDepthBrush::init() {
    // Corners in the quad's order (top-left, bottom-left, top-right, bottom-right), which
    // is also a triangle strip over the whole viewport.
    const Vec3 corners[4] = {Vec3(-1, 1, 0), Vec3(-1, -1, 0), Vec3(1, 1, 0), Vec3(1, -1, 0)};
    const Tex2F texCoords[4] = {Tex2F(0, 1), Tex2F(0, 0), Tex2F(1, 1), Tex2F(1, 0)};
    V3F_C4B_T2F* vertices[4] = {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br};
    for (int i = 0; i < 4; ++i) {
        vertices[i]->vertices = corners[i];
        vertices[i]->colors = Color4B(0, 0, 0, 1);
        vertices[i]->texCoords = texCoords[i];
    }
    return true;
}

bool CameraBackgroundDepthBrush::ensureProgramState() {
    if (_glProgramState != nullptr) return true;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_CAMERA_CLEAR);
    if (program == nullptr) {
        log("scene2d: camera depth brush: no program \"%s\"", GLProgram::SHADER_NAME_CAMERA_CLEAR);
        return false;
    }
    // A private state: every brush sends its own depth.
    _glProgramState = GLProgramState::create(program);
    if (_glProgramState == nullptr) return false;
    _glProgramState->retain();
    return true;
}

void CameraBackgroundDepthBrush::drawBackground(Camera* camera) {
    TS_UNUSED_PARAM(camera);
    if (!ensureProgramState()) return;
    GLboolean oldDepthTest = glIsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    GLboolean oldDepthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    // Only the depth buffer may change.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilMask(0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);

    // The quad lives in client memory; no buffer object may be bound behind it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(&_quad);
    _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                            base + offsetof(V3F_C4B_T2F, vertices));
    _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                            base + offsetof(V3F_C4B_T2F, colors));
    _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                            base + offsetof(V3F_C4B_T2F, texCoords));
    _glProgramState->setUniformFloat("depth", _depth);
    _glProgramState->apply(Mat4());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (oldDepthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(static_cast<GLenum>(oldDepthFunc));
    glDepthMask(oldDepthMask);
    glStencilMask(0xFFFFFFFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace tessera
