#pragma once
// A node that owns an off-screen frame buffer whose colour attachment is a texture, plus
// a sprite that shows that texture. Nodes visited between begin() and end() draw into the
// texture; it can be cleared, read back into an Image and saved as PNG or JPEG.

#include <functional>
#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Image;
class Sprite;

class RenderTexture : public Node {
public:
    enum class ImageFormat { JPEG = 0, PNG = 1 };

    // w, h in points; depthStencilFormat is a render-buffer format or 0 for none.
    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    ~RenderTexture() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);

    // Same as end(); the name scripts see.
    void endToLua() { end(); }

    void clear(float r, float g, float b, float a);

    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    // The texture's pixels, rows bottom-up unless flipped; the caller owns the image.
    Image* newImage(bool flipImage = true);

    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;
    // Queues a save into the writable directory at render time. False (nothing queued)
    // for a name that is empty, absolute or climbs out of that directory. The callback
    // gets the full path on success and an empty path when nothing could be written.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, const SaveCallback& callback = nullptr);
    // The format follows the file name's extension, not `format`.
    bool saveToFile(const std::string& fileName, ImageFormat format, bool isRGBA = true,
                    const SaveCallback& callback = nullptr);

    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    Sprite* getSprite() const { return _sprite; }
    // Refused, with a log line, when `sprite` holds this node (is one of its ancestors,
    // say): the visit would reach itself.
    void setSprite(Sprite* sprite);
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool isAutoDraw) { _autoDraw = isAutoDraw; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }

    Texture2D* getTexture() const { return _texture; }
    GLuint getFrameBuffer() const { return _FBO; }

protected:
    RenderTexture();
    void appendKeptNodes(std::vector<Node*>& kept) const override;

    // Every command of this node goes to the renderer through here.
    void queueCommand(RenderCommand* command);
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile(const std::string& fullPath, bool isRGBA);
    // Loads the orthographic off-centre projection that maps the texture onto the window.
    void applyTextureProjection();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;

    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;      // owned through the sprite
    Texture2D* _textureCopy = nullptr;  // owned; only with the GL_QCOM workaround
    Texture2D::PixelFormat _pixelFormat;

    GLbitfield _clearFlags = 0;
    Color4F _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;

    Sprite* _sprite = nullptr;  // retained; also a child

    GroupCommand _groupCommand;
    // begin() calls not yet ended; the ones after the first are refused.
    int _beginDepth = 0;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    SaveCallback _saveFileCallback;

    Mat4 _oldTransMatrix, _oldProjMatrix;
    Mat4 _transformMatrix, _projectionMatrix;

private:
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
};

} // namespace tessera
