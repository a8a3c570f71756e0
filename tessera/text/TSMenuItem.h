#pragma once
// Tappable nodes that live in a Menu: the base item fires its callback (and the
// script tap event) on activate; the subclasses decide how the item looks.

#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class SpriteFrame;

using MenuItemCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuItemCallback& callback);

    std::string getDescription() const override;

    // Calls the callback (with this item as sender) and, for a Lua script type, sends
    // the menu-clicked script event; only when enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isSelected() const { return _selected; }

    void setCallback(const MenuItemCallback& callback) { _callback = callback; }
    // In the parent's space.
    Rect rect() const;

    bool initWithCallback(const MenuItemCallback& callback);

protected:
    MenuItem();
    ~MenuItem() override;

    bool _selected;
    bool _enabled;
    MenuItemCallback _callback;
};

// An item around any node that shows text; it zooms while selected and greys out while
// disabled.
class MenuItemLabel : public MenuItem {
public:
    // The zoom action's tag.
    static const int kZoomActionTag;

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const MenuItemCallback& callback);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    bool initWithLabel(Node* label, const MenuItemCallback& callback);

    // Logs and does nothing when the label is not a label kind.
    void setString(const std::string& text);
    Node* getLabel() const { return _label; }
    // A label addChild refuses (it has a parent, holds this item) is refused with addChild's
    // log line: the item keeps its own.
    void setLabel(Node* label);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    MenuItemLabel();
    ~MenuItemLabel() override;

    Color3B _colorBackup;
    float _originalScale;  // the base scale the zoom starts from and returns to
    Color3B _disabledColor;
    Node* _label;  // a child: cleared on every path that removes it
};

// An item on a character-map label.
class MenuItemAtlasFont : public MenuItemLabel {
public:
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap);
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, const MenuItemCallback& callback);

    bool initWithString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const MenuItemCallback& callback);

protected:
    MenuItemAtlasFont() = default;
    ~MenuItemAtlasFont() override = default;
};

// An item on a system-font label; new items take the process-wide font defaults.
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create();
    static MenuItemFont* create(const std::string& value);
    static MenuItemFont* create(const std::string& value, const MenuItemCallback& callback);

    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    bool initWithString(const std::string& value, const MenuItemCallback& callback);

    // Logs and does nothing when the label was replaced by a node that is not a Label.
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    MenuItemFont();
    ~MenuItemFont() override;

    int _fontSize;
    std::string _fontName;
};

// An item showing one of three nodes: normal, selected (while touched) and disabled.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, const MenuItemCallback& callback);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const MenuItemCallback& callback);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const MenuItemCallback& callback);

    // An image addChild refuses (it has a parent, holds this item) is refused with addChild's
    // log line: the item keeps the one it has.
    Node* getNormalImage() const { return _normalImage; }
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    MenuItemSprite();
    ~MenuItemSprite() override;

    virtual void updateImagesVisibility();

    // Children of the item, not retained beyond that: cleared on every path that removes them.
    Node* _normalImage;
    Node* _selectedImage;
    Node* _disabledImage;

private:
    // False when the image was refused (nothing changed).
    bool replaceImage(Node*& slot, Node* image, const char* who);
};

// A sprite item whose images come from files (an empty name for none) or sprite frames.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const MenuItemCallback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const MenuItemCallback& callback);

    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const MenuItemCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage() = default;
    ~MenuItemImage() override = default;
};

// A toggle: each activation shows the next of its sub-items.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(const MenuItemCallback& callback, const Vector<MenuItem*>& items);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    bool initWithItem(MenuItem* item);
    bool initWithCallback(const MenuItemCallback& callback, const Vector<MenuItem*>& items);

    // The sub-items are kept and followed (selected, enabled) besides the one shown: one that
    // holds this toggle is refused with a log line, and a list with one changes nothing.
    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    void setSubItems(const Vector<MenuItem*>& items);

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // An index past the sub-items is ignored with a log line; so is one whose item addChild
    // refuses (the item shown stays).
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // Null when there are no sub-items.
    MenuItem* getSelectedItem() const;

protected:
    MenuItemToggle();
    ~MenuItemToggle() override;
    void appendKeptNodes(std::vector<Node*>& kept) const override {
        kept.insert(kept.end(), _subItems.begin(), _subItems.end());
    }
    bool mayKeepItems(const Vector<MenuItem*>& items, const char* who) const;

    unsigned int _selectedIndex;
    MenuItem* _selectedItem;  // the child shown: cleared on every path that removes it
    Vector<MenuItem*> _subItems;
};

} // namespace tessera
