/*
 * Turns one touch at a time into selecting, deselecting and activating child items, and arranges
 * those items in lines or grids. A touch that hits an item moves the menu from waiting to tracking
 * and keeps the camera it was seen through; ending, cancelling or leaving the scene leads back
 * through endTracking. Item callbacks may remove the item or the whole menu, so the handlers hold
 * references around them and look at _selectedItem again afterwards. The alignment methods place
 * items around the node's origin, which initWithArray puts at the centre of the window.
 */
#include "tessera/text/TSMenu.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/text/TSMenuItem.h"

namespace tessera {

namespace {

// Row heights and column widths are whole points: a larger size replaces the running
// value (a NaN never does) and is then cut to an unsigned integer.
unsigned int maxSize(unsigned int current, float candidate) {
    // The running value is never negative, so a negative size cannot win and reach the unsigned
    // cast.
    if (candidate > static_cast<float>(current)) return static_cast<unsigned int>(candidate);
    return current;
}

// The counts as integers; false (with a log line) when one is below 1.
bool readCounts(const ValueVector& values, const char* what, std::vector<int>* counts) {
    // After a failure the list holds just the counts read so far, so callers must give up on
    // false.
    counts->clear();
    for (const Value& value : values) {
        const int count = value.asInt();
        if (count < 1) {
            log("Menu: %s count %d is below 1; items left in place", what, count);
            return false;
        }
        counts->push_back(count);
    }
    return true;
}

} // namespace

Menu::Menu() : _enabled(false), _state(State::WAITING), _selectedItem(nullptr), _selectedWithCamera(nullptr) {}

// Releases the camera if the menu is destroyed in the middle of a touch.
Menu::~Menu() { endTracking(); }

Menu* Menu::create() { return createWithArray(Vector<MenuItem*>()); }

Menu* Menu::create(MenuItem* item, ...) {
    Vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    // The arguments must end with a null pointer, the only sign of where the list stops. A null
    // first item gives an empty menu.
    for (MenuItem* next = item; next != nullptr; next = va_arg(args, MenuItem*)) items.pushBack(next);
    va_end(args);
    return createWithArray(items);
}

Menu* Menu::createWithItem(MenuItem* item) { return create(item, nullptr); }

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    auto* menu = new (std::nothrow) Menu();
    if (menu != nullptr && menu->initWithArray(items)) {
        menu->autorelease();
        return menu;
    }
    // Reached when allocation or initialisation failed; the second case still owns a menu that has
    // to be released.
    TS_SAFE_RELEASE(menu);
    return nullptr;
}

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;

    const Size s = EngineServices::getInstance()->getWinSize();
    // The node's origin comes to lie at the window's centre, so an item at (0, 0) is in the middle
    // of the screen. The alignment methods count on this.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(s);
    setPosition(s.width * 0.5f, s.height * 0.5f);

    int z = 0;
    // Rising z-orders put later items in front, in line with getItemForTouch, which searches from
    // the back of the list.
    for (MenuItem* item : items) addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    // A touch accepted by onTouchBegan is kept from the listeners behind this one, so things under
    // the menu do not react to it.
    listener->setSwallowTouches(true);
    // The handlers capture a plain pointer to the menu, so the listener must not outlive it.
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const { return "<Menu | Tag = " + std::to_string(_tag) + ">"; }

void Menu::addChild(Node* child) { Layer::addChild(child); }
void Menu::addChild(Node* child, int zOrder) { Layer::addChild(child, zOrder); }
void Menu::addChild(Node* child, int zOrder, int tag) { Layer::addChild(child, zOrder, tag); }
void Menu::addChild(Node* child, int zOrder, const std::string& name) { Layer::addChild(child, zOrder, name); }

void Menu::removeChild(Node* child, bool cleanup) {
    // The item is forgotten without being told it is unselected. Tracking goes on, so the end of
    // the touch activates nothing but still lets go of the camera.
    if (child != nullptr && child == _selectedItem) _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::cleanup() {
    _selectedItem = nullptr;
    endTracking();
    Layer::cleanup();
}

void Menu::onEnter() { Layer::onEnter(); }

void Menu::onExit() {
    if (_state == State::TRACKING_TOUCH) {
        // The item's handler may drop the last outside reference to the menu, which is still
        // needed for the steps below.
        RefHold self(this);
        if (MenuItem* item = _selectedItem) {
            RefHold held(item);
            // Cleared before the handler runs, so code called from there finds no selected item
            // and cannot deselect it twice.
            _selectedItem = nullptr;
            item->unselected();
        }
        endTracking();
    }
    Layer::onExit();
}

// Back to waiting, letting go of the camera the touch was tracked through.
void Menu::endTracking() {
    // May be called repeatedly. The pointer is cleared before the release, so a nested or second
    // call finds nothing left to release.
    _state = State::WAITING;
    if (_selectedWithCamera != nullptr) {
        const Camera* camera = _selectedWithCamera;
        _selectedWithCamera = nullptr;
        const_cast<Camera*>(camera)->release();
    }
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    const Camera* camera = Camera::getVisitingCamera();
    // Requiring the waiting state turns away a second finger while the first is being tracked.
    if (_state != State::WAITING || !_visible || !_enabled || camera == nullptr) return false;
    // A node's own flag says nothing about its ancestors, so a menu inside a hidden parent has to
    // be ruled out by walking up.
    for (Node* c = _parent; c != nullptr; c = c->getParent()) {
        if (!c->isVisible()) return false;
    }
    MenuItem* item = getItemForTouch(touch, camera);
    _selectedItem = item;
    if (item == nullptr) return false;
    _state = State::TRACKING_TOUCH;
    // Kept until the touch ends: a handler may remove the camera meanwhile.
    const_cast<Camera*>(camera)->retain();
    _selectedWithCamera = camera;
    RefHold self(this);
    RefHold held(item);
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (_state != State::TRACKING_TOUCH) return;
    MenuItem* item = getItemForTouch(touch, _selectedWithCamera);
    // Also covers moving about outside all items, where both pointers are null.
    if (item == _selectedItem) return;
    RefHold self(this);
    RefHold next(item);
    if (MenuItem* previous = _selectedItem) {
        RefHold held(previous);
        // Cleared first, so that if the new item turns out unusable below, the menu is left with
        // nothing selected.
        _selectedItem = nullptr;
        previous->unselected();
    }
    // The let-go may have taken the item out.
    if (item == nullptr || item->getParent() != this) return;
    _selectedItem = item;
    item->selected();
}

void Menu::onTouchEnded(Touch*, Event*) {
    // The item's callback may take the menu off the scene, or the item out of the menu.
    RefHold self(this);
    MenuItem* item = _state == State::TRACKING_TOUCH ? _selectedItem : nullptr;
    RefHold held(item);
    if (item != nullptr) {
        // Deselecting comes before activating, and its handler may remove the item. removeChild
        // then clears _selectedItem, the comparison below fails and the item is not activated.
        item->unselected();
        if (item == _selectedItem) item->activate();
    }
    // Tracking lasts through the callback, so a touch arriving meanwhile is refused. If the
    // callback took the menu off the scene, onExit has already ended tracking and this call
    // changes nothing.
    endTracking();
}

void Menu::onTouchCancelled(Touch*, Event*) {
    RefHold self(this);
    MenuItem* item = _state == State::TRACKING_TOUCH ? _selectedItem : nullptr;
    RefHold held(item);
    // A cancelled touch returns the item to its normal look without activating it.
    if (item != nullptr) item->unselected();
    endTracking();
}

MenuItem* Menu::getItemForTouch(Touch* touch, const Camera* camera) {
    if (touch == nullptr) return nullptr;
    const Vec2 location = touch->getLocation();
    // Going backwards meets the last child first, so where items overlap the later one gets the
    // touch. Hidden and disabled items let it through to those behind.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
        const Size& size = item->getContentSize();
        // The point is tested in the item's own space, so the plain content size is right even for
        // a scaled or rotated item.
        if (isScreenPointInRect(location, camera, item->getWorldToNodeTransform(),
                              Rect(0, 0, size.width, size.height))) {
            return item;
        }
    }
    return nullptr;
}

void Menu::alignItemsVertically() { alignItemsVerticallyWithPadding(5.0f); }

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starting at minus one padding cancels the one added after the last item. Two items 40 high
    // with padding 5 make 85, so y starts at 42.5 and the items go to 22.5 and -22.5.
    float height = -padding;
    for (Node* child : _children) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : _children) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - h * 0.5f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5.0f); }

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : _children) width += child->getContentSize().width * child->getScaleX() + padding;
    // Runs from the left edge to the right: widths 100 and 50 with padding 5 make 155, so x starts
    // at -77.5 and the items go to -27.5 and 52.5.
    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w * 0.5f, 0);
        x += w + padding;
    }
}

// Each value is the number of items in one row, from the top. The first pass adds up the row
// heights, the second places the items, and both must split the children into rows in the same
// way.
void Menu::alignItemsInColumnsWithArray(const ValueVector& rowsValues) {
    std::vector<int> rows;
    if (!readCounts(rowsValues, "row", &rows)) return;

    // Each row adds its height and a gap of 5, and the start value takes one gap back. Counts 2
    // and 1 with heights 30, 40 and 20 give -5 + 45 + 25 = 60.
    int height = -5;
    size_t row = 0;
    unsigned int rowHeight = 0;
    int columnsOccupied = 0;
    for (Node* child : _children) {
        if (row >= rows.size()) {
            log("Menu: %d rows hold fewer than %d items", static_cast<int>(rows.size()),
                static_cast<int>(_children.size()));
            break;
        }
        const int rowColumns = rows[row];
        rowHeight = maxSize(rowHeight, child->getContentSize().height);
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            height += static_cast<int>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    // A last row the items do not fill still counts as a row, so that the second pass
    // starts its first row afresh.
    if (columnsOccupied > 0) {
        height += static_cast<int>(rowHeight) + 5;
        columnsOccupied = 0;
    }

    const Size winSize = EngineServices::getInstance()->getWinSize();
    row = 0;
    rowHeight = 0;
    int rowColumns = 0;
    float w = 0.0f;
    float x = 0.0f;
    // Whole-number division: a total height of 65 starts at 32.
    float y = static_cast<float>(height / 2);
    for (Node* child : _children) {
        // Zero marks the start of a row. Counts are at least 1, so it cannot be mistaken for a
        // real one.
        if (rowColumns == 0) {
            if (row >= rows.size()) break;  // the rest stay where they are
            rowColumns = rows[row];
            // Spreads a row over the whole window with equal gaps. At a width of 480, two columns
            // give a step of 160, and the items go to 160 - 240 = -80 and 320 - 240 = 80.
            w = winSize.width / (1 + rowColumns);
            x = w;
        }
        const float childHeight = child->getContentSize().height;
        rowHeight = maxSize(rowHeight, childHeight);
        child->setPosition(x - winSize.width / 2, y - childHeight / 2);
        x += w;
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            y -= static_cast<float>(static_cast<int>(rowHeight) + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// Each value is the number of items in one column, from the left. An item is centred on its
// column's full width, which is known only once the whole column has been seen, so the first pass
// stores widths and heights for the second.
void Menu::alignItemsInRowsWithArray(const ValueVector& columnsValues) {
    std::vector<int> columns;
    if (!readCounts(columnsValues, "column", &columns)) return;

    std::vector<int> columnWidths;
    std::vector<int> columnHeights;
    int width = -10;
    int columnHeight = -5;
    size_t column = 0;
    unsigned int columnWidth = 0;
    int rowsOccupied = 0;
    for (Node* child : _children) {
        if (column >= columns.size()) {
            log("Menu: %d columns hold fewer than %d items", static_cast<int>(columns.size()),
                static_cast<int>(_children.size()));
            break;
        }
        const int columnRows = columns[column];
        columnWidth = maxSize(columnWidth, child->getContentSize().width);
        // The gap is added before the fraction is cut off. Heights 30 and 40 give -5 + 35 + 45 =
        // 75.
        columnHeight += static_cast<int>(child->getContentSize().height + 5);
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            columnWidths.push_back(static_cast<int>(columnWidth));
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    // Likewise a last column the items do not fill.
    if (rowsOccupied > 0) {
        columnWidths.push_back(static_cast<int>(columnWidth));
        columnHeights.push_back(columnHeight);
        width += static_cast<int>(columnWidth) + 10;
        rowsOccupied = 0;
    }

    const Size winSize = EngineServices::getInstance()->getWinSize();
    column = 0;
    columnWidth = 0;
    int columnRows = 0;
    float x = static_cast<float>(-(width / 2));
    float y = 0.0f;
    for (Node* child : _children) {
        if (columnRows == 0) {
            // Only columns the first pass completed have a measured width and height.
            if (column >= columnWidths.size()) break;
            // The first pass stores at most one width per count, so an index within the stored
            // widths is also valid for the counts.
            columnRows = columns[column];
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = maxSize(columnWidth, child->getContentSize().width);
        // The stored width gives the middle of the column. A column height of 75 in a window 320
        // high puts the first item at 75 - 160 = -85.
        child->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2);
        y -= child->getContentSize().height + 10;
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            // The step uses the width measured again in this pass, which by now covers all items
            // of the column.
            x += static_cast<float>(static_cast<int>(columnWidth) + 5);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace tessera
