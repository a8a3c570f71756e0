/*
 * Turns the list into a pager: pages are list items stretched to the size of the view, and centre
 * snapping brings one of them to rest in the middle. While the container moves, the page nearest
 * the centre becomes the current one, and a change of it is reported to the listener. When a touch
 * ends, its speed decides between snapping to the nearest page and turning to a neighbour. An
 * optional indicator, a row of dots with a marker, follows the item count through markItemsDirty
 * and the current page through layouts and moves.
 */
#include "tessera/ui/TSPageView.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSObjectFactory.h"
#include "tessera/scene2d/TSSceneUtils.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

namespace {
const ObjectFactory::TypeEntry kPageViewTypeEntry("PageView", &PageView::createInstance);
// A white filled disc, 32 x 32, grey and alpha, anti-aliased edge.
const char* const kPageViewDisc =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/AAAAqUlEQVR42t2VyRHAIAhFU4IlWIqlWIodWJqlWMKP2caYuAU45XPSwTcC"
    "CguWhmkYuNNMWjX86kcdAp4KaVePAQoePfnk0QEYRIwUk1cDYDErWwPMHy8Q+fJfZe4ANRH7OxcqAzwo8hdAgyp9ABwZ4A5AIAPCBqAHsAdB"
    "KWBRTE4G9iz8AsBOIruM7Ick8JTZn4n9nQUaCrulCTRVgbYuMFgERpvAcP083ld1fe13gU14dgAAAABJRU5ErkJggg==";
constexpr int kPageViewIndicatorZ = 10000;
// Compared with the speed along the scroll axis when a touch ends; anything slower snaps to the
// nearest page.
constexpr float kPageViewFlickSpeed = 500.0f;
constexpr float kPageViewTurnTime = 1.0f;
const Color3B kPageViewSelectedDotColor(100, 100, 255);
const Vec2 kPageViewCentre(0.5f, 0.5f);
} // namespace

// ---- PageViewIndicator ----

PageViewIndicator* PageViewIndicator::create() {
    auto* indicator = new (std::nothrow) PageViewIndicator();
    if (indicator != nullptr && indicator->init()) {
        indicator->autorelease();
        return indicator;
    }
    delete indicator;
    return nullptr;
}

PageViewIndicator::~PageViewIndicator() = default;

bool PageViewIndicator::init() {
    if (!ProtectedNode::init()) return false;
    _currentIndexNode = utils::createSpriteFromBase64(kPageViewDisc);
    // The other methods use the marker without a null check, so the indicator cannot exist without
    // it.
    if (_currentIndexNode == nullptr) return false;
    // Hidden until setDotCount has made dots to mark. Z order 1 keeps it above the plain dots,
    // which are added at 0.
    _currentIndexNode->setVisible(false);
    addProtectedChild(_currentIndexNode, 1);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction) {
    _direction = direction;
    rearrange();
}

void PageViewIndicator::setDotCount(ssize_t count) {
    while (_indexNodes.size() < count) {
        Sprite* dot = utils::createSpriteFromBase64(kPageViewDisc);
        // Without the break, a sprite that cannot be made would keep the loop going for good; the
        // row just ends up shorter than asked.
        if (dot == nullptr) break;
        addProtectedChild(dot, 0);
        _indexNodes.pushBack(dot);
    }
    while (_indexNodes.size() > count) {
        // Which dot goes does not matter, since they look alike and rearrange places the rest
        // anew.
        Sprite* dot = _indexNodes.front();
        removeProtectedChild(dot, true);
        _indexNodes.erase(0);
    }
    rearrange();
    _currentIndexNode->setVisible(!_indexNodes.empty());
}

void PageViewIndicator::markCurrentDot(ssize_t index) {
    // Also catches the -1 that getIndex gives when there is no centre item; the marker then stays
    // where it is.
    if (index < 0 || index >= _indexNodes.size()) return;
    _currentIndexNode->setPosition(_indexNodes.at(index)->getPosition());
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space) {
    if (_spaceBetweenIndexNodes == space) return;
    _spaceBetweenIndexNodes = space;
    rearrange();
}

void PageViewIndicator::setSelectedIndexColor(const Color3B& color) { _currentIndexNode->setColor(color); }

const Color3B& PageViewIndicator::getSelectedIndexColor() const { return _currentIndexNode->getColor(); }

void PageViewIndicator::rearrange() {
    if (_indexNodes.empty()) return;
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const Size& first = _indexNodes.front()->getContentSize();
    const float s = horizontal ? first.width : first.height;
    const auto n = static_cast<float>(_indexNodes.size());
    // Centres the row on the node's origin. Three dots of 32 with a space of 23 span 3 * 32 + 2 *
    // 23 = 142, so the first centre is 16 - 71 = -55, and the others follow at 0 and 55.
    float start = s / 2 - (s * n + _spaceBetweenIndexNodes * (n - 1)) / 2;
    for (Sprite* dot : _indexNodes) {
        const Size& size = dot->getContentSize();
        if (horizontal) {
            dot->setPosition(Vec2(start, size.height / 2));
        } else {
            // The sign is turned because Y grows upwards: the first dot has to be the top one, as
            // the first page is.
            dot->setPosition(Vec2(size.width / 2, -start));
        }
        start += s + _spaceBetweenIndexNodes;
    }
}

// ---- PageView ----

PageView::~PageView() { _eventCallback = nullptr; }

PageView* PageView::create() {
    auto* view = new (std::nothrow) PageView();
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* PageView::createInstance() { return PageView::create(); }

bool PageView::init() {
    if (!ListView::init()) return false;
    // ListView::init has already set VERTICAL through the virtual setDirection, so the horizontal
    // default has to come after it. There are no pages yet, so setting the magnetic type starts no
    // scroll.
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

void PageView::addPage(Widget* page) { pushBackCustomItem(page); }
void PageView::insertPage(Widget* page, int index) { insertCustomItem(page, index); }
// A widget that is not a page has index -1, which removeItem ignores.
void PageView::removePage(Widget* page) { removeItem(getIndex(page)); }
void PageView::removePageAtIndex(ssize_t index) { removeItem(index); }
void PageView::removeAllPages() { removeAllItems(); }

// _currentPageIndex is not written here; moveInnerContainer derives it from the page nearest the
// centre.
void PageView::setCurrentPageIndex(ssize_t index) { jumpToItem(index, kPageViewCentre, kPageViewCentre); }
void PageView::scrollToPage(ssize_t index) { scrollToItem(index, kPageViewCentre, kPageViewCentre); }
void PageView::scrollToItem(ssize_t index) { ListView::scrollToItem(index, kPageViewCentre, kPageViewCentre); }

void PageView::setDirection(Direction direction) {
    ListView::setDirection(direction);
    // Setting either axis also resets the indicator's place, near the left edge or near the
    // bottom, and so replaces one chosen earlier.
    if (direction == Direction::VERTICAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    } else if (direction == Direction::HORIZONTAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    }
    if (_indicator != nullptr) {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

void PageView::remedyLayoutParameter(Widget* item) {
    // Pages fill the view. The list's layout calls this for its items, so they also take the new
    // size after the view is resized.
    if (item != nullptr) item->setContentSize(_contentSize);
    ListView::remedyLayoutParameter(item);
}

void PageView::markItemsDirty() {
    ListView::markItemsDirty();
    if (_indicator != nullptr) _indicator->setDotCount(_items.size());
}

void PageView::doLayout() {
    // Tested before the base call, so the item search for the marker is skipped when no layout is
    // due.
    if (!_refreshViewDirty) return;
    // The list's layout reports moves, whose handlers may let the view go.
    RefHold self(this);
    ListView::doLayout();
    if (_indicator != nullptr) _indicator->markCurrentDot(getIndex(getCenterItemInCurrentView()));
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) {
    // The scroll events may remove the view; one taken out of the scene turns no page.
    RefHold self(this);
    const bool wasRunning = _running;
    ListView::moveInnerContainer(deltaMove, canStartBounceBack);
    if (wasRunning && !_running) return;
    const ssize_t previous = _currentPageIndex;
    // The index comes from the position after the move, so it changes about halfway between two
    // pages, not when the scroll ends. An empty view gives -1.
    _currentPageIndex = getIndex(getCenterItemInCurrentView());
    if (_indicator != nullptr) _indicator->markCurrentDot(_currentPageIndex);
    // Scripts hear of a page change once, when the page nearest the centre changes.
    const ccPageViewCallback callback = _eventCallback;
    if (previous != _currentPageIndex && callback) callback(this, EventType::TURNING);
}

void PageView::onSizeChanged() {
    RefHold self(this);
    ListView::onSizeChanged();
    refreshIndicatorPosition();
}

void PageView::endTouchScroll(Touch* touch) {
    // Goes past ListView::endTouchScroll, which could start a snap of its own before the speed has
    // been looked at.
    ScrollView::endTouchScroll(touch);
    if (_items.empty()) return;
    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    Widget* current = getItem(_currentPageIndex);
    // A release whose current page is unknown (no move yet, or a removed page) snaps as a
    // slow one does.
    if (velocity.length() < kPageViewFlickSpeed || current == nullptr) {
        startMagneticScroll();
        return;
    }
    const Vec2 toCurrent =
        flattenVectorByDirection(destinationOfItem(current, kPageViewCentre, kPageViewCentre) - getInnerContainerPosition());
    // toCurrent is the way left to centre the current page, and a flick in that direction returns
    // to it. With the page centred at x = -300 and the container at -340, toCurrent is 40: a flick
    // to the right snaps, one to the left turns the page.
    if (velocity.x * toCurrent.x > 0 || velocity.y * toCurrent.y > 0) {
        startMagneticScroll();
        return;
    }
    // Content moving left or up uncovers the following page. The clamp below keeps a flick beyond
    // the first or last page on that page.
    ssize_t index = _currentPageIndex + ((velocity.y > 0 || velocity.x < 0) ? 1 : -1);
    index = std::min(std::max<ssize_t>(index, 0), _items.size() - 1);
    _currentPageIndex = index;
    ListView::scrollToItem(index, kPageViewCentre, kPageViewCentre, kPageViewTurnTime);
}

// ---- Indicator ----

void PageView::setIndicatorEnabled(bool enabled) {
    // The indicator's presence is the on/off state itself, so asking for the state it is already
    // in does nothing.
    if (enabled == (_indicator != nullptr)) return;
    if (enabled) {
        _indicator = PageViewIndicator::create();
        if (_indicator == nullptr) return;
        _indicator->setDirection(getDirection());
        addProtectedChild(_indicator, kPageViewIndicatorZ);
        _indicator->setSelectedIndexColor(kPageViewSelectedDotColor);
        refreshIndicatorPosition();
    } else {
        removeProtectedChild(_indicator, true);
        // The other methods read null as having no indicator, so the pointer must be cleared along
        // with the node.
        _indicator = nullptr;
    }
}

void PageView::refreshIndicatorPosition() {
    if (_indicator == nullptr) return;
    _indicator->setPosition(Vec2(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                                 _contentSize.height * _indicatorPositionAsAnchorPoint.y));
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint) {
    _indicatorPositionAsAnchorPoint = positionAsAnchorPoint;
    refreshIndicatorPosition();
}

void PageView::setIndicatorPosition(const Vec2& position) {
    if (_indicator == nullptr) return;
    // Keeps the place as a share of the view, so it survives a resize: (150, 20) in a view of 300
    // by 200 is stored as (0.5, 0.1). A zero side cannot be divided by, and then the old share
    // stays.
    if (_contentSize.width != 0.0f && _contentSize.height != 0.0f) {
        _indicatorPositionAsAnchorPoint = Vec2(position.x / _contentSize.width, position.y / _contentSize.height);
    }
    _indicator->setPosition(position);
}

Vec2 PageView::getIndicatorPosition() const {
    if (_indicator != nullptr) return _indicator->getPosition();
    // With no indicator, answers with the place one would take.
    return Vec2(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                _contentSize.height * _indicatorPositionAsAnchorPoint.y);
}

void PageView::setIndicatorSpaceBetweenIndexNodes(float space) {
    // The spacing is held by the indicator, so a value given while there is none is dropped.
    if (_indicator != nullptr) _indicator->setSpaceBetweenIndexNodes(space);
}

float PageView::getIndicatorSpaceBetweenIndexNodes() const {
    return _indicator != nullptr ? _indicator->getSpaceBetweenIndexNodes() : 23.0f;
}

void PageView::setIndicatorSelectedIndexColor(const Color3B& color) {
    if (_indicator != nullptr) _indicator->setSelectedIndexColor(color);
}

Color3B PageView::getIndicatorSelectedIndexColor() const {
    return _indicator != nullptr ? _indicator->getSelectedIndexColor() : kPageViewSelectedDotColor;
}

// ---- Cloning ----

Widget* PageView::createCloneInstance() { return PageView::create(); }

void PageView::copyClassSpecificProperties(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (model == nullptr) return;
    // The list's settings are copied by the base; the pages themselves go through the inherited
    // cloneChildWidgets.
    ListView::copyClassSpecificProperties(widget);
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

} // namespace ui
} // namespace tessera
