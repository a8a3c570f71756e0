#pragma once
// Older bitmap-font text node, kept for scripts and older editor files: forwards to an
// inner Label and keeps its own content size equal to the label's.

#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/text/TSLabel.h"

namespace tessera {

class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelBMFont* create();
    // Null when the ".fnt" file cannot be loaded.
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    // --- virtual operations added after Node's, in their fixed order ---------------
    void setString(const std::string& newString) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual Sprite* getLetter(int index);
    // --- end of the virtual operations --------------------------------------------

    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }
    Label* getInnerLabel() const { return _label; }

    Node* getChildByTag(int tag) const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;
    const Size& getContentSize() const override;
    std::string getDescription() const override;

    LabelBMFont();
    ~LabelBMFont() override = default;

private:
    void refit() const;

    std::string _fntFile;
    Label* _label;  // child
};

} // namespace tessera
