/*
 * Wraps a Label in three widget classes, so that text takes part in the sizing, cloning and touch
 * states of the widget system. Each class keeps a pointer to its label, exposes it as the virtual
 * renderer and reports the label's content size as its own renderer size. Beside the pointer sits
 * a dirty flag for the fitting done in adaptRenderers. Clones pass through createCloneInstance and
 * copyClassSpecificProperties, so a property added to a class needs a place in the latter.
 */
#pragma once
// Display widgets that show text through one label fitted to the widget's size: system or
// TrueType text, character-map text and bitmap-font text.

#include <string>

#include "tessera/renderer/TSTexture2D.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace ui {

// Text in a system font or a TrueType font, with _type telling which of the two is in use. The
// shadow, outline and glow calls are effects on top of either kind.
class Text : public Widget {
public:
    enum class Type { SYSTEM = 0, TTF };

    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    // Returns the base type Ref, so one function signature can serve for creating any kind of
    // registered object.
    static Ref* createInstance();

    // The description is "Label" although the class is Text, so code that compares descriptions
    // has to look for "Label".
    std::string getDescription() const override { return "Label"; }
    bool init() override;
    virtual bool init(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;
    void setFontName(const std::string& name);
    // Refers to the member itself: the reference shows later font changes and ends with the
    // widget. Copy it to keep the old name.
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    // Only stores the choice; this call rescales nothing by itself.
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(const Color4B& color, int outlineSize = 1);
    void enableGlow(const Color4B& color);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    bool isShadowEnabled() const;
    Size getShadowOffset() const;
    float getShadowBlurRadius() const;
    Color4B getShadowColor() const;
    Color4B getEffectColor() const;
    int getOutlineSize() const;
    LabelEffect getLabelEffectType() const;

    virtual Size getAutoRenderSize();
    Node* getVirtualRenderer() override { return _labelRenderer; }
    // Gives a zero size while there is no label, so layout code can ask before initRenderer has
    // run.
    Size getVirtualRendererSize() const override {
        return _labelRenderer != nullptr ? _labelRenderer->getContentSize() : Size::ZERO;
    }

protected:
    // Protected, so outside code goes through create(), while subclasses can still construct the
    // base.
    Text() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void onStateChangedToNormal() override;
    void onStateChangedToPressed() override;
    // Deliberately empty: this class adds no look of its own for the disabled state.
    void onStateChangedToDisabled() override {}
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    void updateSize();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    float _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    // Starts raised, because a new label has not been fitted to the widget yet.
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

// Text built from a character map, cut into cells of _itemWidth by _itemHeight. The five members
// after the label pointer match the parameters of setProperty one for one.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static Ref* createInstance();

    std::string getDescription() const override { return "TextAtlas"; }
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;
    // Public here but protected in Text and TextBMFont, so outside code can ask a TextAtlas
    // directly to fit its label.
    void adaptRenderers() override;
    RenderFile getRenderFile() const;
    Node* getVirtualRenderer() override { return _labelAtlasRenderer; }
    Size getVirtualRendererSize() const override {
        return _labelAtlasRenderer != nullptr ? _labelAtlasRenderer->getContentSize() : Size::ZERO;
    }

protected:
    TextAtlas() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    void updateSize();

    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

// Text drawn with a bitmap font file. Both the file name and the text are kept in the widget as
// well as being meant for the label.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    static Ref* createInstance();

    std::string getDescription() const override { return "TextBMFont"; }
    void setFntFile(const std::string& fileName);
    void setString(const std::string& text);
    // Reads the widget's own copy, so it works even while the label pointer is null.
    const std::string& getString() const { return _stringValue; }
    int getStringLength() const;
    RenderFile getRenderFile() const;
    void resetRender();
    Node* getVirtualRenderer() override { return _labelBMFontRenderer; }
    Size getVirtualRendererSize() const override {
        return _labelBMFontRenderer != nullptr ? _labelBMFontRenderer->getContentSize() : Size::ZERO;
    }

protected:
    TextBMFont() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    void updateSize();

    Label* _labelBMFontRenderer = nullptr;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

} // namespace ui
} // namespace tessera
