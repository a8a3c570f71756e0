/*
 * Declares a widget that shows one of three Scale9Sprite renderers according to its state, with a
 * Label for the title. Each image has its own set of fields: file name, texture type, natural
 * size, cap insets, a loaded flag and a flag for pending fitting, so one image can be replaced
 * without touching the others. Public calls change that data, while the protected overrides are
 * the hooks through which the base Widget creates the renderers, reports size and state changes
 * and asks for a new fit.
 */
#pragma once
// The push button: normal, pressed and disabled images, an optional title, zoom while pressed.

#include <string>

#include "tessera/renderer/TSTexture2D.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

// Used here through pointers alone, so a forward declaration is enough; code that calls into the
// title label must include its header itself.
class Label;

namespace ui {

class Scale9Sprite;

class Button : public Widget {
public:
    enum class FontType { SYSTEM = 0, TTF, BMFONT };

    static Button* create();
    // Just the normal image is required. A single texType covers the three names, so images of
    // mixed types need the separate load calls.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();
    ~Button() override;

    std::string getDescription() const override { return "Button"; }
    bool init() override;
    // Both init forms are virtual overloads. A subclass that declares just one of them hides the
    // other from calls made through the subclass type.
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType);

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    void resetNormalRender();
    void resetPressedRender();
    void resetDisabledRender();
    RenderFile getNormalFile() const;
    RenderFile getPressedFile() const;
    RenderFile getDisabledFile() const;

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    // Gives a reference to the member, so it follows later changes and must not outlive the
    // button; copy the Rect to keep a value.
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    // Stores the number as it is, with no range check and no redraw.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    // The size is kept as an int, so a fractional size such as 12.5 can never come back from here.
    float getTitleFontSize() const { return static_cast<float>(_fontSize); }
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    void setTitleAlignment(TextHAlignment hAlignment);
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    // Can be null, because the field starts that way; check it before use.
    Label* getTitleRenderer() const { return _titleRenderer; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    virtual Size getNormalTextureSize() const { return _normalTextureSize; }
    virtual Size getTitleOrImageSize() const;

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

protected:
    // Protected, so outside code has to go through create, while subclasses can still be built on
    // top.
    Button();

    void initRenderer() override;
    void onSizeChanged() override;
    void onStateChangedToNormal() override;
    void onStateChangedToPressed() override;
    void onStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    bool hasRenderers(const char* call) const;
    void createTitleRendererIfNeeded();
    void updateContentSize();
    void setupNormalTexture(bool loaded);
    // Static because it touches no button state: the renderer, name and type all come in as
    // arguments.
    static void buttonLoad(Scale9Sprite* renderer, const std::string& name, TextureResType type);

    // These start as null, so a button that was constructed but not initialised can be recognised.
    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    bool _pressedActionEnabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    // These start as true, marking the three renderers as still to be fitted to the content size.
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    int _fontSize = 10;
    FontType _type = FontType::SYSTEM;
    std::string _fontName;
};

} // namespace ui
} // namespace tessera
