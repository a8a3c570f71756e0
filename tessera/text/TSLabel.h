#pragma once
// The engine's text node. A label shows UTF-8 text with one of four font kinds: a
// TrueType file rendered glyph by glyph into a shared font atlas, a bitmap font (".fnt"),
// a character map, or the device's system font rendered whole into one texture. Setters
// only mark the label dirty; the content is rebuilt when the label is next visited,
// measured or asked for a letter. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSLabelProtocol.h"
#include "tessera/text/TSLabelTypes.h"

namespace tessera {

class EventListenerCustom;
class SpriteBatchNode;

// Effects of a label; ALL only as an argument of disableEffect.
enum class LabelEffect : int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ALL = 4,
};

// A letter handed out by Label::getLetter: a handle whose moves, tints and fades rewrite
// its glyph's quad in the label's page; it never draws itself.
class LabelLetter : public Sprite {
public:
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect);

    void updateTransform() override;
    void updateColor() override;
    using Sprite::draw;
    void draw(Renderer*, const Mat4&, uint32_t) override {}
};

class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class LabelKind : int32_t { TRUE_TYPE = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };
    // What a label does with text that does not fit its dimensions.
    enum class Overflow : int32_t {
        NONE = 0,
        CLAMP = 1,          // letters outside the box are hidden
        SHRINK = 2,         // the font shrinks one unit at a time until the text fits
        RESIZE_HEIGHT = 3,  // the height follows the text
    };

    // Alignments left and top; a system-font label without text.
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the font file does not exist; an empty system-font label when it cannot
    // be opened.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the font file does not exist or cannot be opened.
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    // --- the label's own virtual operations, in their fixed order -------------------
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    // fontSize 0 takes the file's own size; a negative one keeps the current size.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    virtual void setTextColor(const Color4B& color);
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    virtual void updateContent();
    // The letter's sprite handle, made on first request; null for system-font labels,
    // indexes outside the text and letters without a glyph.
    virtual Sprite* getLetter(int letterIndex);
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    // The label takes a reference of its own; the caller's stays the caller's.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual bool layoutText();
    virtual void chooseShaderProgram();
    // --- end of the virtual operations --------------------------------------------

    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelKind getLabelType() const { return _currentLabelType; }
    // The system-font description of the current text, effects and box.
    FontDefinition getFontDefinition() const { return makeFontDefinition(); }

    int getStringLength();
    int getStringNumLines();
    const Color4B& getTextColor() const { return _textColor; }

    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setLineHeight(float height);
    float getLineHeight() const;
    void setLineSpacing(float height);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    void setBMFontSize(float fontSize);
    float getBMFontSize() const { return _bmFontSize; }
    // The size the font was asked for before any shrinking.
    float getRequestedFontSize() const { return _originalFontSize; }
    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    bool isShadowEnabled() const { return _shadowEnabled; }
    Size getShadowOffset() const { return _shadowOffset; }
    float getShadowBlurRadius() const { return _shadowBlurRadius; }
    Color4F getShadowColor() const { return _shadowColor4F; }
    Color4F getEffectColor() const { return _effectColorF; }
    float getOutlineSize() const { return _outlineSize; }
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }

    // --- Node -------------------------------------------------------------------------
    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    const Size& getContentSize() const override;
    using Node::removeChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void updateColor() override;

    Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

protected:
    // One per UTF-16 unit of the last layout. Positions are the letter's top-left in a
    // frame whose origin is the text block's top-left, y up.
    struct LetterInfo {
        char16_t utf16Char = 0;
        bool valid = false;
        float positionX = 0;
        float positionY = 0;
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    void reset();
    bool applyTTFConfig(const TTFConfig& ttfConfig);
    bool useCharMapAtlas(FontAtlas* atlas);
    void dropBatchNodes();
    void computeKernings();
    FontDefinition makeFontDefinition() const;
    void createTextSprite(const FontDefinition& definition);
    void createShadowSprite(const FontDefinition& definition);
    void drawContent(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    void onDraw(const Mat4& transform);
    void drawShadowPass();
    void drawPages();
    void purgeAtlas(void* atlas);
    void resetAtlas(void* atlas);

    // Layout (TSLabelLayout.cpp).
    bool wrapText(bool byWord);
    int tokenLength(int index, int textLength, bool byWord) const;
    void recordLetterInfo(const Vec2& point, char16_t unit, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char16_t unit);
    void updateFontScale();
    void computeLineOffsets();
    bool buildQuads(bool clampOnly);
    bool overflowsVertically() const;
    bool overflowsHorizontally() const;
    float currentFontSize() const;
    void applyFontSize(float fontSize, bool rebuild = true);
    void restoreRequestedFontSize();
    void restoreShrunkFontSize();
    bool shrinkToFit(bool (Label::*test)() const);
    void refreshLetterSprites();
    void setLetterScale(Sprite* sprite) const;
    bool letterDefinition(char16_t unit, LetterDefinition* out) const;

    LabelKind _currentLabelType;
    bool _contentDirty;
    std::u16string _utf16Text;
    std::string _utf8Text;
    int _numberOfLines;
    std::string _bmFontPath;
    TTFConfig _fontConfig;
    float _outlineSize;  // system-font path
    bool _systemFontDirty;
    std::string _systemFont;
    float _systemFontSize;
    Sprite* _textSprite;    // retained
    Sprite* _shadowNode;    // retained
    FontAtlas* _fontAtlas;  // one reference of the label's own
    std::vector<SpriteBatchNode*> _batchNodes;  // each retained; one per page
    std::vector<LetterInfo> _lettersInfo;
    Sprite* _reusedLetter;  // retained; writes every quad
    Rect _reusedRect;
    int _lengthOfString;
    float _lineHeight;
    float _lineSpacing;
    float _additionalKerning;
    std::vector<int> _kernings;  // empty: no kerning
    bool _lineBreakWithoutSpaces;
    float _maxLineWidth;
    Size _labelDimensions;
    float _labelWidth;
    float _labelHeight;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    float _textDesiredHeight;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY;
    float _tailoredTopY;
    float _tailoredBottomY;
    LabelEffect _currLabelEffect;
    Color4F _effectColorF;
    Color4B _textColor;
    Color4F _textColorF;
    QuadCommand _quadCommand;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    int _uniformEffectColor;
    int _uniformTextColor;
    bool _useDistanceField;
    bool _useA8Shader;
    bool _shadowDirty;
    bool _shadowEnabled;
    Size _shadowOffset;
    Color4F _shadowColor4F;
    Color3B _shadowColor3B;
    uint8_t _shadowOpacity;
    float _shadowBlurRadius;
    bool _clipEnabled;
    bool _blendFuncDirty;
    BlendFunc _blendFunc;
    bool _insideBounds;
    bool _isOpacityModifyRGB;
    std::unordered_map<int, Sprite*> _letters;  // children of the label
    EventListenerCustom* _purgeTextureListener;  // retained
    EventListenerCustom* _resetTextureListener;  // retained
    bool _enableWrap;
    float _bmFontSize;   // -1: not set
    float _bmfontScale;
    Overflow _overflow;
    float _originalFontSize;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

} // namespace tessera
