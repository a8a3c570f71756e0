/*
 * Adds paging to a list view. PageView keeps the index of the current page and, while enabled, a
 * PageViewIndicator; the indicator's settings go through PageView, so callers need not hold the
 * indicator themselves. The application hears of page turns through one stored callback. The
 * protected overrides hook into the layout, touch and scrolling steps of the list view, so a
 * change to them has to fit the moments at which the base class calls them.
 */
#pragma once
// A list view of pages sized to the view: pages snap to the centre and a fast flick turns
// one page; an optional indicator draws a dot per page and marks the current one.

#include <functional>
#include <string>

#include "tessera/core/TSVector.h"
#include "tessera/scene2d/TSProtectedNode.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/ui/TSListView.h"

namespace tessera {
namespace ui {

class PageViewIndicator : public ProtectedNode {
public:
    static PageViewIndicator* create();
    ~PageViewIndicator() override;
    bool init() override;

    void setDirection(ScrollView::Direction direction);
    void setDotCount(ssize_t count);
    // Counted from the dots themselves, so there is no second count to keep in step with
    // _indexNodes.
    ssize_t getDotCount() const { return _indexNodes.size(); }
    void markCurrentDot(ssize_t index);
    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    void setSelectedIndexColor(const Color3B& color);
    const Color3B& getSelectedIndexColor() const;
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }
    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }

private:
    PageViewIndicator() = default;
    void rearrange();

    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    // Starts as null, so callers of getCurrentIndexNode() have to allow for no marked dot.
    Sprite* _currentIndexNode = nullptr;
    float _spaceBetweenIndexNodes = 23.0f;
};

class PageView : public ListView {
public:
    enum class EventType { TURNING = 0 };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    static Ref* createInstance();
    ~PageView() override;

    std::string getDescription() const override { return "PageView"; }
    bool init() override;

    void addPage(Widget* page);
    void insertPage(Widget* page, int index);
    void removePage(Widget* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    void setCurrentPageIndex(ssize_t index);
    void scrollToPage(ssize_t index);
    // A function declared here hides the base overloads of the same name; the using-declaration
    // below brings the others back.
    void scrollToItem(ssize_t index);
    using ListView::scrollToItem;
    ssize_t getCurrentPageIndex() const { return _currentPageIndex; }

    // Assigning replaces the earlier callback, so one page listener is held at a time; an empty
    // function removes it.
    void addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }
    using ListView::addEventListener;

    void setDirection(Direction direction) override;
    void doLayout() override;

    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    void setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }
    void setIndicatorPosition(const Vec2& position);
    // Without an indicator the getters answer what a new one would show.
    Vec2 getIndicatorPosition() const;
    void setIndicatorSpaceBetweenIndexNodes(float space);
    float getIndicatorSpaceBetweenIndexNodes() const;
    void setIndicatorSelectedIndexColor(const Color3B& color);
    // Returned by value, unlike the indicator's own getter, so the result does not depend on an
    // indicator that exists or stays alive.
    Color3B getIndicatorSelectedIndexColor() const;
    PageViewIndicator* getIndicator() const { return _indicator; }

protected:
    PageView() = default;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;
    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void endTouchScroll(Touch* touch) override;
    void markItemsDirty() override;
    void remedyLayoutParameter(Widget* item) override;

private:
    void refreshIndicatorPosition();

    // Null means disabled: getIndicatorEnabled() tests this pointer, and no separate flag exists.
    PageViewIndicator* _indicator = nullptr;
    Vec2 _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    // -1 stands for no current page, which is why the index type must stay signed.
    ssize_t _currentPageIndex = -1;
    ccPageViewCallback _eventCallback;
};

} // namespace ui
} // namespace tessera
