#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <unordered_map>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSFontDefinition.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class GLProgram;
class SpriteFrame;

// One OpenGL ES 2D texture with what drawing it needs: format, sizes, used fraction,
// premultiplication, the program for direct drawing, filtering and nine-patch insets.
// GL thread only.
class Texture2D : public Ref {
public:
    using PixelFormat = tessera::PixelFormat;

    struct PixelFormatInfo {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    struct TexParams {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };

    Texture2D();
    ~Texture2D() override;
    virtual std::string getDescription() const;

    // The content size argument is ignored: the content size becomes the pixel size.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    bool initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // Replaces a rectangle of level 0, in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // With the default alpha pixel format.
    bool initWithImage(Image* image);
    // AUTO or NONE take the image's format. False when the GL upload failed; the texture may
    // then have lost its earlier picture.
    bool initWithImage(Image* image, PixelFormat format);

    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    void releaseGLTexture();

    // Direct drawing with the texture's program and the director's model-view.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    void setTexParameters(const TexParams& texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    // Null for every format without a name of its own.
    const char* getStringForFormat() const;
    unsigned int getBitsPerPixelForFormat() const;
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);
    std::string getPath() const { return _filePath; }

    // Nine-patch cap insets: a null frame means the texture-wide insets.
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    bool isContain9PatchInfo() const { return _ninePatchInfo != nullptr; }
    // The frame's insets, else the texture-wide ones; zero without nine-patch information.
    const Rect& getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;
    void removeSpriteFrameCapInset(SpriteFrame* spriteFrame);

    static const PixelFormatInfoMap& getPixelFormatInfoMap();
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Converts whole pixels of `data` from `originFormat` to `format`. Returns the format
    // reached; when it is the origin format, *outData is `data` itself. Otherwise
    // *outData is a new malloc'ed buffer the caller frees.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

private:
    struct NinePatchInfo {
        Rect capInsetSize;
        std::unordered_map<SpriteFrame*, Rect> capInsetMap;
    };

    void drawQuad(const GLfloat* vertices, const GLfloat* coordinates);

    PixelFormat _pixelFormat;
    int _pixelsWide;
    int _pixelsHigh;
    GLuint _name;
    float _maxS;
    float _maxT;
    Size _contentSize;  // pixels
    bool _hasPremultipliedAlpha;
    bool _hasMipmaps;
    GLProgram* _shaderProgram;  // retained
    bool _antialiasEnabled;
    NinePatchInfo* _ninePatchInfo;  // owned
    std::string _filePath;

    static PixelFormat s_defaultAlphaPixelFormat;
};

} // namespace tessera
