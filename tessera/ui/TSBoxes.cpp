/*
 * Builds three Layout kinds that differ in the layout type their init sets. The create functions
 * pass a new box to boxMake, which runs init or initWithSize and hands back an autoreleased box or
 * null.
 */
#include "tessera/ui/TSBoxes.h"

#include <new>

namespace tessera {
namespace ui {

namespace {

template <class Box>
Box* boxMake(Box* box, bool withSize, const Size& size) {
    // A failed allocation or a failed init both fall through to the delete, which does nothing on
    // null.
    if (box != nullptr && (withSize ? box->initWithSize(size) : box->init())) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

template <class Box>
bool boxInitWithSize(Box* box, const Size& size) {
    // Runs the box's own init first, so the layout type is already set when the size is applied; a
    // failed init leaves the size alone.
    if (!box->init()) return false;
    box->setContentSize(size);
    return true;
}

} // namespace

HBox* HBox::create() { return boxMake(new (std::nothrow) HBox(), false, Size::ZERO); }
HBox* HBox::create(const Size& size) { return boxMake(new (std::nothrow) HBox(), true, size); }
bool HBox::init() {
    // The type is set after the base init has succeeded.
    if (!Layout::init()) return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}
bool HBox::initWithSize(const Size& size) { return boxInitWithSize(this, size); }

VBox* VBox::create() { return boxMake(new (std::nothrow) VBox(), false, Size::ZERO); }
VBox* VBox::create(const Size& size) { return boxMake(new (std::nothrow) VBox(), true, size); }
bool VBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::VERTICAL);
    return true;
}
bool VBox::initWithSize(const Size& size) { return boxInitWithSize(this, size); }

RelativeBox* RelativeBox::create() { return boxMake(new (std::nothrow) RelativeBox(), false, Size::ZERO); }
RelativeBox* RelativeBox::create(const Size& size) { return boxMake(new (std::nothrow) RelativeBox(), true, size); }
bool RelativeBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::RELATIVE);
    return true;
}
bool RelativeBox::initWithSize(const Size& size) { return boxInitWithSize(this, size); }

} // namespace ui
} // namespace tessera
