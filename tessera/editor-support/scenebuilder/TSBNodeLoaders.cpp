/*
 * Turns typed property values into setter calls on scene nodes. A loader pairs newNode, which
 * makes a bare node, with apply methods that are split by value type and then select on the
 * property name. An override tests the node's real type with dynamic_cast and handles the names it
 * knows; any other name or node type goes to the parent loader's version with the arguments
 * unchanged. The methods here use no loader fields, so one loader can serve many nodes. Parent and
 * reader are just passed along.
 */
#include "tessera/editor-support/scenebuilder/TSBNodeLoaders.h"

#include <cstring>

#include "tessera/editor-support/scenebuilder/TSBReader.h"
#include "tessera/extension/TSControlButton.h"
#include "tessera/extension/TSScrollView.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/text/TSMenu.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSScale9Sprite.h"

namespace tessera {
namespace scenebuilder {

namespace {
// Compares characters, not pointers, and is case-sensitive: "Color" does not match "color". Both
// arguments must be non-null, because strcmp reads through them.
bool tsbIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }

// The control state a "|1", "|2" or "|3" suffix of `name` selects, when `name` is `base` plus one.
bool tsbButtonState(const char* name, const char* base, extension::Control::State& state)
{
    // Worked example: name "title|2" with base "title" gives length 5, so name[5] is '|', name[6]
    // is the digit and name[7] is the terminator. The result is HIGHLIGHTED.
    size_t length = std::strlen(base);
    // The check for '|' right after the base keeps longer names apart: "titleTTF|1" begins with
    // "title", but name[5] is 'T', so it does not count as a title.
    if (std::strncmp(name, base, length) != 0 || name[length] != '|' || name[length + 2] != '\0') return false;
    // state is written only for the three known digits. "title|4" returns false and leaves it
    // untouched, so callers may read state only after a true result.
    switch (name[length + 1]) {
    case '1': state = extension::Control::State::NORMAL; return true;
    case '2': state = extension::Control::State::HIGHLIGHTED; return true;
    case '3': state = extension::Control::State::DISABLED; return true;
    default: return false;
    }
}
} // namespace

// ---- layers ----

Node* LayerLoader::newNode(Node*, TSBReader*) { return Layer::create(); }

// isMouseEnabled and isKeyboardEnabled are recognised but have no effect. The bare return matters:
// without that branch both names would travel on to NodeLoader::applyFlag as unhandled properties.
void LayerLoader::applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader)
{
    auto* layer = dynamic_cast<Layer*>(node);
    if (layer != nullptr && tsbIs(name, "isTouchEnabled")) layer->setTouchEnabled(value);
    else if (layer != nullptr && tsbIs(name, "isAccelerometerEnabled")) layer->setAccelerometerEnabled(value);
    else if (layer != nullptr && (tsbIs(name, "isMouseEnabled") || tsbIs(name, "isKeyboardEnabled"))) return;
    else NodeLoader::applyFlag(node, parent, name, value, reader);
}

// The layer starts with the defaults of create(); its colour, opacity and blending come later, as
// separate properties, through the three overrides below.
Node* LayerColorLoader::newNode(Node*, TSBReader*) { return LayerColor::create(); }

// setColor is called through Node, so the cast serves purely as a type test. A "color" meant for
// some other node type still reaches LayerLoader.
void LayerColorLoader::applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader)
{
    if (tsbIs(name, "color") && dynamic_cast<LayerColor*>(node) != nullptr) node->setColor(color);
    else LayerLoader::applyColor(node, parent, name, color, reader);
}

// The byte is passed on unscaled, with 0 as fully transparent and 255 as fully opaque.
void LayerColorLoader::applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader)
{
    if (tsbIs(name, "opacity") && dynamic_cast<LayerColor*>(node) != nullptr) node->setOpacity(value);
    else LayerLoader::applyByte(node, parent, name, value, reader);
}

void LayerColorLoader::applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                          TSBReader* reader)
{
    // Blending needs the cast pointer, not just a type test, because setBlendFunc is called on
    // LayerColor rather than on Node.
    auto* layer = dynamic_cast<LayerColor*>(node);
    if (layer != nullptr && tsbIs(name, "blendFunc")) layer->setBlendFunc(blend);
    else LayerLoader::applyBlendFunction(node, parent, name, blend, reader);
}

// Start and end colours, their opacities and the direction are not given to create(); they arrive
// one at a time through the overrides below.
Node* LayerGradientLoader::newNode(Node*, TSBReader*) { return LayerGradient::create(); }

// A gradient has two colours, so plain "color" is not matched here. The fallback names LayerLoader
// and so goes past the "color" branch of LayerColorLoader.
void LayerGradientLoader::applyColor(Node* node, Node* parent, const char* name, const Color3B& color,
                                     TSBReader* reader)
{
    auto* layer = dynamic_cast<LayerGradient*>(node);
    if (layer != nullptr && tsbIs(name, "startColor")) layer->setStartColor(color);
    else if (layer != nullptr && tsbIs(name, "endColor")) layer->setEndColor(color);
    else LayerLoader::applyColor(node, parent, name, color, reader);
}

// The two ends are set independently. With startOpacity 255 and endOpacity 0 the layer fades from
// opaque to transparent; if one of them is not supplied, that end keeps its current value.
void LayerGradientLoader::applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader)
{
    auto* layer = dynamic_cast<LayerGradient*>(node);
    if (layer != nullptr && tsbIs(name, "startOpacity")) layer->setStartOpacity(value);
    else if (layer != nullptr && tsbIs(name, "endOpacity")) layer->setEndOpacity(value);
    else LayerLoader::applyByte(node, parent, name, value, reader);
}

// The "blendFunc" test repeats the one in LayerColorLoader because the fallback goes straight to
// LayerLoader. Dropping the branch from this method would leave a gradient's blending to
// LayerLoader.
void LayerGradientLoader::applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                             TSBReader* reader)
{
    auto* layer = dynamic_cast<LayerGradient*>(node);
    if (layer != nullptr && tsbIs(name, "blendFunc")) layer->setBlendFunc(blend);
    else LayerLoader::applyBlendFunction(node, parent, name, blend, reader);
}

// "vector" comes in as a point because it is a pair of numbers too. It is handed to the layer as
// given, with no normalising here.
void LayerGradientLoader::applyPoint(Node* node, Node* parent, const char* name, const Vec2& point, TSBReader* reader)
{
    auto* layer = dynamic_cast<LayerGradient*>(node);
    if (layer != nullptr && tsbIs(name, "vector")) layer->setVector(point);
    else LayerLoader::applyPoint(node, parent, name, point, reader);
}

Node* MenuLoader::newNode(Node*, TSBReader*)
{
    Menu* menu = Menu::create();
    // Overrides whatever size create() chose, so the menu starts out with no extent of its own. A
    // null menu skips this and is returned as null.
    if (menu != nullptr) menu->setContentSize(Size::ZERO);
    return menu;
}

// ---- sprites and labels ----

Node* SpriteLoader::newNode(Node*, TSBReader*) { return Sprite::create(); }

// "displayFrame" counts as handled even when the frame is null, so it does not go on to
// NodeLoader.
void SpriteLoader::applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame, TSBReader* reader)
{
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (sprite != nullptr && tsbIs(name, "displayFrame")) {
        // A null frame leaves the sprite showing what it had instead of clearing it.
        if (frame != nullptr) sprite->setSpriteFrame(frame);
    } else {
        NodeLoader::applySpriteFrame(node, parent, name, frame, reader);
    }
}

void SpriteLoader::applyFlipPair(Node* node, Node* parent, const char* name, bool flipX, bool flipY, TSBReader* reader)
{
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (sprite != nullptr && tsbIs(name, "flip")) {
        // Both axes are written each time, including false, so a pair of true and false mirrors
        // the sprite horizontally and also undoes an earlier vertical flip.
        sprite->setFlippedX(flipX);
        sprite->setFlippedY(flipY);
    } else {
        NodeLoader::applyFlipPair(node, parent, name, flipX, flipY, reader);
    }
}

// As with the layers, the cast is a type test and the setter is reached through Node. Tests like
// this one are repeated per loader because NodeLoader, the fallback, is shared by unrelated node
// types.
void SpriteLoader::applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader)
{
    if (tsbIs(name, "color") && dynamic_cast<Sprite*>(node) != nullptr) node->setColor(color);
    else NodeLoader::applyColor(node, parent, name, color, reader);
}

void SpriteLoader::applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader)
{
    if (tsbIs(name, "opacity") && dynamic_cast<Sprite*>(node) != nullptr) node->setOpacity(value);
    else NodeLoader::applyByte(node, parent, name, value, reader);
}

// Applies to Sprite and classes derived from it, since dynamic_cast also accepts derived types.
void SpriteLoader::applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                      TSBReader* reader)
{
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (sprite != nullptr && tsbIs(name, "blendFunc")) sprite->setBlendFunc(blend);
    else NodeLoader::applyBlendFunction(node, parent, name, blend, reader);
}

// Creates the same Label class as LabelTTFLoader. What sets the two apart is the properties they
// accept: this one takes a font file, the other a system font name and size.
Node* LabelBMFontLoader::newNode(Node*, TSBReader*) { return Label::create(); }

void LabelBMFontLoader::applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader)
{
    if (tsbIs(name, "color") && dynamic_cast<Label*>(node) != nullptr) node->setColor(color);
    else NodeLoader::applyColor(node, parent, name, color, reader);
}

void LabelBMFontLoader::applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader)
{
    if (tsbIs(name, "opacity") && dynamic_cast<Label*>(node) != nullptr) node->setOpacity(value);
    else NodeLoader::applyByte(node, parent, name, value, reader);
}

void LabelBMFontLoader::applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                           TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "blendFunc")) label->setBlendFunc(blend);
    else NodeLoader::applyBlendFunction(node, parent, name, blend, reader);
}

// The font and the text are separate properties, set in whatever order the caller supplies them;
// nothing here waits for one before applying the other.
void LabelBMFontLoader::applyFontFile(Node* node, Node* parent, const char* name, const char* fontFile,
                                      TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    // The property carries just a path, so the two remaining arguments are fixed at zero.
    if (label != nullptr && tsbIs(name, "fntFile")) label->setBMFontFilePath(fontFile, Vec2::ZERO, 0);
    else NodeLoader::applyFontFile(node, parent, name, fontFile, reader);
}

void LabelBMFontLoader::applyText(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "string")) label->setString(text);
    else NodeLoader::applyText(node, parent, name, text, reader);
}

// An empty label; the system font, size, alignment and dimensions are filled in by the overrides
// that follow.
Node* LabelTTFLoader::newNode(Node*, TSBReader*) { return Label::create(); }

// Repeats the label handling of LabelBMFontLoader, since both loaders fall back to NodeLoader and
// not to each other. A change to one that should hold for all labels has to be made in both.
void LabelTTFLoader::applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader)
{
    if (tsbIs(name, "color") && dynamic_cast<Label*>(node) != nullptr) node->setColor(color);
    else NodeLoader::applyColor(node, parent, name, color, reader);
}

void LabelTTFLoader::applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader)
{
    if (tsbIs(name, "opacity") && dynamic_cast<Label*>(node) != nullptr) node->setOpacity(value);
    else NodeLoader::applyByte(node, parent, name, value, reader);
}

void LabelTTFLoader::applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                        TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "blendFunc")) label->setBlendFunc(blend);
    else NodeLoader::applyBlendFunction(node, parent, name, blend, reader);
}

// The value goes to setSystemFontName, so it is treated as the name of an installed font and not
// as a path to a font file.
void LabelTTFLoader::applyFontName(Node* node, Node* parent, const char* name, const char* fontName, TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "fontName")) label->setSystemFontName(fontName);
    else NodeLoader::applyFontName(node, parent, name, fontName, reader);
}

void LabelTTFLoader::applyText(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "string")) label->setString(text);
    else NodeLoader::applyText(node, parent, name, text, reader);
}

// The size is used exactly as received. Any scaling has to be done before this call, or the text
// would be scaled twice.
void LabelTTFLoader::applyScaledFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "fontSize")) label->setSystemFontSize(value);
    else NodeLoader::applyScaledFloat(node, parent, name, value, reader);
}

// The two alignments arrive as separate integers, while setAlignment takes both at once. The casts
// do no range check, so value must already be a valid enumerator number.
void LabelTTFLoader::applyLabelledInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "horizontalAlignment")) {
        // The vertical setting is read back and passed in again, so changing the horizontal one
        // does not reset it.
        label->setAlignment(static_cast<TextHAlignment>(value), label->getVerticalAlignment());
    } else if (label != nullptr && tsbIs(name, "verticalAlignment")) {
        // The mirror case: the current horizontal setting is kept. As a result the two properties
        // can arrive in either order with the same outcome.
        label->setAlignment(label->getHorizontalAlignment(), static_cast<TextVAlignment>(value));
    } else {
        NodeLoader::applyLabelledInteger(node, parent, name, value, reader);
    }
}

// "dimensions" is the box the text is laid out in, which is why it goes to setDimensions;
// "contentSize" is not matched and passes to NodeLoader.
void LabelTTFLoader::applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader)
{
    auto* label = dynamic_cast<Label*>(node);
    if (label != nullptr && tsbIs(name, "dimensions")) label->setDimensions(size.width, size.height);
    else NodeLoader::applySize(node, parent, name, size, reader);
}

// ---- nine-slice sprite ----

Node* Scale9SpriteLoader::newNode(Node*, TSBReader*)
{
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::create();
    // Replaces the anchor that create() gave with (0, 0). The null check comes first because the
    // result of create() is returned even when it is null.
    if (sprite != nullptr) sprite->setAnchorPoint(Vec2::ZERO);
    return sprite;
}

void Scale9SpriteLoader::applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame,
                                          TSBReader* reader)
{
    auto* sprite = dynamic_cast<ui::Scale9Sprite*>(node);
    if (sprite != nullptr && tsbIs(name, "spriteFrame")) {
        // A null frame keeps the current image. The frame is set with an empty rectangle because
        // the slice borders are not part of this property; they come as four separate floats
        // through applyFloat.
        if (frame != nullptr) sprite->setSpriteFrame(frame, Rect::ZERO);
    } else {
        NodeLoader::applySpriteFrame(node, parent, name, frame, reader);
    }
}

void Scale9SpriteLoader::applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader)
{
    if (tsbIs(name, "color") && dynamic_cast<ui::Scale9Sprite*>(node) != nullptr) node->setColor(color);
    else NodeLoader::applyColor(node, parent, name, color, reader);
}

void Scale9SpriteLoader::applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader)
{
    if (tsbIs(name, "opacity") && dynamic_cast<ui::Scale9Sprite*>(node) != nullptr) node->setOpacity(value);
    else NodeLoader::applyByte(node, parent, name, value, reader);
}

// "blendFunc" is swallowed for a nine-slice sprite, and the early return also keeps NodeLoader
// from seeing it.
void Scale9SpriteLoader::applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                            TSBReader* reader)
{
    // The nine slices keep their own blending.
    if (tsbIs(name, "blendFunc") && dynamic_cast<ui::Scale9Sprite*>(node) != nullptr) return;
    // Reached for a different property name, or when the node is not a Scale9Sprite.
    NodeLoader::applyBlendFunction(node, parent, name, blend, reader);
}

void Scale9SpriteLoader::applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader)
{
    auto* sprite = dynamic_cast<ui::Scale9Sprite*>(node);
    // "contentSize" is dropped, so it cannot compete with "preferedSize" and does not fall through
    // to NodeLoader. The size of the sprite is thus taken from one property.
    if (sprite != nullptr && tsbIs(name, "contentSize")) return;
    // The literal has a single r in the middle, unlike the setter. It is compared character for
    // character with the incoming name, so respelling it would stop that name from matching.
    if (sprite != nullptr && tsbIs(name, "preferedSize")) sprite->setPreferredSize(size);
    else NodeLoader::applySize(node, parent, name, size, reader);
}

// Each inset is set by itself, so a property list that gives just "insetLeft" changes one border
// and leaves the other three as they were.
void Scale9SpriteLoader::applyFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader)
{
    auto* sprite = dynamic_cast<ui::Scale9Sprite*>(node);
    if (sprite != nullptr && tsbIs(name, "insetLeft")) sprite->setInsetLeft(value);
    else if (sprite != nullptr && tsbIs(name, "insetTop")) sprite->setInsetTop(value);
    else if (sprite != nullptr && tsbIs(name, "insetRight")) sprite->setInsetRight(value);
    else if (sprite != nullptr && tsbIs(name, "insetBottom")) sprite->setInsetBottom(value);
    else NodeLoader::applyFloat(node, parent, name, value, reader);
}

// ---- scroll view and embedded files ----

Node* ScrollViewLoader::newNode(Node*, TSBReader*) { return extension::ScrollView::create(); }

// For a scroll view "contentSize" means the visible window, hence setViewSize. What scrolls inside
// it is supplied separately, as the "container" handled in applySubFile.
void ScrollViewLoader::applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader)
{
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (view != nullptr && tsbIs(name, "contentSize")) view->setViewSize(size);
    else NodeLoader::applySize(node, parent, name, size, reader);
}

// Names other than these two flags, and nodes that are not scroll views, go on to NodeLoader.
void ScrollViewLoader::applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader)
{
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (view != nullptr && tsbIs(name, "clipsToBounds")) view->setClippingToBounds(value);
    else if (view != nullptr && tsbIs(name, "bounces")) view->setBounceable(value);
    else NodeLoader::applyFlag(node, parent, name, value, reader);
}

void ScrollViewLoader::applySubFile(Node* node, Node* parent, const char* name, Node* fileNode, TSBReader* reader)
{
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (view != nullptr && tsbIs(name, "container")) {
        // Without a loaded node the view keeps its present container, and the inset update is
        // skipped as well because nothing changed.
        if (fileNode != nullptr) {
            view->setContainer(fileNode);
            // Runs after setContainer so that the inset is worked out for the new container and
            // not for the one it replaces.
            view->updateInset();
        }
    } else {
        NodeLoader::applySubFile(node, parent, name, fileNode, reader);
    }
}

// Here "scale" is a single float applied to the view as a whole through Node::setScale, so both
// axes get the same factor.
void ScrollViewLoader::applyFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader)
{
    if (tsbIs(name, "scale") && dynamic_cast<extension::ScrollView*>(node) != nullptr) node->setScale(value);
    else NodeLoader::applyFloat(node, parent, name, value, reader);
}

void ScrollViewLoader::applyLabelledInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader)
{
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    // The integer is cast directly to Direction without a range check, so it has to be the number
    // of an existing enumerator.
    if (view != nullptr && tsbIs(name, "direction")) view->setDirection(static_cast<extension::ScrollView::Direction>(value));
    else NodeLoader::applyLabelledInteger(node, parent, name, value, reader);
}

Node* TSBFileLoader::newNode(Node*, TSBReader*) { return TSBFile::create(); }

// Unlike the "container" case of the scroll view, fileNode is handed over without a null test, so
// setFileNode is called with null when there is no node.
void TSBFileLoader::applySubFile(Node* node, Node* parent, const char* name, Node* fileNode, TSBReader* reader)
{
    auto* file = dynamic_cast<TSBFile*>(node);
    if (file != nullptr && tsbIs(name, "tsbFile")) file->setFileNode(fileNode);
    else NodeLoader::applySubFile(node, parent, name, fileNode, reader);
}

// ---- menu items ----

void MenuItemLoader::applyMenuCallback(Node* node, Node* parent, const char* name, TSBMenuCallbackData* data,
                                       TSBReader* reader)
{
    auto* item = dynamic_cast<MenuItem*>(node);
    if (item != nullptr && tsbIs(name, "block")) {
        // No callback data means there is nothing to connect: the item keeps its current callback,
        // and the property still counts as handled.
        if (data == nullptr) return;
        // Target and handler are copied into locals first, and the lambda captures those by value.
        // Capturing data instead would tie each later click to the lifetime of the callback
        // record.
        Ref* target = data->target;
        TSBMenuHandler handler = data->handler;
        item->setCallback([target, handler](Ref* sender) { (target->*handler)(sender); });
    } else {
        NodeLoader::applyMenuCallback(node, parent, name, data, reader);
    }
}

// Menu items use the name "isEnabled", whereas ControlLoader listens for "enabled"; the two are
// not interchangeable.
void MenuItemLoader::applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader)
{
    auto* item = dynamic_cast<MenuItem*>(node);
    if (item != nullptr && tsbIs(name, "isEnabled")) item->setEnabled(value);
    else NodeLoader::applyFlag(node, parent, name, value, reader);
}

Node* MenuItemImageLoader::newNode(Node*, TSBReader*) { return MenuItemImage::create(); }

// The three looks of the item are separate properties, each with its own null test, so a missing
// frame for one leaves that look alone without affecting the others. Unmatched names go to
// MenuItemLoader first.
void MenuItemImageLoader::applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame,
                                           TSBReader* reader)
{
    auto* item = dynamic_cast<MenuItemImage*>(node);
    if (item != nullptr && tsbIs(name, "normalSpriteFrame")) {
        if (frame != nullptr) item->setNormalSpriteFrame(frame);
    } else if (item != nullptr && tsbIs(name, "selectedSpriteFrame")) {
        if (frame != nullptr) item->setSelectedSpriteFrame(frame);
    } else if (item != nullptr && tsbIs(name, "disabledSpriteFrame")) {
        if (frame != nullptr) item->setDisabledSpriteFrame(frame);
    } else {
        MenuItemLoader::applySpriteFrame(node, parent, name, frame, reader);
    }
}

// ---- controls ----

void ControlLoader::applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader)
{
    auto* control = dynamic_cast<extension::Control*>(node);
    // Handled at this level so that loaders falling back to ControlLoader, such as
    // ControlButtonLoader, get both flags without repeating them.
    if (control != nullptr && tsbIs(name, "enabled")) control->setEnabled(value);
    else if (control != nullptr && tsbIs(name, "selected")) control->setSelected(value);
    else NodeLoader::applyFlag(node, parent, name, value, reader);
}

void ControlLoader::applyControlCallback(Node* node, Node* parent, const char* name, TSBControlCallbackData* data,
                                         TSBReader* reader)
{
    auto* control = dynamic_cast<extension::Control*>(node);
    if (control != nullptr && tsbIs(name, "tsControl")) {
        // Target, handler and event mask are passed together, so one record can cover several
        // control events. With null data nothing is connected, and the property is not passed on.
        if (data != nullptr) control->addTargetForControlEvents(data->target, data->handler, data->controlEvents);
    } else {
        NodeLoader::applyControlCallback(node, parent, name, data, reader);
    }
}

Node* ControlButtonLoader::newNode(Node*, TSBReader*) { return extension::ControlButton::create(); }

// Shows the three-step chain: "zoomOnTouchDown" is taken here, "enabled" and "selected" by
// ControlLoader, and the rest by NodeLoader.
void ControlButtonLoader::applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    if (button != nullptr && tsbIs(name, "zoomOnTouchDown")) button->setZoomOnTouchDown(value);
    else ControlLoader::applyFlag(node, parent, name, value, reader);
}

void ControlButtonLoader::applyString(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    // Left unset on purpose: tsbButtonState fills it in before returning true, and it is read in
    // that branch alone. The same pattern is used in the other per-state setters below.
    extension::Control::State state;
    // The null test comes first, so the name is parsed only for real buttons. "title|1" sets the
    // NORMAL text; plain "title" has no suffix and goes to ControlLoader.
    if (button != nullptr && tsbButtonState(name, "title", state)) button->setTitleForState(text, state);
    else ControlLoader::applyString(node, parent, name, text, reader);
}

void ControlButtonLoader::applyFontName(Node* node, Node* parent, const char* name, const char* fontName,
                                        TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    // "titleTTF|2" sets the font of the HIGHLIGHTED title. The states are independent, so a font
    // given for one state is not copied to the others here.
    if (button != nullptr && tsbButtonState(name, "titleTTF", state)) button->setTitleTTFForState(fontName, state);
    else ControlLoader::applyFontName(node, parent, name, fontName, reader);
}

// The size is passed on as received, like the font size of a label. For "titleTTFSize|3" the base
// is 12 characters long, so the digit is name[13] and the state is DISABLED.
void ControlButtonLoader::applyScaledFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button != nullptr && tsbButtonState(name, "titleTTFSize", state)) button->setTitleTTFSizeForState(value, state);
    else ControlLoader::applyScaledFloat(node, parent, name, value, reader);
}

// Matches "titleColor" plus a state suffix only. A plain "color" on a button is left to
// ControlLoader and is not spread over the three states.
void ControlButtonLoader::applyColor(Node* node, Node* parent, const char* name, const Color3B& color,
                                     TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button != nullptr && tsbButtonState(name, "titleColor", state)) button->setTitleColorForState(color, state);
    else ControlLoader::applyColor(node, parent, name, color, reader);
}

void ControlButtonLoader::applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame,
                                           TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button != nullptr && tsbButtonState(name, "backgroundSpriteFrame", state)) {
        // The state was already recognised, so a null frame ends here: the button keeps its
        // background for that state and ControlLoader is not asked.
        if (frame != nullptr) button->setBackgroundSpriteFrameForState(frame, state);
    } else {
        ControlLoader::applySpriteFrame(node, parent, name, frame, reader);
    }
}

// "labelAnchorPoint" moves the title inside the button. The anchor of the button itself is another
// property and takes the fallback path.
void ControlButtonLoader::applyPoint(Node* node, Node* parent, const char* name, const Vec2& point, TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    if (button != nullptr && tsbIs(name, "labelAnchorPoint")) button->setLabelAnchorPoint(point);
    else ControlLoader::applyPoint(node, parent, name, point, reader);
}

// Uses the same one-r literal as the nine-slice loader, but "contentSize" is not dropped for
// buttons: it goes on to ControlLoader.
void ControlButtonLoader::applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader)
{
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    if (button != nullptr && tsbIs(name, "preferedSize")) button->setPreferredSize(size);
    else ControlLoader::applySize(node, parent, name, size, reader);
}

// ---- particles ----

Node* ParticleSystemQuadLoader::newNode(Node*, TSBReader*) { return ParticleSystemQuad::create(); }

void ParticleSystemQuadLoader::applyLabelledInteger(Node* node, Node* parent, const char* name, int value,
                                                    TSBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles != nullptr && tsbIs(name, "emitterMode")) {
        // The number is cast to Mode unchecked. The mode is just stored through the setter; the
        // other overrides do not consult it before applying gravity or radius values.
        particles->setEmitterMode(static_cast<ParticleSystem::Mode>(value));
    } else {
        NodeLoader::applyLabelledInteger(node, parent, name, value, reader);
    }
}

// "posVar" and "gravity" are both pairs of numbers, which is why they share the point method
// although neither is a position.
void ParticleSystemQuadLoader::applyPoint(Node* node, Node* parent, const char* name, const Vec2& point,
                                          TSBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles != nullptr && tsbIs(name, "posVar")) particles->setPosVar(point);
    else if (particles != nullptr && tsbIs(name, "gravity")) particles->setGravity(point);
    else NodeLoader::applyPoint(node, parent, name, point, reader);
}

// These two are plain floats without a spread. Values that come with a variance, such as "life",
// use applyFloatVariance.
void ParticleSystemQuadLoader::applyFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles != nullptr && tsbIs(name, "emissionRate")) particles->setEmissionRate(value);
    else if (particles != nullptr && tsbIs(name, "duration")) particles->setDuration(value);
    else NodeLoader::applyFloat(node, parent, name, value, reader);
}

// The particle count is the one whole number handled here; it is passed to the system unclamped.
void ParticleSystemQuadLoader::applyInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles != nullptr && tsbIs(name, "totalParticles")) particles->setTotalParticles(value);
    else NodeLoader::applyInteger(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyFloatVariance(Node* node, Node* parent, const char* name, const Vec2& value,
                                                  TSBReader* reader)
{
    auto* p = dynamic_cast<ParticleSystemQuad*>(node);
    // With this many names it is simpler to rule out other node types once, up front, than to
    // repeat the null test in each branch. The pointer is therefore valid for the whole chain
    // below.
    if (p == nullptr) {
        NodeLoader::applyFloatVariance(node, parent, name, value, reader);
        return;
    }
    // The pair is not a position: x carries the base value and y its variance. For "life" with (2,
    // 0.5) this calls setLife(2) and setLifeVar(0.5).
    float v = value.x;
    float var = value.y;
    // Both halves are written together in each branch, so a new base value is not left combined
    // with an old variance. A name outside the chain goes to NodeLoader with the original pair.
    if (tsbIs(name, "life")) { p->setLife(v); p->setLifeVar(var); }
    else if (tsbIs(name, "startSize")) { p->setStartSize(v); p->setStartSizeVar(var); }
    else if (tsbIs(name, "endSize")) { p->setEndSize(v); p->setEndSizeVar(var); }
    else if (tsbIs(name, "startSpin")) { p->setStartSpin(v); p->setStartSpinVar(var); }
    else if (tsbIs(name, "endSpin")) { p->setEndSpin(v); p->setEndSpinVar(var); }
    else if (tsbIs(name, "angle")) { p->setAngle(v); p->setAngleVar(var); }
    else if (tsbIs(name, "speed")) { p->setSpeed(v); p->setSpeedVar(var); }
    else if (tsbIs(name, "tangentialAccel")) { p->setTangentialAccel(v); p->setTangentialAccelVar(var); }
    else if (tsbIs(name, "radialAccel")) { p->setRadialAccel(v); p->setRadialAccelVar(var); }
    else if (tsbIs(name, "startRadius")) { p->setStartRadius(v); p->setStartRadiusVar(var); }
    else if (tsbIs(name, "endRadius")) { p->setEndRadius(v); p->setEndRadiusVar(var); }
    else if (tsbIs(name, "rotatePerSecond")) { p->setRotatePerSecond(v); p->setRotatePerSecondVar(var); }
    else NodeLoader::applyFloatVariance(node, parent, name, value, reader);
}

// The colour counterpart of applyFloatVariance, with base and variance as two separate arguments
// because a colour does not fit in one pair.
void ParticleSystemQuadLoader::applyColorVariance(Node* node, Node* parent, const char* name, const Color4F& color,
                                                  const Color4F& variance, TSBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles != nullptr && tsbIs(name, "startColor")) {
        // The variance is set along with the colour, channel for channel in the same Color4F form;
        // a variance of all zeros means no spread.
        particles->setStartColor(color);
        particles->setStartColorVar(variance);
    } else if (particles != nullptr && tsbIs(name, "endColor")) {
        particles->setEndColor(color);
        particles->setEndColorVar(variance);
    } else {
        NodeLoader::applyColorVariance(node, parent, name, color, variance, reader);
    }
}

// Sets the blending directly. The "texture" property also changes blending, so the order in which
// the two are applied can affect the final look.
void ParticleSystemQuadLoader::applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                                  TSBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles != nullptr && tsbIs(name, "blendFunc")) particles->setBlendFunc(blend);
    else NodeLoader::applyBlendFunction(node, parent, name, blend, reader);
}

void ParticleSystemQuadLoader::applyTexture(Node* node, Node* parent, const char* name, Texture2D* texture,
                                            TSBReader* reader)
{
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles != nullptr && tsbIs(name, "texture")) {
        // A null texture changes nothing at all: the current texture stays, and additive blending
        // is not switched on either.
        if (texture != nullptr) {
            particles->setTexture(texture);
            // Comes after setTexture so that it acts on the system with its new texture. It runs
            // for each texture applied, whatever blending was set before.
            particles->setBlendAdditive(true);
        }
    } else {
        NodeLoader::applyTexture(node, parent, name, texture, reader);
    }
}

} // namespace scenebuilder
} // namespace tessera
