#pragma once
// Older system-font text node, kept for scripts and older editor files: forwards to an
// inner Label and keeps its own content size equal to the label's.

#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/text/TSLabel.h"

namespace tessera {

class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition);

    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition);

    // --- virtual operations added after Node's, in their fixed order ---------------
    void setString(const std::string& label) override;
    const std::string& getString() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // Mirror the inner label only; the node's own scale stays.
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);
    // --- end of the virtual operations --------------------------------------------

    void setTextDefinition(const FontDefinition& theDefinition);
    // The inner label's current definition, kept in the node.
    const FontDefinition& getTextDefinition();

    // The update flags have no effect.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool updateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

    TextHAlignment getHorizontalAlignment() const { return _renderLabel->getHorizontalAlignment(); }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return _renderLabel->getVerticalAlignment(); }
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const { return _renderLabel->getDimensions(); }
    void setDimensions(const Size& dim);
    float getFontSize() const { return _renderLabel->getSystemFontSize(); }
    void setFontSize(float fontSize);
    const std::string& getFontName() const { return _renderLabel->getSystemFontName(); }
    void setFontName(const std::string& fontName);
    Label* getInnerLabel() const { return _renderLabel; }

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    std::string getDescription() const override;

    LabelTTF();
    ~LabelTTF() override = default;

private:
    void refit() const;

    Label* _renderLabel;  // child
    bool _contentDirty;
    FontDefinition _fontDefinition;
};

} // namespace tessera
