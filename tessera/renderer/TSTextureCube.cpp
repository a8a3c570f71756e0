/*
 * Builds a GL cube map from six image files and owns its GL name. init decodes all faces before it
 * touches GL, uploads them to a new name, and replaces the old cube map only when everything has
 * worked. Reloading runs init again with the stored paths. GL calls are made throughout, so a
 * current context is needed.
 */
#include "tessera/renderer/TSTextureCube.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSGLStateCache.h"

namespace tessera {

namespace {

constexpr int kFaceCount = 6;

// Uploads one decoded face; only 8-bit RGBA and RGB data have the layout GL is told.
bool uploadFace(GLenum target, const Image& image, const std::string& path) {
    // The same value serves as internal format and data format, so GL stores the channels the file
    // has.
    GLenum format = 0;
    if (image.getRenderFormat() == PixelFormat::RGBA8888) {
        format = GL_RGBA;
    } else if (image.getRenderFormat() == PixelFormat::RGB888) {
        format = GL_RGB;
    } else {
        log("TextureCube: %s is not 8-bit RGBA or RGB", path.c_str());
        return false;
    }
    TS_GL(glTexImage2D(target, 0, format, image.getWidth(), image.getHeight(), 0, format, GL_UNSIGNED_BYTE,
                       image.getData()));
    return true;
}

} // namespace

TextureCube* TextureCube::create(const std::string& positive_x, const std::string& negative_x,
                                 const std::string& positive_y, const std::string& negative_y,
                                 const std::string& positive_z, const std::string& negative_z) {
    TextureCube* cube = new (std::nothrow) TextureCube();
    if (cube != nullptr && cube->init(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z)) {
        cube->autorelease();
        return cube;
    }
    // Reached with a null cube or one that nobody else has seen, so a plain delete is enough.
    delete cube;
    return nullptr;
}

TextureCube::TextureCube() : _imgPath(kFaceCount), _cubeName(0) {}

TextureCube::~TextureCube() {
    if (_cubeName != 0) GL::deleteTexture(_cubeName);
}

bool TextureCube::init(const std::string& positive_x, const std::string& negative_x,
                       const std::string& positive_y, const std::string& negative_y,
                       const std::string& positive_z, const std::string& negative_z) {
    // The order matches GL's consecutive face targets: index 3, negative_y, becomes
    // GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, which is GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
    _imgPath = {positive_x, negative_x, positive_y, negative_y, positive_z, negative_z};

    // All six decoded images are in memory together until init returns.
    Image faces[kFaceCount];
    for (int i = 0; i < kFaceCount; ++i) {
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(_imgPath[i]);
        if (fullPath.empty() || !faces[i].initWithImageFile(fullPath)) {
            log("TextureCube: cannot decode face %d from '%s'", i, _imgPath[i].c_str());
            return false;
        }
    }

    GLuint name = 0;
    TS_GL(glGenTextures(1, &name));
    GL::bindTextureN(0, name, GL_TEXTURE_CUBE_MAP);
    // RGB rows of odd widths are not 4-byte aligned.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    TS_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    bool ok = true;
    for (int i = 0; i < kFaceCount && ok; ++i) {
        ok = uploadFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, faces[i], _imgPath[i]);
    }
    // Restored before the result is tested, so a failed upload does not leave the changed
    // alignment to other code.
    TS_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, alignment));
    if (!ok) {
        GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
        GL::deleteTexture(name);
        return false;
    }
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    // Only level 0 is uploaded. GL's default minifying filter uses mipmaps and would leave the
    // texture incomplete.
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);

    // The previous cube map (from an earlier init) is ours to free.
    if (_cubeName != 0) GL::deleteTexture(_cubeName);
    // Each successful init brings a new GL name, so a name fetched earlier must not be kept across
    // a reload.
    _cubeName = name;
    return true;
}

// Does nothing before a successful init. Since there are no mipmaps, minFilter has to be one that
// does not use them.
void TextureCube::setTexParameters(const TexParams& texParams) {
    if (_cubeName == 0) return;
    GL::bindTextureN(0, _cubeName, GL_TEXTURE_CUBE_MAP);
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, texParams.minFilter));
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, texParams.magFilter));
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, texParams.wrapS));
    TS_GL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, texParams.wrapT));
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
}

// The paths are copied so that init's references do not point into the vector it assigns. On
// success the filters and wrap modes are back to init's linear and clamp settings, so custom ones
// must be set again; on failure the old cube map stays.
bool TextureCube::reloadTexture() {
    const std::vector<std::string> paths = _imgPath;
    return init(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
}

} // namespace tessera
