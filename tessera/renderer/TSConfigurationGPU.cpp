#include "tessera/platform/TSConfiguration.h"

#include "tessera/platform/TSGLMacros.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"

// The GL facts of the configuration: gathering them also wires the renderer's state cache,
// its vertex-array entry points and the program cache's light limits to them, so this part
// of the class lives with the renderer.

namespace tessera {

namespace {

const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

GLProgramCache::LightLimits sharedLightLimits() {
    Configuration* config = Configuration::getInstance();
    GLProgramCache::LightLimits limits;
    limits.directional = config->getMaxSupportDirLightInShader();
    limits.point = config->getMaxSupportPointLightInShader();
    limits.spot = config->getMaxSupportSpotLightInShader();
    return limits;
}

} // namespace

void Configuration::gatherGPUInfo() {
    _valueDict["gl.vendor"] = Value(glText(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glText(GL_RENDERER));
    _valueDict["gl.version"] = Value(glText(GL_VERSION));

    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    _hasGLExtensions = extensions != nullptr;
    _glExtensions = _hasGLExtensions ? reinterpret_cast<const char*>(extensions) : "";

    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    _maxTextureSize = value;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);

    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    _maxTextureUnits = value;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    // A context without the multisample extension rejects the query and leaves 0; the
    // error it raises is drained so that it is not blamed on a later call.
    value = 0;
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &value);
    while (glGetError() != GL_NO_ERROR) {
    }
    _maxSamplesAllowed = value;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);
    // Searched with three eights: the drivers' name for the format starts so.
    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);

    // The state cache and the program cache ask the singleton through hooks.
    GL::StateCacheHooks hooks = GL::getStateCacheHooks();
    hooks.supportsShareableVAO = &Configuration::sharedSupportsShareableVAO;
    hooks.bindVertexArray = nullptr;
    RendererGLFunctions vao;
    if (_supportsShareableVAO) {
        void* entry = host::HostScreen::getProcAddress("glBindVertexArrayOES");
        hooks.bindVertexArray = reinterpret_cast<void (*)(GLuint)>(entry);
        // The GLES library does not export the extension entry points; the renderer and
        // the texture atlases share these.
        vao.genVertexArrays = reinterpret_cast<decltype(vao.genVertexArrays)>(
            host::HostScreen::getProcAddress("glGenVertexArraysOES"));
        vao.deleteVertexArrays = reinterpret_cast<decltype(vao.deleteVertexArrays)>(
            host::HostScreen::getProcAddress("glDeleteVertexArraysOES"));
        vao.mapBuffer = reinterpret_cast<decltype(vao.mapBuffer)>(host::HostScreen::getProcAddress("glMapBufferOES"));
        vao.unmapBuffer =
            reinterpret_cast<decltype(vao.unmapBuffer)>(host::HostScreen::getProcAddress("glUnmapBufferOES"));
    }
    GL::setStateCacheHooks(hooks);
    Renderer::setGLFunctions(vao);
    GLProgramCache::setLightLimitsSource(&sharedLightLimits);
}

} // namespace tessera
