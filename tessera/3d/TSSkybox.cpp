/*
 * Sets up a cube-mapped background node and draws it through a deferred render command.
 * Initialisation fetches the skybox program, wraps it in a program state and uploads the cube
 * geometry against that state; the texture is bound to the state last. During a visit, draw only
 * queues the command, and onDraw later sets the uniforms from the visiting camera and the node's
 * colour, fixes the depth, culling and blending state and draws the cube.
 */
#include "tessera/3d/TSSkybox.h"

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

Skybox::Skybox() : _texture(nullptr) {}

Skybox::~Skybox() {
    deleteBuffers();
    TS_SAFE_RELEASE(_texture);
}

Skybox* Skybox::create(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
                       const std::string& negative_y, const std::string& positive_z, const std::string& negative_z) {
    auto* skybox = new (std::nothrow) Skybox();
    if (skybox == nullptr) return nullptr;
    if (!skybox->init(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z)) {
        delete skybox;
        return nullptr;
    }
    skybox->autorelease();
    return skybox;
}

Skybox* Skybox::create() {
    auto* skybox = new (std::nothrow) Skybox();
    if (skybox == nullptr) return nullptr;
    if (!skybox->init()) {
        delete skybox;
        return nullptr;
    }
    skybox->autorelease();
    return skybox;
}

bool Skybox::init() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_3D_SKYBOX);
    if (program == nullptr) {
        log("3d: skybox: no program \"%s\"", GLProgram::SHADER_NAME_3D_SKYBOX);
        return false;
    }
    GLProgramState* state = GLProgramState::create(program);
    if (state == nullptr) return false;
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(GLfloat) * 3,
                                  nullptr);
    // The state has to be in place before initBuffers, which passes it to the cube's upload.
    setGLProgramState(state);
    initBuffers();
    return true;
}

bool Skybox::init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
                  const std::string& negative_y, const std::string& positive_z, const std::string& negative_z) {
    TextureCube* texture =
        TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    if (texture == nullptr) return false;
    if (!init()) return false;
    // Comes after init() because setTexture writes the u_Env uniform only when a program state
    // exists; set earlier, the texture would be stored but not bound.
    setTexture(texture);
    return true;
}

void Skybox::deleteBuffers() { _cube.release(); }

void Skybox::initBuffers() { _cube.upload(getGLProgramState()); }

void Skybox::reload() {
    // The old names died with the old context: forget them rather than delete them.
    _cube = SkyboxCube();
    initBuffers();
}

void Skybox::setTexture(TextureCube* texture) {
    if (texture == nullptr) {
        log("3d: skybox: a null cube texture is refused");
        return;
    }
    // Retaining first keeps the texture alive when the same one is set again: a sole reference
    // goes from 1 to 2 and back to 1, where releasing first would destroy it.
    texture->retain();
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
    if (getGLProgramState() != nullptr) getGLProgramState()->setUniformTexture("u_Env", texture->getName());
}

void Skybox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // Runs when the renderer executes the command, after this call has returned, so the transform
    // and flags are captured by value. The node itself is captured as a bare pointer and also
    // holds the command, so it must live until then.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    _customCommand.setTransparent(false);
    _customCommand.set3D(true);
    renderer->addCommand(&_customCommand);
}

void Skybox::onDraw(const Mat4& transform, uint32_t) {
    Camera* camera = Camera::getVisitingCamera();
    if (_texture == nullptr || camera == nullptr || getGLProgramState() == nullptr) return;
    Mat4 cameraRotation = camera->getNodeToWorldTransform();
    // Elements 12 to 14 are the translation of the column-major matrix. Clearing them leaves the
    // camera's orientation, so the sky does not shift as the camera moves.
    cameraRotation.m[12] = 0.0f;
    cameraRotation.m[13] = 0.0f;
    cameraRotation.m[14] = 0.0f;
    GLProgramState* state = getGLProgramState();
    // Colour bytes are scaled to the range 0 to 1, so 51 becomes 0.2. Alpha is fixed at 1, and the
    // node's opacity plays no part.
    state->setUniformVec4("u_color", Vec4(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                                          _displayedColor.b / 255.0f, 1.0f));
    state->setUniformMat4("u_cameraRot", cameraRotation);
    state->apply(transform);

    // Set directly, then recorded so that the renderer's cached state matches.
    glEnable(GL_DEPTH_TEST);
    // The cube lies at the far depth, equal to a depth buffer cleared to 1; GL_LESS would reject
    // it there, while GL_LEQUAL lets it fill the pixels that nothing nearer has covered.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    if (RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultStateBlock()) {
        defaults->setDepthTest(true);
        defaults->setDepthFunction(GL_LEQUAL);
        defaults->setCullFace(true);
        defaults->setCullFaceSide(GL_BACK);
        defaults->setBlend(false);
    }

    _cube.draw();
}

} // namespace tessera
