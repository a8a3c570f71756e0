/*
 * Lays out a sequence of text, image, node and line break elements as rows of child nodes. Edits
 * to the element list only mark the layout dirty; formatText() later turns each element into a
 * renderer, collects the renderers in _elementRenders, one entry per row, and lets
 * formatRenderers() place them. With _ignoreSize set nothing wraps and the widget takes the size
 * of its content; otherwise rows break at the width of _customSize, and _leftSpaceWidth tracks the
 * room left in the last row.
 */
#include "tessera/ui/TSRichText.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSUIHelper.h"

namespace tessera {
namespace ui {

namespace {
constexpr int kRichTextRendererZ = 1;
// Characters measured at first when a run may not fit: a long run is never laid out whole
// just to learn that it overflows.
constexpr int kRichTextFirstProbe = 64;

// Bytes of the first `count` UTF-8 characters of `text`, scanning only those.
size_t richTextPrefixBytes(const std::string& text, int count) {
    // A byte whose top two bits are 10 continues a character and any other starts one, so the scan
    // stops at the start of character count + 1. For the bytes C3 A9 31 and a count of 1 it passes
    // C3 and A9 and returns 2. A count beyond the text gives the full size.
    size_t at = 0;
    for (int seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (seen == count) break;
            ++seen;
        }
    }
    return at;
}
} // namespace

// ---- Elements ----

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize) {
    RichElementText* element = new (std::nothrow) RichElementText();
    if (element != nullptr && element->init(tag, color, opacity, text, fontName, fontSize)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    RichElementImage* element = new (std::nothrow) RichElementImage();
    if (element != nullptr && element->init(tag, color, opacity, filePath)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _filePath = filePath;
    return true;
}

RichElementCustomNode::~RichElementCustomNode() {
    // Gives back the reference taken in init().
    if (_customNode != nullptr) _customNode->release();
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
    RichElementCustomNode* element = new (std::nothrow) RichElementCustomNode();
    if (element != nullptr && element->init(tag, color, opacity, customNode)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
    if (!RichElement::init(tag, color, opacity)) return false;
    // The new node is retained before the old one is released, so passing the same node again
    // cannot destroy it in between.
    if (customNode != nullptr) customNode->retain();
    if (_customNode != nullptr) _customNode->release();
    _customNode = customNode;
    return true;
}

RichElementNewLine* RichElementNewLine::create(int tag, const Color3B& color, uint8_t opacity) {
    RichElementNewLine* element = new (std::nothrow) RichElementNewLine();
    if (element != nullptr && element->init(tag, color, opacity)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

// ---- RichText ----

RichText* RichText::create() {
    RichText* widget = new (std::nothrow) RichText();
    if (widget != nullptr && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

// The destructor takes this count back; the two calls have to stay paired.
RichText::RichText() { countKeepers(1); }

RichText::~RichText() {
    countKeepers(-1);
    _richElements.clear();
}

// Adds the nodes of custom elements to those the base class reports, because this widget holds
// them through its elements even while they are not its children.
void RichText::appendKeptNodes(std::vector<Node*>& kept) const {
    Widget::appendKeptNodes(kept);
    for (RichElement* element : _richElements) {
        if (element->_type == RichElement::Type::CUSTOM) kept.push_back(static_cast<RichElementCustomNode*>(element)->_customNode);
    }
}

// Only a custom element brings in a node from outside, so the others pass at once, as does a
// custom element without a node.
bool RichText::mayKeepElement(RichElement* element, const char* who) const {
    if (element->_type != RichElement::Type::CUSTOM) return true;
    Node* node = static_cast<RichElementCustomNode*>(element)->_customNode;
    return node == nullptr || mayKeepNode(node, who);
}

bool RichText::init() { return Widget::init(); }

void RichText::insertElement(RichElement* element, int index) {
    // An index equal to the size is accepted and appends; removeElement() refuses it, since no
    // element stands there.
    if (element == nullptr || index < 0 || index > _richElements.size()) {
        log("RichText: insertElement at %d ignored, there are %d elements", index,
            static_cast<int>(_richElements.size()));
        return;
    }
    if (!mayKeepElement(element, "RichText::insertElement")) return;
    _richElements.insert(index, element);
    // Nothing is laid out here, so several edits in a row cost one layout.
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    if (element == nullptr || !mayKeepElement(element, "RichText::pushBackElement")) return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || index >= _richElements.size()) {
        log("RichText: removeElement(%d) ignored, there are %d elements", index,
            static_cast<int>(_richElements.size()));
        return;
    }
    _richElements.erase(static_cast<ssize_t>(index));
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    // The two modes are laid out by different branches of formatText(), so a real change of mode
    // needs a new layout and a repeated value does not.
    if (_ignoreSize != ignore) _formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

// Treats the font name as a file first and falls back to a system font when there is no such file
// or the label cannot be made from it. Measuring and drawing both use this function, so the widths
// found by handleTextRenderer() match the labels that are shown.
Label* RichText::makeLabel(const std::string& text, const std::string& fontName, float fontSize) {
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        Label* label = Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                            TextVAlignment::TOP);
        if (label != nullptr) return label;
    }
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

// The renderers' enter and exit handlers run inside the layout (a custom element's node is
// one of them): a layout they ask for is left to the next one, since it would clear the rows
// this one walks; an edit they make marks the text dirty again for it.
void RichText::formatText() {
    RefHold self(this);
    LayoutPass pass(_formatTextDirty, _formatting);
    if (!pass.runs()) return;
    // The node of a custom element is the same object in every layout, so it has to leave its old
    // place here before formatRenderers() adds it again.
    removeAllProtectedChildren();
    // Taken after the old renderers' exit handlers: the walk below lays out their edits.
    pass.take();
    _elementRenders.clear();
    // Opens the first row; without it pushToContainer() would drop every renderer up to the first
    // line break.
    addNewLine();
    if (_ignoreSize) {
        for (RichElement* element : _richElements) {
            Node* renderer = nullptr;
            switch (element->_type) {
                case RichElement::Type::TEXT: {
                    auto* text = static_cast<RichElementText*>(element);
                    renderer = makeLabel(text->_text, text->_fontName, text->_fontSize);
                    break;
                }
                case RichElement::Type::IMAGE:
                    renderer = Sprite::create(static_cast<RichElementImage*>(element)->_filePath);
                    break;
                case RichElement::Type::CUSTOM:
                    renderer = static_cast<RichElementCustomNode*>(element)->_customNode;
                    break;
                case RichElement::Type::NEWLINE:
                    addNewLine();
                    break;
            }
            // Covers line breaks, which have no renderer, as well as images that could not be
            // loaded and custom elements without a node.
            if (renderer == nullptr) continue;
            renderer->setColor(element->_color);
            renderer->setOpacity(element->_opacity);
            pushToContainer(renderer);
        }
    } else {
        // Each handler places its own renderers, because one text element may become several
        // labels on several rows.
        for (RichElement* element : _richElements) {
            switch (element->_type) {
                case RichElement::Type::TEXT: {
                    auto* text = static_cast<RichElementText*>(element);
                    handleTextRenderer(text->_text, text->_fontName, text->_fontSize, text->_color, text->_opacity);
                    break;
                }
                case RichElement::Type::IMAGE: {
                    Sprite* sprite = Sprite::create(static_cast<RichElementImage*>(element)->_filePath);
                    if (sprite != nullptr) handleCustomRenderer(sprite);
                    break;
                }
                case RichElement::Type::CUSTOM: {
                    Node* node = static_cast<RichElementCustomNode*>(element)->_customNode;
                    if (node != nullptr) handleCustomRenderer(node);
                    break;
                }
                case RichElement::Type::NEWLINE:
                    addNewLine();
                    break;
            }
        }
    }
    formatRenderers();
}

void RichText::addNewLine() {
    // Each row starts with the full width, whatever the previous row had left or overrun.
    _leftSpaceWidth = _customSize.width;
    _elementRenders.emplace_back();
}

void RichText::pushToContainer(Node* renderer) {
    if (_elementRenders.empty()) return;
    _elementRenders.back().pushBack(renderer);
}

// Places a renderer that cannot be split. With rows 100 wide and 30 left, a node 50 wide brings
// the rest to -20, so it opens a new row and leaves 50 there. One that fits exactly leaves 0 and
// stays.
void RichText::handleCustomRenderer(Node* renderer) {
    const float width = renderer->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth < 0) {
        addNewLine();
        pushToContainer(renderer);
        // A node wider than a whole row leaves a negative rest, which sends the next image or node
        // to a new row.
        _leftSpaceWidth -= width;
    } else {
        pushToContainer(renderer);
    }
}

// Splits a run over as many lines as it needs, in a loop: a long run in a narrow line makes
// thousands of lines.
void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity) {
    std::string rest = text;
    // Used only for measuring and never added to a row; its string is replaced for each width
    // needed.
    Label* measure = makeLabel("", fontName, fontSize);
    int count = StringUtils::getCharacterCountInUTF8String(rest);
    while (true) {
        const float available = _leftSpaceWidth;
        // Measure a growing prefix until it overflows the line or covers the run.
        int probe = std::min(count, kRichTextFirstProbe);
        float probeWidth = 0;
        while (true) {
            measure->setString(probe == count ? rest : rest.substr(0, richTextPrefixBytes(rest, probe)));
            probeWidth = measure->getContentSize().width;
            // Stops on overflow, or once the whole run has been measured, so probe then says which
            // prefix probeWidth belongs to.
            if (probe == count || probeWidth > available) break;
            // Doubling keeps the number of measurements small: a run of 200 characters is tried at
            // 64, 128 and 200.
            probe = std::min(count, probe * 2);
        }
        // The rest fits in the current row, which stays open so that the next element can continue
        // on it.
        if (probe == count && probeWidth <= available) {
            Label* label = makeLabel(rest, fontName, fontSize);
            label->setColor(color);
            label->setOpacity(opacity);
            pushToContainer(label);
            _leftSpaceWidth -= probeWidth;
            return;
        }
        // The share of characters that would fit if all were as wide, refined by measuring.
        auto widthOf = [&](int k) {
            measure->setString(rest.substr(0, richTextPrefixBytes(rest, k)));
            return measure->getContentSize().width;
        };
        // With 100 available and 64 characters measuring 320, the guess is 100 / 320 * 64 = 20
        // characters. A width of zero would divide by zero, so the guess is then 0.
        int k = probeWidth > 0 ? static_cast<int>(available / probeWidth * probe) : 0;
        // The space left can be negative after an oversized node, which would make the guess
        // negative as well.
        k = std::max(0, std::min(k, probe));
        const float guessed = widthOf(k);
        if (guessed > available) {
            int fit = 0;
            // The guess was too long, so characters are given up one at a time until the prefix
            // fits; if not even one fits, fit stays 0.
            for (int i = k - 1; i >= 1; --i) {
                if (widthOf(i) <= available) {
                    fit = i;
                    break;
                }
            }
            k = fit;
        } else if (guessed < available) {
            // The guess was too short, so characters are added until the next one would overflow
            // or the run ends.
            for (int i = k + 1; i <= count; ++i) {
                if (widthOf(i) > available) break;
                k = i;
            }
        }
        // At least one character is taken per round, even if it overflows; otherwise a row
        // narrower than a character would keep the loop from ending.
        if (k == 0) k = 1;
        // The cut is in bytes while k counts characters, so a character of several bytes is never
        // split.
        const size_t cut = richTextPrefixBytes(rest, k);
        Label* label = makeLabel(rest.substr(0, cut), fontName, fontSize);
        label->setColor(color);
        label->setOpacity(opacity);
        pushToContainer(label);
        addNewLine();
        rest.erase(0, cut);
        // Kept in step with the erased text, which avoids counting the characters again for every
        // row.
        count -= k;
        if (rest.empty()) return;
    }
}

void RichText::formatRenderers() {
    if (_ignoreSize) {
        float width = 0;
        float height = 0;
        if (!_elementRenders.empty()) {
            for (Node* node : _elementRenders.front()) {
                // With the anchor at the lower left corner, the position below is that corner, and
                // nodes in a row share a common bottom edge.
                node->setAnchorPoint(Vec2::ZERO);
                node->setPosition(width, 0);
                addProtectedChild(node, kRichTextRendererZ);
                const Size size = node->getContentSize();
                width += size.width;
                height = std::max(height, size.height);
            }
        }
        _elementRenders.clear();
        // The size is known only now: the sum of the widths by the height of the tallest node.
        adaptSizeToRenderer(Size(width, height));
        return;
    }
    // Rows are placed from the top edge downwards, with y growing upwards.
    float y = _customSize.height;
    for (auto& row : _elementRenders) {
        float rowHeight = 0;
        // The height of the whole row is needed before any node is placed, as its tallest node
        // decides where the bottom edge lies.
        for (Node* node : row) rowHeight = std::max(rowHeight, node->getContentSize().height);
        // The spacing is also applied above the first row. With a height of 100, a spacing of 5
        // and rows 20 and 30 high, y becomes 75 and then 40. An empty row takes up only the
        // spacing.
        y -= rowHeight + _verticalSpace;
        float x = 0;
        for (Node* node : row) {
            node->setAnchorPoint(Vec2::ZERO);
            node->setPosition(x, y);
            addProtectedChild(node, kRichTextRendererZ);
            x += node->getContentSize().width;
        }
    }
    // The rows serve only this layout; the nodes are now children of the widget, and the next
    // layout builds new rows.
    _elementRenders.clear();
    adaptSizeToRenderer(_customSize);
}

} // namespace ui
} // namespace tessera
