/*
 * Implements the tappable items of a menu: a plain base, then items drawn by a label, by up to
 * three images, or by one of several sub-items in turn. A press calls selected() and unselected(),
 * which change the look, and activate() runs the callback and then the Lua click event. The label,
 * sprite and toggle items keep raw pointers to children, so their removeChild and
 * removeAllChildrenWithCleanup overrides clear those pointers before the base class lets the child
 * go. Content size follows the child shown, because rect() is computed from it. Initialisation has
 * to run before use, since construction leaves an item disabled.
 */
#include "tessera/text/TSMenuItem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/text/TSLabel.h"
#include "tessera/text/TSLabelAtlas.h"

namespace tessera {

namespace {

const float kZoomDuration = 0.1f;  // seconds
// Relative to the item's resting scale, not absolute: an item resting at 0.5 grows to 0.6 while
// pressed.
const float kZoomFactor = 1.2f;

// The process-wide defaults of font items.
int s_fontSize = 32;
// A function-local static is built on first use, so the name is ready even for code that runs
// during static initialisation. The returned reference serves both to read and to replace the
// default.
std::string& defaultFontName() {
    static std::string name = "Marker Felt";
    return name;
}

} // namespace

// --- MenuItem ------------------------------------------------------------------------

MenuItem::MenuItem() : _selected(false), _enabled(false) {}

MenuItem::~MenuItem() = default;

MenuItem* MenuItem::create() { return MenuItem::create(MenuItemCallback()); }

MenuItem* MenuItem::create(const MenuItemCallback& callback) {
    // The nothrow form gives null when memory runs out, so callers of the create functions must
    // expect null.
    auto* item = new (std::nothrow) MenuItem();
    if (item == nullptr) return nullptr;
    item->initWithCallback(callback);
    item->autorelease();
    return item;
}

// Writes _enabled directly instead of calling setEnabled, so no subclass override runs while the
// subclass part is still being set up.
bool MenuItem::initWithCallback(const MenuItemCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const { return "<MenuItem | tag = " + std::to_string(_tag) + ">"; }

// A disabled item does nothing here. The enabled state is read once, at the start: a callback that
// disables the item does not hold back the script event that follows it.
void MenuItem::activate() {
    if (!_enabled) return;
    // The callback may let the item go, or set another callback in its place.
    RefHold self(this);
    if (_callback) {
        // Runs a copy, because assigning a new callback to _callback from inside the call would
        // destroy the function object while it is still executing.
        const MenuItemCallback callback = _callback;
        callback(this);
    }
    if (_scriptType == kScriptTypeLua) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
            ObjectEventData data(this);
            ScriptEvent event(kMenuClickedEvent, &data);
            engine->sendEvent(&event);
        }
    }
}

void MenuItem::selected() { _selected = true; }

void MenuItem::unselected() { _selected = false; }

// The frame in the parent's coordinates, with scale and rotation left out. Position (100, 50),
// size 40 x 20 and anchor (0.5, 0.5) give origin (80, 40) and size 40 x 20.
Rect MenuItem::rect() const {
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width, _contentSize.height);
}

// --- MenuItemLabel -------------------------------------------------------------------

const int MenuItemLabel::kZoomActionTag = static_cast<int>(0xC0C05002u);

MenuItemLabel::MenuItemLabel()
    : _colorBackup(Color3B::WHITE), _originalScale(1.0f), _disabledColor(126, 126, 126), _label(nullptr) {}

MenuItemLabel::~MenuItemLabel() = default;

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, MenuItemCallback()); }

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuItemCallback& callback) {
    auto* item = new (std::nothrow) MenuItemLabel();
    if (item == nullptr) return nullptr;
    item->initWithLabel(label, callback);
    item->autorelease();
    return item;
}

bool MenuItemLabel::initWithLabel(Node* label, const MenuItemCallback& callback) {
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    // A null or refused label leaves a new item without one, and the rest of the setup still goes
    // ahead. Every later use of _label therefore has to cope with null.
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// The new label goes in before the old one comes out, so a refused label returns early with the
// old one still in place. Passing null just removes the current label and leaves the content size
// alone.
void MenuItemLabel::setLabel(Node* label) {
    if (label == _label) return;
    // Kept without being its child, a label with a parent would go with that parent, and the
    // item would work on it freed.
    if (label != nullptr && !mayTakeChild(label, "MenuItemLabel::setLabel")) return;
    // The label's enter handler may let go of it. (The item lives while it is the label's parent.)
    RefHold held(label);
    if (label != nullptr) {
        label->setAnchorPoint(Vec2(0, 0));
        setContentSize(label->getContentSize());
        addChild(label);
        if (label->getParent() != this) return;  // taken out again by its enter handler
    }
    // _label must point to the new node before the old one is removed: removeChild clears _label
    // when the child it removes is still stored there, which would otherwise happen in the middle
    // of the swap.
    Node* old = _label;
    _label = label;
    if (old != nullptr) removeChild(old, true);
}

// The pointer is cleared before the base call, since removal may release the last reference to the
// label and its exit handler may call back into this item.
void MenuItemLabel::removeChild(Node* child, bool cleanup) {
    if (child != nullptr && child == _label) _label = nullptr;
    MenuItem::removeChild(child, cleanup);
}

void MenuItemLabel::removeAllChildrenWithCleanup(bool cleanup) {
    _label = nullptr;
    MenuItem::removeAllChildrenWithCleanup(cleanup);
}

void MenuItemLabel::setString(const std::string& text) {
    // The cast yields null both for a node that cannot show text and for an item with no label, so
    // one check covers the two cases.
    auto* label = dynamic_cast<LabelProtocol*>(_label);
    if (label == nullptr) {
        log("MenuItemLabel: the label node cannot show text \"%s\"", text.c_str());
        return;
    }
    label->setString(text);
    // New text usually changes the label's size; without this the item would keep the old frame.
    setContentSize(_label->getContentSize());
}

void MenuItemLabel::activate() {
    if (!_enabled) return;
    // Stops all actions on the item, the zoom and those started by others alike, so that nothing
    // moves the scale again after it is reset. The reset comes before the callback, which thus
    // sees the item at its resting scale.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

// Starts the zoom from the current scale towards _originalScale * 1.2. If the item is pressed
// again while shrinking and stands at 1.1, the tagged action is found and the base stays 1.0, so
// the target is 1.2. Recording 1.1 as the base would aim at 1.32 and let the item grow with each
// quick press.
void MenuItemLabel::selected() {
    if (!_enabled) return;
    MenuItem::selected();
    if (Action* zoom = getActionByTag(kZoomActionTag)) {
        // A zoom still running: keep the base scale it started from.
        stopAction(zoom);
    } else {
        _originalScale = getScale();
    }
    if (Action* zoomIn = ScaleTo::create(kZoomDuration, _originalScale * kZoomFactor)) {
        zoomIn->setTag(kZoomActionTag);
        runAction(zoomIn);
    }
}

// Replaces a running zoom-in by a zoom back to the recorded base. It carries the same tag, which
// is how selected() notices that the current scale is only an intermediate value.
void MenuItemLabel::unselected() {
    if (!_enabled) return;
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    if (Action* zoomOut = ScaleTo::create(kZoomDuration, _originalScale)) {
        zoomOut->setTag(kZoomActionTag);
        runAction(zoomOut);
    }
}

// The colour is saved only on a real change of state. Disabling twice would otherwise store the
// grey (126, 126, 126) as the backup, and enabling could no longer bring back the real colour. The
// base call comes last because the comparison needs the old _enabled.
void MenuItemLabel::setEnabled(bool enabled) {
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

// --- MenuItemAtlasFont ---------------------------------------------------------------

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, MenuItemCallback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap,
                                             const MenuItemCallback& callback) {
    auto* item = new (std::nothrow) MenuItemAtlasFont();
    if (item == nullptr) return nullptr;
    item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, callback);
    item->autorelease();
    return item;
}

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const MenuItemCallback& callback) {
    LabelAtlas* label = LabelAtlas::create();
    // The start character goes through unsigned char because char may be signed: a byte of 0xE0
    // would otherwise arrive as -32 instead of 224. A failed load is only logged, and the label is
    // still handed to the item, which keeps its callback.
    if (label != nullptr &&
        !label->initWithString(value, charMapFile, itemWidth, itemHeight, static_cast<unsigned char>(startCharMap))) {
        log("MenuItemAtlasFont: cannot load the character map %s", charMapFile.c_str());
    }
    initWithLabel(label, callback);
    return true;
}

// --- MenuItemFont --------------------------------------------------------------------

MenuItemFont::MenuItemFont() : _fontSize(0) {}

MenuItemFont::~MenuItemFont() = default;

// Changes the default for font items initialised from now on; existing ones hold their own copy
// and are changed through setFontSizeObj.
void MenuItemFont::setFontSize(int size) { s_fontSize = size; }
int MenuItemFont::getFontSize() { return s_fontSize; }
void MenuItemFont::setFontName(const std::string& name) { defaultFontName() = name; }
const std::string& MenuItemFont::getFontName() { return defaultFontName(); }

MenuItemFont* MenuItemFont::create() { return create("", MenuItemCallback()); }

MenuItemFont* MenuItemFont::create(const std::string& value) { return create(value, MenuItemCallback()); }

MenuItemFont* MenuItemFont::create(const std::string& value, const MenuItemCallback& callback) {
    auto* item = new (std::nothrow) MenuItemFont();
    if (item == nullptr) return nullptr;
    item->initWithString(value, callback);
    item->autorelease();
    return item;
}

// Copies the process-wide name and size into the item first, so that later changes of the defaults
// do not affect it.
bool MenuItemFont::initWithString(const std::string& value, const MenuItemCallback& callback) {
    _fontName = defaultFontName();
    _fontSize = s_fontSize;
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize), Size(0, 0),
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    initWithLabel(label, callback);
    return true;
}

// The label is checked before _fontSize is written, so the stored size does not drift from what is
// displayed when the label is missing or of another kind.
void MenuItemFont::setFontSizeObj(int size) {
    auto* label = dynamic_cast<Label*>(_label);
    if (label == nullptr) {
        log("MenuItemFont: the label node is not a system-font label; size %d not applied", size);
        return;
    }
    _fontSize = size;
    label->setSystemFontSize(static_cast<float>(size));
    setContentSize(label->getContentSize());
}

// Same order as setFontSizeObj: a label that cannot take the font leaves _fontName untouched, and
// the content size is taken again after the change.
void MenuItemFont::setFontNameObj(const std::string& name) {
    auto* label = dynamic_cast<Label*>(_label);
    if (label == nullptr) {
        log("MenuItemFont: the label node is not a system-font label; font %s not applied", name.c_str());
        return;
    }
    _fontName = name;
    label->setSystemFontName(name);
    setContentSize(label->getContentSize());
}

// --- MenuItemSprite ------------------------------------------------------------------

MenuItemSprite::MenuItemSprite() : _normalImage(nullptr), _selectedImage(nullptr), _disabledImage(nullptr) {}

MenuItemSprite::~MenuItemSprite() = default;

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite) {
    return create(normalSprite, selectedSprite, disabledSprite, MenuItemCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, const MenuItemCallback& callback) {
    return create(normalSprite, selectedSprite, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const MenuItemCallback& callback) {
    auto* item = new (std::nothrow) MenuItemSprite();
    if (item == nullptr) return nullptr;
    item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    item->autorelease();
    return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const MenuItemCallback& callback) {
    // Has to precede the image setters: they end in updateImagesVisibility(), which reads _enabled
    // and would pick the disabled image on a new item.
    initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    // Covers a repeated initialisation with the same normal node, where setNormalImage returns
    // early and does not set the size.
    if (_normalImage != nullptr) setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Adds the new image, drops the one it replaces. Re-setting an image to the node that
// already holds the role changes nothing.
bool MenuItemSprite::replaceImage(Node*& slot, Node* image, const char* who) {
    if (image == slot) return false;
    if (image != nullptr) {
        // Kept without being its child, an image with a parent would go with that parent, and
        // a tap would reach it freed.
        if (!mayTakeChild(image, who)) return false;
        // Its enter handler may let go of it. (The item lives while it is the image's parent.)
        RefHold held(image);
        addChild(image);
        if (image->getParent() != this) return false;  // taken out again by its enter handler
        // Anchoring at the lower left corner lines the images up at the same corner, so switching
        // between them does not shift the picture.
        image->setAnchorPoint(Vec2(0, 0));
    }
    // As with the label, the slot takes the new node before the old one is removed, because
    // removeChild empties the slots that still hold the removed child.
    Node* old = slot;
    slot = image;
    if (old != nullptr) removeChild(old, true);
    return true;
}

void MenuItemSprite::removeChild(Node* child, bool cleanup) {
    if (child != nullptr) {
        // Walks over the addresses of the three members so that each role held by the child can be
        // set to null, whichever setter filled it.
        for (Node** slot : {&_normalImage, &_selectedImage, &_disabledImage}) {
            if (*slot == child) *slot = nullptr;
        }
    }
    MenuItem::removeChild(child, cleanup);
}

void MenuItemSprite::removeAllChildrenWithCleanup(bool cleanup) {
    _normalImage = _selectedImage = _disabledImage = nullptr;
    MenuItem::removeAllChildrenWithCleanup(cleanup);
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage) return;
    if (!replaceImage(_normalImage, image, "MenuItemSprite::setNormalImage")) return;
    // Without a normal image the item keeps its size.
    if (_normalImage != nullptr) setContentSize(_normalImage->getContentSize());
    // A newly added image may be visible although its role is not the current one, so visibility
    // is worked out again after every successful change.
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    // The normal image cannot take this role as well: updateImagesVisibility() shows the normal
    // image and then hides the selected one, so a node in both roles would end up hidden.
    if (image == _normalImage) return;
    if (!replaceImage(_selectedImage, image, "MenuItemSprite::setSelectedImage")) return;
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == _normalImage) return;
    if (!replaceImage(_disabledImage, image, "MenuItemSprite::setDisabledImage")) return;
    updateImagesVisibility();
}

// Without a selected image the normal one stays up during the press. Without a normal image the
// visibility is left as it is and just the state changes.
void MenuItemSprite::selected() {
    MenuItem::selected();
    if (_normalImage == nullptr) return;
    if (_disabledImage != nullptr) _disabledImage->setVisible(false);
    if (_selectedImage != nullptr) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (_normalImage == nullptr) return;
    _normalImage->setVisible(true);
    if (_selectedImage != nullptr) _selectedImage->setVisible(false);
    if (_disabledImage != nullptr) _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The state must change before the refresh, because updateImagesVisibility() chooses the image
    // from _enabled.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Picks the resting look: the disabled image if the item is disabled and has one, otherwise the
// normal image. The pressed state is not consulted, so changing an image during a press brings
// back the normal look until selected() is called again.
void MenuItemSprite::updateImagesVisibility() {
    if (!_enabled && _disabledImage != nullptr) {
        if (_normalImage != nullptr) _normalImage->setVisible(false);
        if (_selectedImage != nullptr) _selectedImage->setVisible(false);
        _disabledImage->setVisible(true);
    } else {
        if (_normalImage != nullptr) _normalImage->setVisible(true);
        if (_selectedImage != nullptr) _selectedImage->setVisible(false);
        if (_disabledImage != nullptr) _disabledImage->setVisible(false);
    }
}

// --- MenuItemImage -------------------------------------------------------------------

MenuItemImage* MenuItemImage::create() {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item == nullptr) return nullptr;
    item->init();
    item->autorelease();
    return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage) {
    return create(normalImage, selectedImage, "", MenuItemCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage) {
    return create(normalImage, selectedImage, disabledImage, MenuItemCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const MenuItemCallback& callback) {
    return create(normalImage, selectedImage, "", callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const MenuItemCallback& callback) {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item == nullptr) return nullptr;
    item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    item->autorelease();
    return item;
}

// Empty names mean no images, so this gives an enabled item with nothing to draw; the setters can
// supply images later.
bool MenuItemImage::init() { return initWithNormalImage("", "", "", MenuItemCallback()); }

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuItemCallback& callback) {
    // An empty name stands for a role left out and becomes null, which the image setters accept,
    // so no sprite is requested for it.
    Node* normal = normalImage.empty() ? nullptr : Sprite::create(normalImage);
    Node* selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    Node* disabled = disabledImage.empty() ? nullptr : Sprite::create(disabledImage);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

// Wraps the frame in a new sprite that replaces the whole child node, so settings made on the
// previous sprite are not carried over.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) { setNormalImage(Sprite::createWithSpriteFrame(frame)); }

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// --- MenuItemToggle ------------------------------------------------------------------

// A toggle keeps its sub-items besides the child it shows: it counts as a keeper for its whole
// life, so that the ancestor checks look into it.
MenuItemToggle::MenuItemToggle() : _selectedIndex(0), _selectedItem(nullptr) { countKeepers(1); }

// The sub-item shown had its cleanup with this toggle's tree; one in another tree or running
// elsewhere has its own there.
MenuItemToggle::~MenuItemToggle() {
    // Balances the countKeepers(1) of the constructor. The cleanup loop belongs in the destructor
    // body, where _subItems still holds its items; the members are destroyed only afterwards.
    countKeepers(-1);
    for (ssize_t i = 0; i < _subItems.size(); ++i) cleanupKeptNode(_subItems.at(i));
}

bool MenuItemToggle::mayKeepItems(const Vector<MenuItem*>& items, const char* who) const {
    // A sub-item follows this toggle's selected and enabled states: one that holds the toggle
    // would follow itself without end.
    for (MenuItem* item : items) {
        // One refused item rejects the whole list, so callers either take over every item or
        // change nothing.
        if (!mayKeepNode(item, who)) return false;
    }
    return true;
}

MenuItemToggle* MenuItemToggle::create() { return create(nullptr); }

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
    auto* toggle = new (std::nothrow) MenuItemToggle();
    if (toggle == nullptr) return nullptr;
    toggle->initWithItem(item);
    toggle->autorelease();
    return toggle;
}

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuItemCallback& callback,
                                                   const Vector<MenuItem*>& items) {
    auto* toggle = new (std::nothrow) MenuItemToggle();
    if (toggle == nullptr) return nullptr;
    toggle->initWithCallback(callback, items);
    toggle->autorelease();
    return toggle;
}

bool MenuItemToggle::initWithItem(MenuItem* item) {
    Vector<MenuItem*> items;
    // Null is not put into the list; the toggle then starts empty and shows nothing.
    if (item != nullptr) items.pushBack(item);
    return initWithCallback(MenuItemCallback(), items);
}

bool MenuItemToggle::initWithCallback(const MenuItemCallback& callback, const Vector<MenuItem*>& items) {
    // Checked before anything is written, so a refused list leaves callback, sub-items and index
    // as they were.
    if (!mayKeepItems(items, "MenuItemToggle::initWithCallback")) return false;
    MenuItem::initWithCallback(callback);
    _subItems = items;
    // An index that no list reaches, so that setSelectedIndex(0) is not dismissed as "already
    // selected" and really shows the first item. With an empty list the value stays, and
    // getSelectedItem() returns null for it.
    _selectedIndex = 0xFFFFFFFFu;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Extends the list only. Even the first item added to an empty toggle is not shown until
// setSelectedIndex() or activate() picks it.
void MenuItemToggle::addSubItem(MenuItem* item) {
    if (item != nullptr && mayKeepNode(item, "MenuItemToggle::addSubItem")) _subItems.pushBack(item);
}

// The child on display is not touched here; it stays until setSelectedIndex() moves to a different
// index.
void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items) {
    if (mayKeepItems(items, "MenuItemToggle::setSubItems")) _subItems = items;
}

// Swaps the displayed child for the sub-item at the index. The same index, an empty list, an index
// out of range or an item that cannot become a child return before any change.
void MenuItemToggle::setSelectedIndex(unsigned int index) {
    if (index == _selectedIndex || _subItems.empty()) return;
    if (index >= static_cast<unsigned int>(_subItems.size())) {
        log("MenuItemToggle: index %u is out of range (%d sub-items)", index, static_cast<int>(_subItems.size()));
        return;
    }
    // One addChild would refuse (it has a parent elsewhere, holds this toggle) leaves the
    // item shown as it is.
    if (_subItems.at(static_cast<ssize_t>(index)) != _selectedItem &&
        !mayTakeChild(_subItems.at(static_cast<ssize_t>(index)), "MenuItemToggle::setSelectedIndex")) {
        return;
    }
    // The shown item's exit handler and the next one's enter handler may change the toggle.
    RefHold self(this);
    // Recorded before any handler runs, so that a nested call can be recognised below. If the exit
    // handler selects 2 while this call is moving to 1, the nested call completes the switch to 2.
    _selectedIndex = index;
    if (MenuItem* shown = _selectedItem) {
        _selectedItem = nullptr;
        // No cleanup, as the item stays in _subItems and may be shown again. The parent check
        // covers an item that has already left this toggle by another way.
        if (shown->getParent() == this) removeChild(shown, false);
    }
    // Gives way if the exit handler chose another index or shortened the list. The item is then
    // read from the list afresh, since its contents may have been replaced too.
    if (_selectedIndex != index || index >= static_cast<unsigned int>(_subItems.size())) return;
    MenuItem* item = _subItems.at(static_cast<ssize_t>(index));
    RefHold held(item);
    // Set before addChild, so that an enter handler that removes the item again finds it in
    // _selectedItem and removeChild can clear the pointer.
    _selectedItem = item;
    addChild(item);
    const Size s = item->getContentSize();
    setContentSize(s);
    // Puts the item's position at the middle of the toggle: for 80 x 30 that is (40, 15), and with
    // the default centre anchor the item fills the toggle exactly.
    item->setPosition(s.width / 2, s.height / 2);
}

// Only the displayed child is forgotten; the item keeps its place in _subItems and _selectedIndex
// does not change.
void MenuItemToggle::removeChild(Node* child, bool cleanup) {
    if (child != nullptr && child == _selectedItem) _selectedItem = nullptr;
    MenuItem::removeChild(child, cleanup);
}

void MenuItemToggle::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    MenuItem::removeAllChildrenWithCleanup(cleanup);
}

// Reads the list through the index rather than returning _selectedItem, so it can name a sub-item
// that is not currently a child. The range check also covers the starting value 0xFFFFFFFF.
MenuItem* MenuItemToggle::getSelectedItem() const {
    if (_selectedIndex >= static_cast<unsigned int>(_subItems.size())) return nullptr;
    return _subItems.at(static_cast<ssize_t>(_selectedIndex));
}

void MenuItemToggle::activate() {
    if (_enabled && !_subItems.empty()) {
        const unsigned int count = static_cast<unsigned int>(_subItems.size());
        // Advances before the callback, which therefore sees the new choice. With three items,
        // index 2 gives 3 % 3 = 0. From the starting value 0xFFFFFFFF the unsigned addition wraps
        // to 0, so the first item comes up.
        setSelectedIndex((_selectedIndex + 1) % count);
    }
    MenuItem::activate();
}

// Passed on to the current sub-item, so that it shows its own pressed look, such as a label's zoom
// or a sprite's selected image.
void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    // Reaches all sub-items, not just the one shown, so that one switched in later already has the
    // matching look.
    for (MenuItem* item : _subItems) item->setEnabled(enabled);
}

} // namespace tessera
