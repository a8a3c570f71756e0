// Label drawing: the visit, the two command paths, the program per effect, the shadow
// pass, quad colours, the system-font sprites, effects and letter sprites.

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/text/TSLabel.h"

namespace tessera {

namespace {
// Shared by the whole-label and the single-letter colour updates, so both write the same form.
// With premultiply, (200, 100, 50) at opacity 128 becomes (100, 50, 25, 128); the products are
// computed as int, so they cannot overflow a byte before the division.
Color4B labelDrawColor(const Color3B& color, uint8_t opacity, bool premultiply) {
    Color4B c(color.r, color.g, color.b, opacity);
    if (premultiply) {
        c.r = static_cast<uint8_t>(c.r * opacity / 255);
        c.g = static_cast<uint8_t>(c.g * opacity / 255);
        c.b = static_cast<uint8_t>(c.b * opacity / 255);
    }
    return c;
}
} // namespace

// ---------------------------------------------------------------- programs

void Label::chooseShaderProgram() {
    // Stays null for a glow without distance-field glyphs: the current program is then kept and
    // only its text colour location is looked up again.
    GLProgramState* state = nullptr;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL: {
        // The order of the tests is the priority: distance field, then A8 glyphs, then the shadow.
        // The last two names follow draw(): with a shadow the quads are drawn under two transforms
        // in onDraw(), which takes a program that applies the matrix itself.
        const char* name = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                           : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                           : _shadowEnabled  ? GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR
                                             : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        state = GLProgramState::getOrCreateWithGLProgramName(name);
        break;
    }
    case LabelEffect::OUTLINE:
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE);
        break;
    case LabelEffect::GLOW:
        if (_useDistanceField) {
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW);
        }
        break;
    default: return;
    }
    if (state != nullptr) setGLProgramState(state);
    GLProgram* program = getGLProgramState() != nullptr ? getGLProgramState()->getGLProgram() : nullptr;
    if (program == nullptr) return;
    // Uniform locations belong to one program, so they are read again after each choice. The
    // effect colour is looked up only for outline and glow, the effects that use it.
    if (state != nullptr && _currLabelEffect != LabelEffect::NORMAL) {
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
    }
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

// ---------------------------------------------------------------- visit and draw

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || (_utf8Text.empty() && _children.empty())) return;
    // Content comes first, because the steps below rely on its results: whether there is a text
    // sprite, and the content size that draw() tests against the view.
    if (_systemFontDirty || _contentDirty) updateContent();

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & FLAGS_DIRTY_MASK))) {
        // The label is moved by the offset for a moment so that its own transform code yields the
        // shadow's matrix. At (100, 50) with an offset of (2, -2), the matrix is computed for
        // (102, 48). As the offset is added to the position, it lies in the parent's space and
        // does not turn with the label.
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        // Without the flags getNodeToParentTransform() could return the matrix cached for the
        // unshifted position. They are raised again after the position is restored, so that the
        // shifted matrix is not reused for the label itself.
        _transformDirty = _inverseDirty = true;
        _shadowTransform = parentTransform * getNodeToParentTransform();
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // A label outside the visiting camera still goes on when it has children or a text sprite,
    // since these are visited as nodes of their own. The return has to stay ahead of pushMatrix(),
    // which is paired with the popMatrix() at the end.
    if (_children.empty() && _textSprite == nullptr && !visibleByCamera) return;

    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    if (_children.empty()) {
        drawContent(visibleByCamera, renderer, flags);
    } else {
        // The split below needs sorted children: those with a negative local order are drawn
        // behind the text, and the second loop carries on from the same index with the rest in
        // front of it.
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        drawContent(visibleByCamera, renderer, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Label::drawContent(bool visibleByCamera, Renderer* renderer, uint32_t flags) {
    if (_textSprite != nullptr) {
        // The shadow goes first so that the text covers it. Neither sprite is added as a child, so
        // the child loops in visit() do not reach them and they are visited here.
        if (_shadowNode != nullptr) _shadowNode->visit(renderer, _modelViewTransform, flags);
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_batchNodes.empty() || _lengthOfString <= 0) return;
    Camera* visiting = Camera::getVisitingCamera();
    // The result of the bounds test is kept in _insideBounds and reused while the default camera
    // is visiting and neither it nor the label has moved. With another camera the kept answer
    // could belong to a different view, so it is tested each time.
    if (visiting != Camera::getDefaultCamera() || (flags & FLAGS_TRANSFORM_DIRTY) ||
        (visiting != nullptr && visiting->isViewProjectionUpdated())) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) return;

    // Without a shadow, bitmap and character-map quads need no uniforms of the label's own and a
    // single pass, so they go out as a plain quad command. Everything else needs onDraw() to set
    // colours or draw more than once.
    if (!_shadowEnabled &&
        (_currentLabelType == LabelKind::BITMAP_FONT || _currentLabelType == LabelKind::CHAR_MAP)) {
        // Letters that were moved write their corners into the page's quads here, before the
        // command is given those quads.
        for (auto& entry : _letters) entry.second->updateTransform();
        TextureAtlas* page = _batchNodes[0]->getTextureAtlas();
        _quadCommand.init(_globalZOrder, page->getTexture()->getName(), getGLProgramState(), _blendFunc,
                          page->getQuads(), page->getTotalQuads(), transform, flags);
        renderer->addCommand(&_quadCommand);
    } else {
        _customCommand.init(_globalZOrder, transform, flags);
        // The function runs later, when the renderer reaches the command, so the transform is
        // copied into it. It also holds this, so the label has to live until then. Both commands
        // are members because the renderer is given their address.
        _customCommand.func = [this, transform]() { onDraw(transform); };
        renderer->addCommand(&_customCommand);
    }
}

void Label::drawPages() {
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->getTextureAtlas()->drawQuads();
}

void Label::onDraw(const Mat4& transform) {
    GLProgram* program = getGLProgramState()->getGLProgram();
    // The program has to be in use before any uniform is set, and the shadow is drawn first so
    // that the text lies over it.
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_shadowEnabled) drawShadowPass();

    // Needed even though the shadow pass sets these uniforms as well, since that pass leaves the
    // shadow's transform in them.
    program->setUniformsForBuiltins(transform);
    for (auto& entry : _letters) entry.second->updateTransform();
    if (_currentLabelType == LabelKind::TRUE_TYPE) {
        const Color4F& text = _textColorF;
        const Color4F& effect = _effectColorF;
        switch (_currLabelEffect) {
        case LabelEffect::OUTLINE:
            // Outline and text first, then the text alone over it.
            program->setUniformLocationWith4f(_uniformTextColor, text.r, text.g, text.b, text.a);
            program->setUniformLocationWith4f(_uniformEffectColor, effect.r, effect.g, effect.b, effect.a);
            drawPages();
            // Zero alpha in the effect colour marks the second pass, which is the drawPages() call
            // after the switch. An outlined label is thus drawn twice, or three times with a
            // shadow.
            program->setUniformLocationWith4f(_uniformEffectColor, effect.r, effect.g, effect.b, 0);
            break;
        case LabelEffect::GLOW:
            program->setUniformLocationWith4f(_uniformEffectColor, effect.r, effect.g, effect.b, effect.a);
            program->setUniformLocationWith4f(_uniformTextColor, text.r, text.g, text.b, text.a);
            break;
        default: program->setUniformLocationWith4f(_uniformTextColor, text.r, text.g, text.b, text.a); break;
        }
    }
    drawPages();
}

// The same quads again under the shadow's transform, in the shadow's colour.
void Label::drawShadowPass() {
    GLProgram* program = getGLProgramState()->getGLProgram();
    const Color4F& shadow = _shadowColor4F;
    // TrueType labels take their colour from uniforms, so the shadow needs only other uniform
    // values and leaves the quads' colours alone. onDraw() sets the real colours again afterwards.
    if (_currentLabelType == LabelKind::TRUE_TYPE) {
        program->setUniformLocationWith4f(_uniformTextColor, shadow.r, shadow.g, shadow.b, shadow.a);
        // The effect colour becomes the shadow's as well, or the outline or glow would keep its
        // own colour inside the shadow.
        if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) {
            program->setUniformLocationWith4f(_uniformEffectColor, shadow.r, shadow.g, shadow.b, shadow.a);
        }
        program->setUniformsForBuiltins(_shadowTransform);
        for (auto& entry : _letters) entry.second->updateTransform();
        drawPages();
        return;
    }
    // These labels carry colour in their quads, so the label itself is recoloured for one pass and
    // then put back. The real colour is saved rather than the displayed one, because that is what
    // setColor() takes.
    const Color3B color = _realColor;
    const uint8_t opacity = _displayedOpacity;
    // Opacity is swapped before setColor(), here and when restoring, so that quads rewritten by
    // the colour change get the matching alpha.
    _displayedOpacity = _shadowOpacity;
    setColor(_shadowColor3B);
    program->setUniformsForBuiltins(_shadowTransform);
    for (auto& entry : _letters) entry.second->updateTransform();
    drawPages();
    _displayedOpacity = opacity;
    setColor(color);
}

void Label::updateColor() {
    if (_batchNodes.empty()) return;
    // One colour is written to every quad of every page, so colours that single letters had
    // written there are replaced.
    const Color4B color = labelDrawColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i) {
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
            atlas->updateQuad(&quads[i], i);
        }
    }
}

// ---------------------------------------------------------------- system font

void Label::createTextSprite(const FontDefinition& definition) {
    // Set before anything can fail, so getLetter() returns null for this label even when no sprite
    // could be made.
    _currentLabelType = LabelKind::SYSTEM_FONT;
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr || !texture->initWithString(_utf8Text.c_str(), definition)) {
        // Empty text has nothing to render, so its failure is not logged; the size still drops to
        // zero.
        if (!_utf8Text.empty()) log("Label: cannot render \"%s\" with font %s", _utf8Text.c_str(), _systemFont.c_str());
        TS_SAFE_RELEASE(texture);
        setContentSize(Size::ZERO);
        return;
    }
    // The pointer is overwritten, so an earlier sprite must have been released before this call.
    _textSprite = Sprite::createWithTexture(texture);
    texture->release();  // the sprite holds it
    if (_textSprite == nullptr) return;
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    // The sprite keeps the blend function it chose for its texture unless one was set on the
    // label.
    if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
    // As the sprite is not a child, this reference is what keeps it alive. For the same reason
    // camera mask, global order, colour and opacity are all copied to it by hand.
    _textSprite->retain();
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createShadowSprite(const FontDefinition& definition) {
    if (_textSprite == nullptr) return;
    Sprite* shadow = nullptr;
    // When the text has no stroke and already has the shadow's colour and alpha, a second
    // rendering would look the same, so the text's texture is shared.
    if (!definition._stroke._strokeEnabled && definition._fontFillColor == _shadowColor3B &&
        definition._fontAlpha == _shadowOpacity) {
        shadow = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDefinition = definition;
        shadowDefinition._fontFillColor = _shadowColor3B;
        shadowDefinition._fontAlpha = _shadowOpacity;
        // The stroke takes the shadow's colour too, which gives the shadow the full outlined shape
        // in one colour.
        shadowDefinition._stroke._strokeColor = _shadowColor3B;
        shadowDefinition._stroke._strokeAlpha = _shadowOpacity;
        auto* texture = new (std::nothrow) Texture2D();
        if (texture != nullptr && texture->initWithString(_utf8Text.c_str(), shadowDefinition)) {
            shadow = Sprite::createWithTexture(texture);
        }
        // Runs after success as well: the sprite holds its own reference, so this one is given up
        // either way.
        TS_SAFE_RELEASE(texture);
    }
    if (shadow == nullptr) return;
    if (_blendFuncDirty) shadow->setBlendFunc(_blendFunc);
    shadow->setCameraMask(getCameraMask());
    shadow->setGlobalZOrder(getGlobalZOrder());
    shadow->setAnchorPoint(Vec2::ZERO);
    // Measured in the label's own space, because the sprite is visited under the label's
    // transform; it therefore turns and scales with the label.
    shadow->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    shadow->retain();
    shadow->updateDisplayedColor(_displayedColor);
    shadow->updateDisplayedOpacity(_displayedOpacity);
    _shadowNode = shadow;
}

// ---------------------------------------------------------------- effects

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    _shadowEnabled = true;
    _shadowDirty = true;
    _shadowOffset = offset;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    // Sprites are touched only while the content is up to date; with a rebuild pending, just the
    // settings are stored.
    if (!_systemFontDirty && !_contentDirty && _textSprite != nullptr) {
        const FontDefinition definition = makeFontDefinition();
        if (_shadowNode != nullptr) {
            // _shadowColor4F still holds the previous colour at this point, which is why it is
            // assigned only further down. A new colour means rendering the sprite again, while a
            // new offset alone just moves it.
            if (shadowColor != _shadowColor4F) {
                TS_SAFE_RELEASE_NULL(_shadowNode);
                createShadowSprite(definition);
            } else {
                _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            }
        } else {
            createShadowSprite(definition);
        }
    }
    _shadowColor4F = Color4F(shadowColor.r / 255.0f, shadowColor.g / 255.0f, shadowColor.b / 255.0f,
                             shadowColor.a / 255.0f);
    if (_currentLabelType == LabelKind::BITMAP_FONT || _currentLabelType == LabelKind::CHAR_MAP) {
        // With the shadow on, draw() sends these labels through onDraw(), so they need the program
        // that applies the model-view matrix.
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // A size of zero or less is ignored unless an outline is already active.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) return;
    const Color4F color(outlineColor.r / 255.0f, outlineColor.g / 255.0f, outlineColor.b / 255.0f,
                        outlineColor.a / 255.0f);
    if (_currentLabelType == LabelKind::TRUE_TYPE) {
        _effectColorF = color;
        // Only another size calls for a new font configuration. A change of colour alone is picked
        // up from _effectColorF at the next onDraw().
        if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else if (!(_effectColorF == color) || _outlineSize != outlineSize) {
        // For the other kinds the content is marked for rebuilding, which visit() does before
        // drawing; an unchanged colour and size skip that work.
        _effectColorF = color;
        _currLabelEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelKind::TRUE_TYPE) return;
    // Glow needs distance-field glyphs, so the font is switched over once and its outline size
    // cleared. This has to precede chooseShaderProgram(), which picks the glow program only when
    // distance fields are in use.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = Color4F(glowColor.r / 255.0f, glowColor.g / 255.0f, glowColor.b / 255.0f, glowColor.a / 255.0f);
    chooseShaderProgram();
}

void Label::disableEffect() {
    disableEffect(LabelEffect::GLOW);
    disableEffect(LabelEffect::OUTLINE);
    disableEffect(LabelEffect::SHADOW);
}

void Label::disableEffect(LabelEffect effect) {
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            if (_currentLabelType == LabelKind::TRUE_TYPE) {
                // A TrueType outline is part of the font configuration, so turning it off means
                // setting a configuration with outline size 0 and laying out the content again.
                TTFConfig config = _fontConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            TS_SAFE_RELEASE_NULL(_shadowNode);
            // Bitmap and character-map quads go back to the quad command, whose vertices
            // are already transformed: the program without the model-view matrix again.
            if (_currentLabelType == LabelKind::BITMAP_FONT || _currentLabelType == LabelKind::CHAR_MAP) {
                chooseShaderProgram();
            }
        }
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect == LabelEffect::GLOW) {
            // Only the effect and the program change. The font keeps its distance-field
            // configuration, so a later enableGlow() need not set it again.
            _currLabelEffect = LabelEffect::NORMAL;
            chooseShaderProgram();
        }
        break;
    case LabelEffect::ALL:
        disableEffect(LabelEffect::SHADOW);
        disableEffect(LabelEffect::GLOW);
        disableEffect(LabelEffect::OUTLINE);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- letters

Sprite* Label::getLetter(int letterIndex) {
    // System-font text is a single sprite, so it has no letters to hand out.
    if (_systemFontDirty || _currentLabelType == LabelKind::SYSTEM_FONT) return nullptr;
    // The letter count, letter records and pages used below come from the layout, so a pending
    // rebuild must run first.
    if (_contentDirty) updateContent();
    if (_textSprite != nullptr || letterIndex < 0 || letterIndex >= _lengthOfString) return nullptr;
    const LetterInfo& info = _lettersInfo[letterIndex];
    if (!info.valid) return nullptr;
    auto found = _letters.find(letterIndex);
    // One node per index: asking again returns the same letter, with whatever a script has changed
    // on it.
    if (found != _letters.end()) return found->second;

    LetterDefinition def;
    letterDefinition(info.utf16Char, &def);
    const bool page = def.textureID >= 0 && def.textureID < static_cast<int>(_batchNodes.size());
    LabelLetter* letter = nullptr;
    // A glyph without area, or one whose page is not there, still yields a node, only without
    // texture or quad. Callers can then treat it like the other letters.
    if (def.width <= 0 || def.height <= 0 || !page) {
        letter = LabelLetter::create();
    } else {
        const Rect rect(def.U, def.V, def.width, def.height);
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(def.textureID), rect);
        if (letter != nullptr) {
            // Hidden because the glyph is already drawn with the page's quads. The atlas and index
            // set next tie the letter to its quad, and updateTransform() moves the glyph by
            // rewriting it.
            letter->setVisible(false);
            letter->setTextureAtlas(_batchNodes[def.textureID]->getTextureAtlas());
            letter->setAtlasIndex(info.atlasIndex);
            const float lineX =
                info.lineIndex < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[info.lineIndex] : 0;
            // The stored position is the glyph's left and top edge, and the letter is placed by
            // its centre. With x 10, width 20 and a line offset of 5 the centre is at 25; with y
            // 60, height 30 and no letter offset it is at 45.
            letter->setPosition(info.positionX + rect.size.width / 2 + lineX,
                                info.positionY - rect.size.height / 2 + _letterOffsetY);
            letter->setOpacity(_realOpacity);
        }
    }
    if (letter == nullptr) return nullptr;
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

LabelLetter* LabelLetter::create() {
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter != nullptr && letter->init()) return autoreleased(letter);
    // Also reached when the allocation failed, where deleting a null pointer does nothing.
    delete letter;
    return nullptr;
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter != nullptr && letter->initWithTexture(texture, rect)) return autoreleased(letter);
    delete letter;
    return nullptr;
}

// The letter's rectangle through its own transform, written into its page's quad.
void LabelLetter::updateTransform() {
    // drawing calls this for all letters, often twice in a frame with a shadow; the flag makes it
    // cheap for those that have not moved.
    if (isDirty()) {
        const Mat4& m = getNodeToParentTransform();
        float x1 = _offsetPosition.x;
        float y1 = _offsetPosition.y;
        float x2 = x1 + _rect.size.width;
        float y2 = y1 + _rect.size.height;
        // Swapping the corner positions while the texture coordinates stay put mirrors the glyph.
        if (_flippedX) std::swap(x1, x2);
        if (_flippedY) std::swap(y1, y2);
        auto map = [&m, this](float x, float y) {
            // Two-dimensional part of a column-major matrix, with the translation in elements 12
            // and 13. For a pure translation of (100, 50) and a 20 x 30 rectangle at offset zero,
            // the corners run from (100, 50) to (120, 80). Depth comes straight from the letter.
            return Vec3(x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13], _positionZ);
        };
        _quad.bl.vertices = map(x1, y1);
        _quad.br.vertices = map(x2, y1);
        _quad.tl.vertices = map(x1, y2);
        _quad.tr.vertices = map(x2, y2);
        // The bounds check keeps an index beyond the page's current quads from being written.
        if (_textureAtlas != nullptr && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getTotalQuads()) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        }
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor() {
    // Letters made for blank glyphs have no atlas and so no quad to colour.
    if (_textureAtlas == nullptr) return;
    const Color4B color = labelDrawColor(_displayedColor, _displayedOpacity, _opacityModifyRGB);
    // Kept in the letter's own quad as well, because updateTransform() writes that quad back whole
    // and would otherwise bring back the old colour.
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    if (_atlasIndex >= 0 && _atlasIndex < _textureAtlas->getTotalQuads()) {
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    }
}

} // namespace tessera
