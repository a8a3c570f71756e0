// Label: creation, font selection, properties, the dirty flags and the rebuild.

#include "tessera/text/TSLabel.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/core/TSUtils.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSFontFNT.h"

namespace tessera {

namespace {
// Font sizes closer to zero than this count as "not given" in setBMFontFilePath.
constexpr float kLabelEpsilon = 1.1920929e-7f;

// Stores a changed value and marks the content dirty.
template <typename T>
void labelChange(T* field, const T& value, bool* contentDirty) {
    if (*field == value) return;
    *field = value;
    *contentDirty = true;
}

// Allocates, runs `init` and autoreleases; null (the label deleted) when init fails.
template <typename Init>
Label* labelCreate(TextHAlignment h, TextVAlignment v, Init init) {
    auto* label = new (std::nothrow) Label(h, v);
    if (label == nullptr) return nullptr;
    if (!init(label)) {
        // Nobody else holds a reference yet, so the label can be deleted directly; its destructor
        // also takes back the event listeners that the constructor registered.
        delete label;
        return nullptr;
    }
    return autoreleased(label);
}
} // namespace

// ---------------------------------------------------------------- creation

Label* Label::create() {
    // Without a font of its own the label keeps the system font defaults that reset sets.
    return labelCreate(TextHAlignment::LEFT, TextVAlignment::TOP, [](Label*) { return true; });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // The setters only store values and set dirty flags. The text is drawn by the first
    // updateContent, so their order costs no extra rendering.
    return labelCreate(hAlignment, vAlignment, [&](Label* label) {
        label->setSystemFontName(font);
        label->setSystemFontSize(fontSize);
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return labelCreate(hAlignment, vAlignment, [&](Label* label) {
        if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
            log("Label: no font file %s", fontFilePath.c_str());
            return false;
        }
        TTFConfig config(fontFilePath, fontSize);
        // The font comes first, because a failure resets the label and would wipe text and
        // dimensions. In that case the label is still returned, empty and with the system font
        // defaults.
        if (label->setTTFConfig(config)) {
            label->setDimensions(dimensions.width, dimensions.height);
            label->setString(text);
        }
        return true;
    });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    return labelCreate(hAlignment, TextVAlignment::TOP, [&](Label* label) {
        if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) {
            log("Label: no font file %s", ttfConfig.fontFilePath.c_str());
            return false;
        }
        // Here an unusable font makes the creation fail, and the caller gets null.
        if (!label->setTTFConfig(ttfConfig)) return false;
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    return labelCreate(hAlignment, TextVAlignment::TOP, [&](Label* label) {
        // A size of 0 selects the size stated in the font file.
        if (!label->setBMFontFilePath(bmfontPath, imageOffset, 0)) return false;
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    // The character map variants set no text; it is to be given with setString afterwards.
    return labelCreate(TextHAlignment::LEFT, TextVAlignment::TOP, [&](Label* label) {
        return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return labelCreate(TextHAlignment::LEFT, TextVAlignment::TOP, [&](Label* label) {
        return label->setCharMap(texture, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return labelCreate(TextHAlignment::LEFT, TextVAlignment::TOP,
                       [&](Label* label) { return label->setCharMap(plistFile); });
}

// ---------------------------------------------------------------- life cycle

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
    : _currentLabelType(LabelKind::SYSTEM_FONT), _contentDirty(false), _numberOfLines(0), _outlineSize(0),
      _systemFontDirty(false), _systemFontSize(12), _textSprite(nullptr), _shadowNode(nullptr),
      _fontAtlas(nullptr), _reusedLetter(nullptr), _lengthOfString(0), _lineHeight(0), _lineSpacing(0),
      _additionalKerning(0), _lineBreakWithoutSpaces(false), _maxLineWidth(0), _labelWidth(0), _labelHeight(0),
      _hAlignment(hAlignment), _vAlignment(vAlignment), _textDesiredHeight(0), _letterOffsetY(0),
      _tailoredTopY(0), _tailoredBottomY(0), _currLabelEffect(LabelEffect::NORMAL), _uniformEffectColor(0),
      _uniformTextColor(0), _useDistanceField(false), _useA8Shader(false), _shadowDirty(false),
      _shadowEnabled(false), _shadowOpacity(0), _shadowBlurRadius(0), _clipEnabled(false), _blendFuncDirty(false),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED), _insideBounds(true), _isOpacityModifyRGB(false),
      _purgeTextureListener(nullptr), _resetTextureListener(nullptr), _enableWrap(true), _bmFontSize(-1),
      _bmfontScale(1), _overflow(Overflow::NONE), _originalFontSize(0) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Relies on the null pointers from the initialiser list, since reset releases whatever those
    // members hold.
    reset();
    // reset has put the alignment back to left and top, so the arguments are stored again.
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;

    // Both callbacks capture this, so the listeners must not stay registered beyond the label; the
    // destructor removes them.
    _purgeTextureListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
        purgeAtlas(event->getUserData());
    });
    _purgeTextureListener->retain();  // kept past a dispatcher that dropped every listener
    _eventDispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
    _resetTextureListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
        resetAtlas(event->getUserData());
    });
    _resetTextureListener->retain();
    _eventDispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
}

Label::~Label() {
    if (_fontAtlas != nullptr) Node::removeAllChildrenWithCleanup(true);
    // Emptied before dropBatchNodes, which writes to every sprite in the map: the letters were
    // children and may be gone by now.
    _letters.clear();
    dropBatchNodes();
    // Released after dropBatchNodes, which still detaches this sprite from its batch node.
    TS_SAFE_RELEASE_NULL(_reusedLetter);
    TS_SAFE_RELEASE(_fontAtlas);
    _fontAtlas = nullptr;
    // Removed from the dispatcher before the label's own references are dropped, so that no event
    // can reach a label being destroyed.
    _eventDispatcher->removeEventListener(_purgeTextureListener);
    _eventDispatcher->removeEventListener(_resetTextureListener);
    _purgeTextureListener->release();
    _resetTextureListener->release();
    TS_SAFE_RELEASE_NULL(_textSprite);
    TS_SAFE_RELEASE_NULL(_shadowNode);
}

// Returns the label to the state of a new one. It runs in the constructor and whenever a font
// cannot be loaded, and it takes the text, the effects and all children with it, including those
// added by callers.
void Label::reset() {
    TS_SAFE_RELEASE_NULL(_textSprite);
    TS_SAFE_RELEASE_NULL(_shadowNode);
    Node::removeAllChildrenWithCleanup(true);
    // As in the destructor, the map is emptied before the batch nodes go, because removed letters
    // may no longer exist.
    _letters.clear();
    dropBatchNodes();
    TS_SAFE_RELEASE_NULL(_reusedLetter);
    _lettersInfo.clear();
    TS_SAFE_RELEASE(_fontAtlas);
    _fontAtlas = nullptr;

    _currentLabelType = LabelKind::SYSTEM_FONT;
    _currLabelEffect = LabelEffect::NORMAL;
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf16Text.clear();
    _utf8Text.clear();

    _fontConfig = TTFConfig();
    _outlineSize = 0;
    _bmFontPath.clear();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12;

    _kernings.clear();
    _additionalKerning = 0;
    _lineHeight = 0;
    _lineSpacing = 0;
    _maxLineWidth = 0;
    _labelDimensions = Size::ZERO;
    _labelWidth = 0;
    _labelHeight = 0;
    _lineBreakWithoutSpaces = false;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;

    _effectColorF = Color4F(0, 0, 0, 1);
    _textColor = Color4B::WHITE;
    _textColorF = Color4F(1, 1, 1, 1);
    setColor(Color3B::WHITE);

    _shadowDirty = false;
    _shadowEnabled = false;
    _shadowBlurRadius = 0;
    _uniformEffectColor = 0;
    _useDistanceField = false;
    _useA8Shader = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _isOpacityModifyRGB = false;
    _insideBounds = true;
    _enableWrap = true;
    // Negative stands for no bitmap font size chosen so far.
    _bmFontSize = -1;
    _bmfontScale = 1;
    _overflow = Overflow::NONE;
    _originalFontSize = 0;
}

// Drops the page batch nodes; letters and the reused letter stop pointing into them.
void Label::dropBatchNodes() {
    // The pointers are cleared first, because a release below may free the node they lead to. The
    // letters themselves stay in the map and in the scene.
    if (_reusedLetter != nullptr) _reusedLetter->setBatchNode(nullptr);
    for (auto& entry : _letters) entry.second->setTextureAtlas(nullptr);
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->release();
    _batchNodes.clear();
}

// ---------------------------------------------------------------- fonts

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // Remembers the size the caller asked for. applyTTFConfig leaves this value alone when it
    // succeeds, so another size can be applied through it without losing the request.
    _originalFontSize = ttfConfig.fontSize;
    return applyTTFConfig(ttfConfig);
}

bool Label::applyTTFConfig(const TTFConfig& ttfConfig) {
    // The cache hands out a reference that has to be given back with releaseFontAtlas.
    // setFontAtlas takes one for the label, so the atlas survives that.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&ttfConfig);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _systemFontDirty = false;
    // Has to be set before setFontAtlas, which leaves effect and shader to this method only for
    // TrueType labels.
    _currentLabelType = LabelKind::TRUE_TYPE;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    FontAtlasCache::releaseFontAtlas(atlas);  // the label holds its own
    _fontConfig = ttfConfig;
    // An outline excludes a distance field. The stored configuration is adjusted too, because
    // resetAtlas loads the font from it again.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    // Comes last, when label type, effect and distance field flags are settled.
    chooseShaderProgram();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    // Zero takes the size from the font file, converted from pixels: 32 at a content scale of 2
    // becomes 16. A positive size is used as given, and a negative one leaves _bmFontSize as it
    // was.
    if (std::fabs(fontSize) < kLabelEpsilon) {
        // A file without a size keeps the label unscaled.
        auto* font = dynamic_cast<FontFNT*>(atlas->getFont());
        const int own = font != nullptr ? font->getConfiguredFontSize() : 0;
        if (own > 0) _bmFontSize = own / EngineServices::getInstance()->getContentScaleFactor();
    } else if (fontSize > 0) {
        _bmFontSize = fontSize;
    }
    _bmFontPath = bmfontFilePath;
    // The type is set before setFontAtlas, which chooses the shader for bitmap fonts itself and
    // looks at the type to decide that.
    _currentLabelType = LabelKind::BITMAP_FONT;
    setFontAtlas(atlas);
    FontAtlasCache::releaseFontAtlas(atlas);  // the label holds its own
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    // The three overloads differ only in how the cache finds the atlas; useCharMapAtlas does the
    // rest.
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Takes over the reference that the cache returned and gives it back once the label has its own. A
// null atlas means the load failed and resets the label.
bool Label::useCharMapAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _currentLabelType = LabelKind::CHAR_MAP;
    setFontAtlas(atlas);
    FontAtlasCache::releaseFontAtlas(atlas);  // the label holds its own
    return true;
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // With the same atlas nothing changes, not even the flags or _contentDirty. Callers that need
    // a new layout have to mark it themselves, as setBMFontSize does.
    if (atlas == _fontAtlas) return;
    // The batch nodes belong to pages of the old atlas and cannot serve the new one.
    dropBatchNodes();
    // The label's own reference: the caller keeps (and gives back) the one it had.
    TS_SAFE_RETAIN(atlas);
    TS_SAFE_RELEASE(_fontAtlas);
    _fontAtlas = atlas;
    // Created once and kept across font changes until reset or the destructor releases it. The
    // anchor is the top left corner.
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2(0, 1));
    }
    if (_fontAtlas != nullptr) {
        // Overwrites a height given with setLineHeight, which therefore has to be called after the
        // font is chosen.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // TrueType labels are left out because applyTTFConfig knows the outline setting and picks
    // effect and shader after this call.
    if (_currentLabelType != LabelKind::TRUE_TYPE) {
        _currLabelEffect = LabelEffect::NORMAL;
        chooseShaderProgram();
    }
}

void Label::setSystemFontName(const std::string& font) {
    if (font == _systemFont) return;
    _systemFont = font;
    // Only a flag is set here. updateContent gives up a font atlas still in use, and
    // getContentSize triggers it on this flag as well as on _contentDirty.
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (_systemFontSize == fontSize) return;
    _systemFontSize = fontSize;
    // A size set by the caller is also the requested size, just as in setTTFConfig.
    _originalFontSize = fontSize;
    _systemFontDirty = true;
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _systemFont = textDefinition._fontName;
    _systemFontSize = static_cast<float>(textDefinition._fontSize);
    _hAlignment = textDefinition._alignment;
    _vAlignment = textDefinition._vertAlignment;
    setDimensions(textDefinition._dimensions.width, textDefinition._dimensions.height);
    const Color3B& fill = textDefinition._fontFillColor;
    setTextColor(Color4B(fill.r, fill.g, fill.b, textDefinition._fontAlpha));
    const FontStroke& stroke = textDefinition._stroke;
    if (stroke._strokeEnabled && stroke._strokeSize > 0) {
        enableOutline(Color4B(stroke._strokeColor.r, stroke._strokeColor.g, stroke._strokeColor.b, stroke._strokeAlpha),
                      static_cast<int>(stroke._strokeSize));
    }
    const FontShadow& shadow = textDefinition._shadow;
    if (shadow._shadowEnabled) {
        // The shadow is black here, with only its opacity taken from the definition: 0.5 becomes
        // an alpha of 127, as the fraction is dropped.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(255 * shadow._shadowOpacity)), shadow._shadowOffset,
                     static_cast<int>(shadow._shadowBlur));
    }
}

// ---------------------------------------------------------------- text and properties

void Label::setString(const std::string& text) {
    if (text == _utf8Text) return;
    _utf8Text = text;
    _contentDirty = true;
    std::u16string utf16;
    // Text that cannot be converted leaves the previous UTF-16 text in place.
    if (StringUtils::UTF8ToUTF16(_utf8Text, utf16)) _utf16Text = utf16;
}

// Counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as 2.
int Label::getStringLength() {
    _lengthOfString = static_cast<int>(_utf16Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines() {
    // Layout computes the line count of atlas text, so a pending rebuild has to run first.
    if (_contentDirty) updateContent();
    if (_currentLabelType == LabelKind::SYSTEM_FONT) {
        int lines = 0;
        const size_t length = _utf16Text.length();
        if (length > 0) {
            lines = 1;
            // Counts line feeds except one in the last position: "a\nb" and "a\nb\n" both give 2.
            // Lines made by automatic wrapping are not included, and an empty text has 0.
            for (size_t i = 0; i + 1 < length; ++i) lines += _utf16Text[i] == u'\n' ? 1 : 0;
        }
        _numberOfLines = lines;
    }
    return _numberOfLines;
}

void Label::setTextColor(const Color4B& color) {
    // System font text has its colour drawn into the sprite by way of makeFontDefinition, so a new
    // colour means a new sprite. Atlas text needs no new layout for it.
    if (_currentLabelType == LabelKind::SYSTEM_FONT && _textColor != color) _contentDirty = true;
    _textColor = color;
    _textColorF = Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void Label::setDimensions(float width, float height) {
    // In this mode the height follows from the text, so a requested height is ignored.
    if (_overflow == Overflow::RESIZE_HEIGHT) height = 0;
    if (height == _labelHeight && width == _labelWidth) return;
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    // The box width is also the wrapping width, replacing one set with setMaxLineWidth.
    _maxLineWidth = width;
    _contentDirty = true;
    // A new box may have room for larger text, so fitting starts again from the requested size if
    // one is recorded.
    if (_overflow == Overflow::SHRINK && _originalFontSize > 0) restoreRequestedFontSize();
}

void Label::setMaxLineWidth(float maxLineWidth) {
    // A fixed label width takes precedence: as long as it is not 0, the call has no effect.
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    labelChange(&_lineBreakWithoutSpaces, breakWithoutSpace, &_contentDirty);
}

void Label::setLineHeight(float height) {
    labelChange(&_lineHeight, height, &_contentDirty);
}

// A label drawn as one system font sprite reports 0. Otherwise the height includes the scale of a
// bitmap font.
float Label::getLineHeight() const { return _textSprite != nullptr ? 0.0f : _lineHeight * _bmfontScale; }

void Label::setLineSpacing(float height) {
    labelChange(&_lineSpacing, height, &_contentDirty);
}

void Label::setAdditionalKerning(float space) {
    labelChange(&_additionalKerning, space, &_contentDirty);
}

void Label::enableWrap(bool enable) {
    // Wrapping cannot be changed while the height follows the text, nor for system font labels.
    // setOverflow depends on this check and calls enableWrap before it switches the mode.
    if (enable == _enableWrap || _overflow == Overflow::RESIZE_HEIGHT ||
        _currentLabelType == LabelKind::SYSTEM_FONT) {
        return;
    }
    _enableWrap = enable;
    restoreShrunkFontSize();
    _contentDirty = true;
}

void Label::setOverflow(Overflow overflow) {
    if (_overflow == overflow) return;
    // Combinations that a label type does not support are ignored, and the previous mode stays in
    // force.
    if (_currentLabelType == LabelKind::CHAR_MAP && overflow == Overflow::SHRINK) return;
    if (_currentLabelType == LabelKind::SYSTEM_FONT && (overflow == Overflow::CLAMP || overflow == Overflow::SHRINK)) {
        return;
    }
    // Must precede the assignment of _overflow: once the mode is RESIZE_HEIGHT, enableWrap returns
    // at once and wrapping could stay off.
    if (overflow == Overflow::RESIZE_HEIGHT) {
        setDimensions(_labelDimensions.width, 0);
        enableWrap(true);
    }
    _overflow = overflow;
    restoreShrunkFontSize();
    _contentDirty = true;
}

void Label::setBMFontSize(float fontSize) {
    if (_currentLabelType == LabelKind::BITMAP_FONT) {
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
        // Set explicitly, because setFontAtlas returns early when the cache delivers the atlas
        // already in use, although the size has changed.
        _contentDirty = true;
    }
    // Stored after the reload, since a failed load runs reset, which clears this value.
    _originalFontSize = fontSize;
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // The flag is for atlas text; the sprites of system font text get the new function directly
    // below.
    _blendFuncDirty = true;
    if (_textSprite != nullptr) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode != nullptr) _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB == _isOpacityModifyRGB) return;
    _isOpacityModifyRGB = isOpacityModifyRGB;
    updateColor();
}

// ---------------------------------------------------------------- rebuild

void Label::updateContent() {
    // Rebuilds what is displayed in one of two ways. With a font atlas, the text is converted,
    // kerned and laid out as letters; without one, it is drawn into a single sprite, with a second
    // one for the shadow. A changed system font is handled first, because dropping the atlas here
    // decides which way is taken.
    if (_systemFontDirty) {
        if (_fontAtlas != nullptr) {
            // Switched to the system font.
            dropBatchNodes();
            TS_SAFE_RELEASE(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    // Released on both ways, so a label that moved from the system font to an atlas does not keep
    // its old sprites.
    TS_SAFE_RELEASE_NULL(_textSprite);
    TS_SAFE_RELEASE_NULL(_shadowNode);

    if (_fontAtlas != nullptr) {
        std::u16string utf16;
        if (StringUtils::UTF8ToUTF16(_utf8Text, utf16)) _utf16Text = utf16;
        // Needs the converted text and must precede the layout, so that the kernings match the
        // characters being placed.
        computeKernings();
        // The dirty flag is left alone on this exit, because the nested rebuild has already dealt
        // with it.
        if (!layoutText()) return;  // a shrink rebuilt the label at a smaller size
    } else {
        const FontDefinition definition = makeFontDefinition();
        // Text and shadow are made from the same definition, so their size, font and alignment
        // agree.
        createTextSprite(definition);
        if (_shadowEnabled) createShadowSprite(definition);
    }
    _contentDirty = false;
}

void Label::computeKernings() {
    // Cleared first, so that a label without an atlas or font has no kernings left from an earlier
    // text.
    _kernings.clear();
    if (_fontAtlas != nullptr && _fontAtlas->getFont() != nullptr) {
        _kernings = _fontAtlas->getFont()->getKerningsForText(_utf16Text);
    }
}

FontDefinition Label::makeFontDefinition() const {
    FontDefinition definition;
    definition._fontName = _systemFont;
    definition._fontSize = utils::clampToInt(_systemFontSize);  // sizes come from layout files
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
    // Always off, because the shadow is a sprite of its own, made by createShadowSprite.
    definition._shadow._shadowEnabled = false;
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
        definition._stroke._strokeEnabled = true;
        definition._stroke._strokeSize = _outlineSize;
        // Colour parts from 0 to 1 are scaled to bytes and truncated: 0.5 becomes 127.
        definition._stroke._strokeColor = Color3B(static_cast<uint8_t>(_effectColorF.r * 255),
                                                  static_cast<uint8_t>(_effectColorF.g * 255),
                                                  static_cast<uint8_t>(_effectColorF.b * 255));
        definition._stroke._strokeAlpha = static_cast<uint8_t>(_effectColorF.a * 255);
    } else {
        definition._stroke._strokeEnabled = false;
    }
    return definition;
}

// ---------------------------------------------------------------- atlas purge

void Label::purgeAtlas(void* atlas) {
    // The event reaches every label, so each compares the atlas named in it with its own. Only
    // TrueType labels react.
    if (_fontAtlas == nullptr || _currentLabelType != LabelKind::TRUE_TYPE || atlas != _fontAtlas) return;
    // Keeps the label alive until the end of the method, whatever the steps between release.
    retain();
    // The letters stay in the scene but must not go on using textures of the purged atlas.
    // resetAtlas fetches them again.
    for (auto& entry : _letters) entry.second->setTexture(static_cast<Texture2D*>(nullptr));
    dropBatchNodes();
    // The pointer stays until the reset event names the same atlas.
    TS_SAFE_RELEASE(_fontAtlas);
    release();
}

void Label::resetAtlas(void* atlas) {
    if (_fontAtlas == nullptr || _currentLabelType != LabelKind::TRUE_TYPE || atlas != _fontAtlas) return;
    retain();
    // Only cleared, not released: purgeAtlas has given this reference back already. With null
    // here, setFontAtlas neither releases it a second time nor mistakes a new atlas at the same
    // address for the old one.
    _fontAtlas = nullptr;
    setTTFConfig(_fontConfig);
    // Walks a copy, so that changes to _letters during the loop cannot invalidate the iteration.
    // If the font failed to load, reset has emptied the map and nothing is done.
    for (auto& entry : std::unordered_map<int, Sprite*>(_letters)) getLetter(entry.first);
    release();
}

// ---------------------------------------------------------------- Node

std::string Label::getDescription() const {
    char head[64];
    // The buffer holds only the fixed part and the tag; the text is appended as a string, so its
    // length is not limited.
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = >", _tag);
    return head + _utf8Text;
}

const Size& Label::getContentSize() const {
    // Rebuilds on demand, which is why a const getter casts constness away. Reading the size after
    // changing several properties costs one rebuild, not one for each change.
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    // Called for its effect: the size must be up to date before Node computes the box from it.
    getContentSize();
    return Node::getBoundingBox();
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    // The text sprite and its shadow are held in members of their own, so the value is passed on
    // to them here.
    if (_textSprite != nullptr) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode != nullptr) _shadowNode->setGlobalZOrder(globalZOrder);
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite != nullptr) _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode != nullptr) _shadowNode->setCameraMask(mask, applyChildren);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    Node::removeAllChildrenWithCleanup(cleanup);
    // The map holds plain pointers, which must not outlast the removal of the sprites.
    _letters.clear();
}

void Label::removeChild(Node* child, bool cleanup) {
    Node::removeChild(child, cleanup);
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        // The pointer is only compared, not followed, because the child may have been freed by the
        // removal above. A sprite appears at most once, so the search stops there.
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_textSprite != nullptr) {
        // Uses _displayedColor, which the Node call above has just worked out from the parent's
        // colour, so that call has to come first.
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode != nullptr) _shadowNode->updateDisplayedColor(_displayedColor);
    }
    for (auto& entry : _letters) entry.second->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode != nullptr) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
    // The letters get the opacity already combined with the parent's, as the colour does above.
    for (auto& entry : _letters) entry.second->updateDisplayedOpacity(_displayedOpacity);
}

} // namespace tessera
