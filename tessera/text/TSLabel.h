#pragma once
// The least version of labels: just what menu items need. A text is rendered once into
// a texture by the device's fonts and drawn as one quad. Kept in the header until the
// text library has its own sources; the full label replaces it.

#include <string>

#include "tessera/core/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

// What every label kind answers to, whatever draws it.
class LabelProtocol {
public:
    virtual ~LabelProtocol() {}
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& getString() const = 0;
};

class Label : public Node, public LabelProtocol {
public:
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size(0, 0),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP) {
        Label* label = new (std::nothrow) Label();
        if (label == nullptr) return nullptr;
        label->_text = text;
        label->_systemFont = fontName;
        label->_systemFontSize = fontSize;
        label->_dimensions = dimensions;
        label->_hAlignment = hAlignment;
        label->_vAlignment = vAlignment;
        label->_contentDirty = true;
        label->updateContent();
        label->autorelease();
        return label;
    }

    void setString(const std::string& text) override {
        if (text == _text) return;
        _text = text;
        _contentDirty = true;
        updateContent();
    }
    const std::string& getString() const override { return _text; }

    void setSystemFontName(const std::string& name) {
        if (name == _systemFont) return;
        _systemFont = name;
        _contentDirty = true;
        updateContent();
    }
    const std::string& getSystemFontName() const { return _systemFont; }
    void setSystemFontSize(float size) {
        if (size == _systemFontSize) return;
        _systemFontSize = size;
        _contentDirty = true;
        updateContent();
    }
    float getSystemFontSize() const { return _systemFontSize; }

    Texture2D* getTexture() const { return _texture; }

    // Multiplies the drawn text (with the node's colour and opacity).
    virtual void setTextColor(const Color4B& color) { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        if (_texture == nullptr || _programState == nullptr) return;
        updateQuadColor();
        _quadCommand.init(_globalZOrder, _texture->getName(), _programState, BlendFunc::ALPHA_PREMULTIPLIED,
                          &_quad, 1, transform, flags);
        renderer->addCommand(&_quadCommand);
    }

protected:
    Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP)
        : _systemFontSize(0.0f), _hAlignment(hAlignment), _vAlignment(vAlignment), _contentDirty(false),
          _texture(nullptr), _programState(nullptr), _textColor(Color4B::WHITE) {
        _anchorPoint = Vec2(0.5f, 0.5f);
    }
    ~Label() override {
        TS_SAFE_RELEASE(_texture);
        TS_SAFE_RELEASE(_programState);
    }

    // Renders the text again and takes its size; an empty text or a failed render
    // leaves an empty label of size zero.
    void updateContent() {
        if (!_contentDirty) return;
        _contentDirty = false;
        TS_SAFE_RELEASE_NULL(_texture);
        Size size;
        if (!_text.empty()) {
            auto* texture = new (std::nothrow) Texture2D();
            if (texture != nullptr &&
                texture->initWithString(_text.c_str(), _systemFont, _systemFontSize, _dimensions, _hAlignment,
                                        _vAlignment)) {
                _texture = texture;
                size = texture->getContentSize();
            } else {
                TS_SAFE_RELEASE(texture);
                log("Label: cannot render \"%s\" with font %s", _text.c_str(), _systemFont.c_str());
            }
        }
        if (_texture != nullptr && _programState == nullptr) {
            _programState = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
            TS_SAFE_RETAIN(_programState);
        }
        setContentSize(size);
        updateQuadGeometry(size);
    }

    void updateQuadGeometry(const Size& size) {
        const float w = size.width;
        const float h = size.height;
        const float u = _texture != nullptr ? _texture->getMaxS() : 0.0f;
        const float v = _texture != nullptr ? _texture->getMaxT() : 0.0f;
        // Bitmap rows run top-down, so the top of the quad samples t = 0.
        _quad.tl.vertices = Vec3(0, h, 0);
        _quad.tl.texCoords = Tex2F(0, 0);
        _quad.bl.vertices = Vec3(0, 0, 0);
        _quad.bl.texCoords = Tex2F(0, v);
        _quad.tr.vertices = Vec3(w, h, 0);
        _quad.tr.texCoords = Tex2F(u, 0);
        _quad.br.vertices = Vec3(w, 0, 0);
        _quad.br.texCoords = Tex2F(u, v);
    }

    // The texture is premultiplied, so the colour is too.
    void updateQuadColor() {
        const unsigned a = static_cast<unsigned>(_displayedOpacity) * _textColor.a / 255;
        const Color4B c(static_cast<uint8_t>(_displayedColor.r * _textColor.r / 255 * a / 255),
                        static_cast<uint8_t>(_displayedColor.g * _textColor.g / 255 * a / 255),
                        static_cast<uint8_t>(_displayedColor.b * _textColor.b / 255 * a / 255),
                        static_cast<uint8_t>(a));
        _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = c;
    }

    std::string _text;
    std::string _systemFont;
    float _systemFontSize;  // points
    Size _dimensions;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    bool _contentDirty;
    Texture2D* _texture;              // owned
    GLProgramState* _programState;    // retained
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;
    Color4B _textColor;
};

} // namespace tessera
