/*
 * Draws what a camera paints before its own pass: nothing, a depth reset, a depth reset with a
 * flat colour, or a cube-map sky. The base class offers the factories and holds the program state,
 * which its destructor releases. Depth and colour brushes share one quad draw and differ in the
 * colour mask and vertex colours; they look up their program at the first draw, while the sky
 * brush needs its program in init. The depth draw puts the depth state back afterwards, whereas
 * the sky draw leaves its state set and records it in the default state block.
 */
#include "tessera/scene2d/TSCameraBackgroundBrush.h"

#include <cstddef>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTextureCube.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {

// --- CameraBackgroundBrush -----------------------------------------------------------

CameraBackgroundBrush::CameraBackgroundBrush() : _glProgramState(nullptr) {}

CameraBackgroundBrush::~CameraBackgroundBrush() { TS_SAFE_RELEASE(_glProgramState); }

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    CameraBackgroundBrush* brush = new (std::nothrow) CameraBackgroundBrush();
    if (brush == nullptr) return nullptr;
    // The result needs no check: the object is exactly a CameraBackgroundBrush, so the base init
    // runs and returns true.
    brush->init();
    brush->autorelease();
    return brush;
}

CameraBackgroundBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth) {
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundBrush* CameraBackgroundBrush::createSkyboxBrush(const std::string& positive_x,
                                                                const std::string& negative_x,
                                                                const std::string& positive_y,
                                                                const std::string& negative_y,
                                                                const std::string& positive_z,
                                                                const std::string& negative_z) {
    return CameraBackgroundSkyBoxBrush::create(positive_x, negative_x, positive_y, negative_y, positive_z,
                                               negative_z);
}

void CameraBackgroundBrush::drawBackground(Camera* camera) { TS_UNUSED_PARAM(camera); }

// --- CameraBackgroundDepthBrush ------------------------------------------------------

CameraBackgroundDepthBrush::CameraBackgroundDepthBrush() : _depth(0.0f), _clearColor(GL_FALSE), _quad() {}

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush() {}

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    auto* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (brush == nullptr) return nullptr;
    if (!brush->init()) {
        // Not autoreleased yet, so a brush that failed to initialise is deleted directly.
        delete brush;
        return nullptr;
    }
    brush->_depth = depth;
    brush->autorelease();
    return brush;
}

// Fills the quad in memory and makes no GL call, so it can run before a context exists. Position z
// stays 0 because the depth travels as a uniform, which is why setDepth need not touch the
// vertices.
bool CameraBackgroundDepthBrush::init() {
    // Corners in the quad's order (top-left, bottom-left, top-right, bottom-right),
    // covering the whole viewport in clip space.
    const Vec3 corners[4] = {Vec3(-1, 1, 0), Vec3(-1, -1, 0), Vec3(1, 1, 0), Vec3(1, -1, 0)};
    const Tex2F texCoords[4] = {Tex2F(0, 1), Tex2F(0, 0), Tex2F(1, 1), Tex2F(1, 0)};
    V3F_C4B_T2F* vertices[4] = {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br};
    for (int i = 0; i < 4; ++i) {
        vertices[i]->vertices = corners[i];
        // Black until a subclass repaints it; while _clearColor is GL_FALSE the colour mask keeps
        // it out of the frame buffer.
        vertices[i]->colors = Color4B(0, 0, 0, 1);
        vertices[i]->texCoords = texCoords[i];
    }
    return true;
}

// On failure the member stays null, so the next draw looks the program up again and, if it is
// still absent, logs again.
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

// Reads the depth state, draws the quad under forced settings, then puts the depth state back.
// Without a program it returns before any GL state has changed, so there is nothing to undo.
void CameraBackgroundDepthBrush::drawBackground(Camera* camera) {
    TS_UNUSED_PARAM(camera);
    if (!ensureProgramState()) return;
    GLboolean oldDepthTest = glIsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    GLboolean oldDepthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    glColorMask(_clearColor, _clearColor, _clearColor, _clearColor);
    glStencilMask(0);
    // GL writes no depth while the depth test is disabled. The test is therefore switched on and
    // made to pass everywhere, instead of being switched off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);

    // Set before apply, so that a depth changed since the last frame reaches this draw.
    _glProgramState->setUniformFloat("depth", _depth);
    _glProgramState->apply(Mat4());

    // The quad lives in client memory; no buffer object may be bound behind it.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    // With no array buffer bound, GL takes the pointers below as addresses. The quad is a member,
    // so it outlives the draw call that reads them.
    const char* base = reinterpret_cast<const char*>(&_quad);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V3F_C4B_T2F, vertices));
    // Normalised: a byte of 255 reaches the shader as 1.0 and a byte of 51 as 0.2.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V3F_C4B_T2F, colors));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V3F_C4B_T2F, texCoords));
    // Triangles top-left, bottom-left, top-right and bottom-right, top-right, bottom-left. Both
    // wind counter-clockwise, GL's default front face, so back-face culling left on by earlier
    // drawing does not remove half the quad.
    static const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);

    // These go back to the values read above. The colour mask was not read: it ends with all four
    // channels on, whatever the caller had set.
    if (oldDepthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(static_cast<GLenum>(oldDepthFunc));
    glDepthMask(oldDepthMask);
    glStencilMask(0xFFFFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// --- CameraBackgroundColorBrush ------------------------------------------------------

CameraBackgroundColorBrush::CameraBackgroundColorBrush() : _color(0.0f, 0.0f, 0.0f, 0.0f) {}

CameraBackgroundColorBrush::~CameraBackgroundColorBrush() {}

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth) {
    auto* brush = new (std::nothrow) CameraBackgroundColorBrush();
    if (brush == nullptr) return nullptr;
    if (!brush->init()) {
        delete brush;
        return nullptr;
    }
    // Must follow init, which writes (0, 0, 0, 1) into the four corners and would wipe a colour
    // set earlier.
    brush->setColor(color);
    brush->setDepth(depth);
    brush->autorelease();
    return brush;
}

bool CameraBackgroundColorBrush::init() {
    if (!CameraBackgroundDepthBrush::init()) return false;
    _clearColor = GL_TRUE;
    return true;
}

// Changes the quad in place. The draw reads it from client memory, so the next drawBackground
// shows the new colour without an upload.
void CameraBackgroundColorBrush::setColor(const Color4F& color) {
    _color = color;
    const Color4B bytes(color);
    _quad.tl.colors = bytes;
    _quad.bl.colors = bytes;
    _quad.tr.colors = bytes;
    _quad.br.colors = bytes;
}

// --- CameraBackgroundSkyBoxBrush -----------------------------------------------------

CameraBackgroundSkyBoxBrush::CameraBackgroundSkyBoxBrush()
    : _texture(nullptr), _actived(true), _textureValid(true) {}

// Runs before the base destructor, so the program state the cube was uploaded with still exists
// while the cube is released.
CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush() {
    TS_SAFE_RELEASE(_texture);
    _cube.release();
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create(
    const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
    const std::string& negative_y, const std::string& positive_z, const std::string& negative_z) {
    TextureCube* texture =
        TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    // Checked before the brush is made, so a failed cube leaves no brush to delete.
    if (texture == nullptr) return nullptr;
    // Clamping keeps linear filtering at a face's border from wrapping to its opposite side, which
    // would show as seams.
    texture->setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});

    auto* brush = new (std::nothrow) CameraBackgroundSkyBoxBrush();
    if (brush == nullptr) return nullptr;
    if (!brush->init()) {
        delete brush;
        return nullptr;
    }
    brush->setTexture(texture);
    brush->autorelease();
    return brush;
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() {
    auto* brush = new (std::nothrow) CameraBackgroundSkyBoxBrush();
    if (brush == nullptr) return nullptr;
    if (!brush->init()) {
        delete brush;
        return nullptr;
    }
    brush->autorelease();
    return brush;
}

// Order matters: initBuffer hands _glProgramState to the cube, so the state has to exist by then.
bool CameraBackgroundSkyBoxBrush::init() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_3D_SKYBOX);
    if (program == nullptr) {
        log("scene2d: sky box brush: no program \"%s\"", GLProgram::SHADER_NAME_3D_SKYBOX);
        return false;
    }
    // Not the shared state: the texture and rotation are this brush's own.
    _glProgramState = GLProgramState::create(program);
    if (_glProgramState == nullptr) return false;
    _glProgramState->retain();
    // Three packed floats per vertex; with a buffer bound, the null pointer means offset 0 into
    // it.
    _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE,
                                            sizeof(Vec3), nullptr);
    initBuffer();
    return true;
}

void CameraBackgroundSkyBoxBrush::initBuffer() { _cube.upload(_glProgramState); }

// Call it after init: before that the texture is retained, but there is no program state to take
// the uniform.
void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture) {
    // Retained before the old one is released, so passing the texture already held cannot drop its
    // last reference.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
    // The cube map's own name: Texture2D's name of a cube is unused.
    if (_glProgramState != nullptr) {
        _glProgramState->setUniformTexture("u_Env", texture != nullptr ? texture->getName() : 0u);
    }
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera) {
    // A brush made by new() has no program until init: it draws nothing.
    if (!_actived || camera == nullptr || _glProgramState == nullptr) return;

    Mat4 cameraRotation = camera->getNodeToWorldTransform();
    // Elements 12 to 14 are the translation of a column-major matrix. With them zeroed, a camera
    // at (100, 0, 50) and one at the origin with the same rotation give the same matrix, so the
    // sky turns with the camera but does not shift as it moves.
    cameraRotation.m[12] = 0.0f;
    cameraRotation.m[13] = 0.0f;
    cameraRotation.m[14] = 0.0f;
    _glProgramState->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    _glProgramState->setUniformMat4("u_cameraRot", cameraRotation);
    _glProgramState->apply(Mat4());

    // Set directly, then recorded so that the renderer's cached state matches.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // The sky covers whatever depth the buffer already holds, and with writes on, its own depth
    // replaces it.
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultStateBlock();
    if (defaults != nullptr) {
        defaults->setDepthTest(true);
        defaults->setDepthWrite(true);
        defaults->setDepthFunction(GL_ALWAYS);
        defaults->setCullFace(true);
        defaults->setCullFaceSide(GL_BACK);
        defaults->setBlend(false);
    }

    _cube.draw();
}

} // namespace tessera
