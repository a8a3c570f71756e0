/*
 * Keeps the button's look in four tables keyed by the State value cast to int, and the pair now on
 * show in two slots. The per-state setters write the tables, and needsLayout copies the entries
 * for the current state into the slots and the current title fields. A state without an entry uses
 * the NORMAL one, so a plain button needs only that state filled in.
 */
#pragma once
// A push button with a title and a nine-slice background per control state, zooming
// while it is held.

#include <string>
#include <unordered_map>

#include "tessera/core/TSTypes.h"
#include "tessera/extension/TSControl.h"

namespace tessera {

class SpriteFrame;
namespace ui {
class Scale9Sprite;
}

namespace extension {

// Overrides of needsLayout or of the per-state getters change what is displayed, since layout asks
// those virtual getters and does not read the tables directly.
class ControlButton : public Control {
public:
    // Tag of the highlight zoom action.
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001);

    // Each overload returns an autoreleased button, or null when initialisation fails.
    static ControlButton* create();
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackGroundSize);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(ui::Scale9Sprite* sprite);

    bool init() override;
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    // Can be called at any time; before initialisation it returns at once.
    void needsLayout() override;

    virtual std::string getTitleForState(State state);
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);
    // Takes the horizontal margin first. Margins count only while the background adjusts to the
    // label, and each is applied on both sides.
    virtual void setMargins(int marginH, int marginV);
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite,
                                                  bool adjustBackGroundSize);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);
    // This and getCurrentTitle give the values chosen by the last layout, after the fallback to
    // NORMAL.
    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    virtual Node* getTitleLabel() const { return _titleLabel; }
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    // Takes effect at the next change of highlight; it starts no zoom by itself.
    virtual void setZoomOnTouchDown(bool on) { _zoomOnTouchDown = on; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    // Stored only. setHighlighted reads it when it creates the zoom action, so a zoom already
    // running keeps its old target.
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& point);
    virtual int getVerticalMargin() const { return _marginV; }
    // Returns the horizontal margin as given to setMargins.
    virtual int getHorizontalOrigin() const { return _marginH; }

    bool isPushed() const { return _isPushed; }
    const std::string& getCurrentTitle() const { return _currentTitle; }
    // A later setPreferredSize overwrites this choice: zero turns adjusting on, any other size
    // turns it off.
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }

protected:
    // What it keeps outside its children.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    // Protected, so outside code gets buttons from create and gives them up by reference count.
    ControlButton();
    ~ControlButton() override;

    // True from an accepted touch until it ends or is cancelled, even while the finger is outside;
    // the highlight tells whether it is inside.
    bool _isPushed;
    bool _layoutEnabled;  // needsLayout does nothing until initialisation has run
    bool _doesAdjustBackgroundImage;
    std::string _currentTitle;
    Color3B _currentTitleColor;
    // The slot holds its own reference, apart from the one in the table.
    Node* _titleLabel;
    ui::Scale9Sprite* _backgroundSprite;
    // Zero in both directions means that no fixed size was asked for.
    Size _preferredSize;
    bool _zoomOnTouchDown;
    float _scaleRatio;
    Vec2 _labelAnchorPoint;
    // Never holds an empty title, as setTitleForState erases the entry instead.
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    std::unordered_map<int, Node*> _titleLabelDispatchTable;             // retained
    std::unordered_map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;  // retained
    // In the same units as the content size; the constructor sets 2 here and 8 for the horizontal
    // one.
    int _marginV;
    int _marginH;
};

} // namespace extension
} // namespace tessera
