/*
 * Offers stateless helpers for searching widget trees, cutting UTF-8 text, refreshing layouts and
 * converting rectangles. The three seek functions share one recursive walk and differ only in
 * their test. The text cutter works in characters, and TextField relies on it for its length
 * limits. The one piece of shared state is the layout switch, which doLayout checks before it does
 * any work.
 */
#include "tessera/ui/TSUIHelper.h"

#include <functional>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSVector.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/ui/TSLayoutComponent.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace ui {

// One switch for the whole program: while it is false, doLayout returns at once for every root.
bool Helper::s_activeLayout = true;

namespace {

// Tests the root first, then each child's subtree in order, and stops at the first match; with
// duplicates the earliest in that order wins. Only Widget children are followed, so a widget below
// a plain Node is not found.
Widget* helperSeek(Widget* root, const std::function<bool(Widget*)>& matches) {
    if (root == nullptr) return nullptr;
    if (matches(root)) return root;
    for (Node* child : root->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* found = helperSeek(widget, matches)) return found;
        }
    }
    return nullptr;
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return helperSeek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return helperSeek(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
    return helperSeek(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

// Takes start and length in characters and maps them to byte offsets in one pass. For "aéb" with
// start 1 and length 1, last is 2; the walk sets beginOffset to 1 and endOffset to 3, giving the
// two bytes of "é". A length of npos means up to the end.
std::string Helper::getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                             std::string::size_type length) {
    if (length == 0) return std::string();
    const bool toEnd = length == std::string::npos;
    const std::string::size_type last = toEnd ? std::string::npos : start + length;
    std::string::size_type offset = 0;
    std::string::size_type index = 0;
    std::string::size_type beginOffset = std::string::npos;
    std::string::size_type endOffset = std::string::npos;
    while (offset < text.size()) {
        if (index == start) beginOffset = offset;
        if (toEnd || index <= last) endOffset = offset;
        const auto lead = static_cast<unsigned char>(text[offset]);
        std::string::size_type width;
        if (lead < 0x80) {
            width = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            width = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            width = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            width = 4;
        } else {
            // A byte that cannot start a character makes the whole result empty, even if it lies
            // behind the wanted range, because the walk covers the full text.
            return std::string();
        }
        offset += width;
        ++index;
    }
    // A last character cut short would push the offset past the end, so it is pulled back to the
    // text's size.
    if (offset > text.size()) offset = text.size();
    // Covers a range that reaches the end, which the loop cannot record: "ab" with start 1 and
    // length 5 ends here at offset 2 and gives "b".
    if (toEnd || index <= last) endOffset = offset;
    if (start >= index || beginOffset == std::string::npos) return std::string();
    return text.substr(beginOffset, endOffset - beginOffset);
}

void Helper::changeLayoutSystemActiveState(bool active) { s_activeLayout = active; }

void Helper::doLayout(Node* rootNode) {
    if (!s_activeLayout || rootNode == nullptr) return;
    // A child's new size may reach a script (a scroll view reports the move of its content)
    // that changes the children: the walk goes over those of the start, held, skipping those gone.
    RefHold<Node> root(rootNode);
    const Vector<Node*> children = rootNode->getChildren();
    for (Node* child : children) {
        // A child removed or moved to another parent by an earlier refresh no longer belongs to
        // this layout.
        if (child->getParent() != rootNode) continue;
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kComponentName));
        if (component != nullptr) component->refreshLayout();
    }
}

// Handles each axis by itself: an inset larger than the texture shrinks to 1 at the middle, or to
// 0 for an empty texture. A 40 by 20 texture with insets (10, 5, 60, 8) gives (20, 5, 1, 8).
Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
    float x = capInsets.origin.x;
    float y = capInsets.origin.y;
    float width = capInsets.size.width;
    float height = capInsets.size.height;
    if (textureSize.width < width) {
        x = textureSize.width / 2;
        width = textureSize.width > 0 ? 1 : 0;
    }
    if (textureSize.height < height) {
        y = textureSize.height / 2;
        height = textureSize.height > 0 ? 1 : 0;
    }
    return Rect(x, y, width, height);
}

// Scales around the centre of the window and turns y over, as screen y grows downwards; the node's
// upper edge therefore gives the rectangle's y. With a 960 by 640 frame, a 480 by 320 window and
// scale 2, corners (100, 50) and (200, 100) give x 200, y 440, width 200 and height 100.
Rect Helper::convertBoundingBoxToScreen(Node* node) {
    EngineServices* director = EngineServices::getInstance();
    GLView* view = director->getOpenGLView();
    if (node == nullptr || view == nullptr) return Rect::ZERO;
    const Size frame = view->getFrameSize();
    const Size window = director->getWinSize();
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    const Size& size = node->getContentSize();
    const Vec2 lower = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 upper = node->convertToWorldSpace(Vec2(size.width, size.height));
    return Rect(frame.width / 2 + (lower.x - window.width / 2) * sx, frame.height / 2 - (upper.y - window.height / 2) * sy,
                (upper.x - lower.x) * sx, (upper.y - lower.y) * sy);
}

} // namespace ui
} // namespace tessera
