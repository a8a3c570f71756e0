#include "tessera/extension/TSTableView.h"

#include <algorithm>

#include "tessera/core/TSLog.h"
#include "tessera/events/TSTouch.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace extension {

TableView* TableView::create(TableViewDataSource* dataSource, Size size) { return create(dataSource, size, nullptr); }

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    auto* table = new TableView();
    if (!table->initWithViewSize(size, container)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::TableView()
    : _touchedCell(nullptr), _vordering(VerticalFillOrder::TOP_DOWN), _dataSource(nullptr),
      _tableViewDelegate(nullptr), _oldDirection(Direction::NONE), _isUsedCellsDirty(false) {}

TableView::~TableView() = default;

bool TableView::initWithViewSize(Size size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) return false;
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (_vordering == order) return;
    _vordering = order;
    if (!_cellsUsed.empty()) reloadData();
}

// Every call to the data source or the delegate may let the table go, reload it or change
// its cells: each public entry holds the table, and what a call changed is read again after it.

void TableView::reloadData() {
    RefHold self(this);
    ++_reloads;
    _oldDirection = Direction::NONE;
    // The cells leave the used list before their handlers run, so that a handler that changes
    // the table finds them gone.
    Vector<TableViewCell*> used;
    std::swap(used, _cellsUsed);
    _indices.clear();
    for (TableViewCell* cell : used) {
        if (cell == _touchedCell) _touchedCell = nullptr;
        if (_tableViewDelegate != nullptr) _tableViewDelegate->cellWillRecycle(this, cell);
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (_container != nullptr && cell->getParent() == _container) _container->removeChild(cell, true);
    }
    _updateCellPositions();
    _updateContentSize();
    if (_dataSource != nullptr && _dataSource->numberOfCellsInTableView(this) > 0) scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) {
    if (_indices.find(idx) == _indices.end()) return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx) return cell;
    }
    return nullptr;
}

TableViewCell* TableView::cellFromDataSource(ssize_t idx) {
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (cell == nullptr) log("TableView: the data source gave no cell for index %zd; skipped", idx);
    return cell;
}

void TableView::updateCellAtIndex(ssize_t idx) {
    if (idx == -1 || _dataSource == nullptr) return;
    RefHold self(this);
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    if (count == 0 || idx >= count) return;
    const unsigned int reloads = _reloads;
    if (TableViewCell* old = cellAtIndex(idx)) {
        _moveCellOutOfSight(old);
        // The recycle handler gave the row a cell already (it updated the row itself).
        if (_indices.find(idx) != _indices.end()) return;
    }
    // A reload in the handlers laid the rows out anew.
    if (_reloads != reloads) return;
    TableViewCell* cell = cellFromDataSource(idx);
    if (cell == nullptr || _reloads != reloads) return;
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void TableView::insertCellAtIndex(ssize_t idx) {
    if (idx == -1 || _dataSource == nullptr) return;
    RefHold self(this);
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    if (count == 0 || idx >= count) return;
    if (cellAtIndex(idx) != nullptr) renumberUsedCells(idx, 1);
    const unsigned int reloads = _reloads;
    TableViewCell* cell = cellFromDataSource(idx);
    if (cell != nullptr && _reloads == reloads) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
    _updateCellPositions();
    _updateContentSize();
}

void TableView::removeCellAtIndex(ssize_t idx) {
    if (idx == -1 || _dataSource == nullptr) return;
    RefHold self(this);
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    if (count == 0 || idx >= count) return;
    TableViewCell* cell = cellAtIndex(idx);
    if (cell == nullptr) return;
    const unsigned int reloads = _reloads;
    _moveCellOutOfSight(cell);
    if (_reloads != reloads) return;
    _indices.erase(idx);
    _updateCellPositions();
    renumberUsedCells(idx + 1, -1);
}

// The used cells are in row order only after a scroll sorted them (a handler may have added
// some since): the cells to renumber are picked by row, and held, since placing each asks the
// data source.
void TableView::renumberUsedCells(ssize_t from, ssize_t by) {
    Vector<TableViewCell*> shifted;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() >= from) shifted.pushBack(cell);
    }
    // Out of the set first, so that each new index stays unique in it.
    for (TableViewCell* cell : shifted) _indices.erase(cell->getIdx());
    for (TableViewCell* cell : shifted) _setIndexForCell(cell->getIdx() + by, cell);
    for (TableViewCell* cell : shifted) _indices.insert(cell->getIdx());
}

TableViewCell* TableView::dequeueCell() {
    if (_cellsFreed.empty()) return nullptr;
    TableViewCell* cell = _cellsFreed.at(0);
    cell->retain();
    _cellsFreed.erase(0);
    cell->autorelease();
    return cell;
}

void TableView::_addCellIfNecessary(TableViewCell* cell) {
    if (_container == nullptr) return;  // a view whose container was taken out shows nothing
    if (cell->getParent() != _container) _container->addChild(cell);
    _cellsUsed.pushBack(cell);
    _indices.insert(cell->getIdx());
    _isUsedCellsDirty = true;
}

void TableView::_updateContentSize() {
    RefHold self(this);
    Size size = Size::ZERO;
    const ssize_t cellsCount = _dataSource != nullptr ? _dataSource->numberOfCellsInTableView(this) : 0;
    if (cellsCount > 0 && static_cast<ssize_t>(_cellsPositions.size()) > cellsCount) {
        float maxPosition = _cellsPositions[cellsCount];
        if (_direction == Direction::HORIZONTAL) {
            size = Size(maxPosition, _viewSize.height);
        } else {
            size = Size(_viewSize.width, maxPosition);
        }
    }
    setContentSize(size);
    if (_oldDirection != _direction) {
        // Marked first: the scroll handlers the offset calls may come back here.
        _oldDirection = _direction;
        if (_direction == Direction::HORIZONTAL) {
            setContentOffset(Vec2::ZERO);
        } else {
            setContentOffset(Vec2(0, minContainerOffset().y));
        }
    }
}

Vec2 TableView::offsetFromIndex(ssize_t index) {
    RefHold self(this);
    Vec2 offset = __offsetFromIndex(index);
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        // Made by new(): no data source, no container, so no cell size and no content height.
        const Size cellSize = _dataSource != nullptr ? _dataSource->tableCellSizeForIndex(this, index) : Size::ZERO;
        offset.y = getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

Vec2 TableView::__offsetFromIndex(ssize_t index) {
    if (index < 0 || index >= static_cast<ssize_t>(_cellsPositions.size())) return Vec2::ZERO;
    if (_direction == Direction::HORIZONTAL) return Vec2(_cellsPositions[index], 0.0f);
    return Vec2(0.0f, _cellsPositions[index]);
}

ssize_t TableView::indexFromOffset(Vec2 offset) {
    RefHold self(this);
    const ssize_t maxIdx = (_dataSource != nullptr ? _dataSource->numberOfCellsInTableView(this) : 0) - 1;
    if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y = getContentSize().height - offset.y;
    ssize_t index = __indexFromOffset(offset);
    if (index != -1) {
        index = std::max<ssize_t>(0, index);
        if (index > maxIdx) index = -1;
    }
    return index;
}

long TableView::__indexFromOffset(Vec2 offset) {
    long low = 0;
    long high = (_dataSource != nullptr ? static_cast<long>(_dataSource->numberOfCellsInTableView(this)) : 0) - 1;
    high = std::min(high, static_cast<long>(_cellsPositions.size()) - 2);
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    while (high >= low) {
        long index = low + (high - low) / 2;
        float cellStart = _cellsPositions[index];
        float cellEnd = _cellsPositions[index + 1];
        if (search >= cellStart && search <= cellEnd) return index;
        if (search < cellStart) {
            high = index - 1;
        } else {
            low = index + 1;
        }
    }
    return low <= 0 ? 0 : -1;
}

void TableView::_setIndexForCell(ssize_t index, TableViewCell* cell) {
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

void TableView::_moveCellOutOfSight(TableViewCell* cell) {
    RefHold held(cell);
    if (cell == _touchedCell) _touchedCell = nullptr;
    // Out of the used cells before its handler runs, which may reload the table.
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    _indices.erase(cell->getIdx());
    if (_tableViewDelegate != nullptr) _tableViewDelegate->cellWillRecycle(this, cell);
    _cellsFreed.pushBack(cell);
    cell->reset();
    if (_container != nullptr && cell->getParent() == _container) _container->removeChild(cell, true);
}

void TableView::_updateCellPositions() {
    RefHold self(this);
    const ssize_t cellsCount = _dataSource != nullptr ? _dataSource->numberOfCellsInTableView(this) : 0;
    // Measured aside: a size handler may reload the table, whose own measure then stands.
    std::vector<float> positions(static_cast<size_t>(std::max<ssize_t>(cellsCount, 0)) + 1, 0.0f);
    const unsigned int reloads = _reloads;
    float currentPos = 0;
    for (ssize_t i = 0; i < cellsCount; ++i) {
        positions[i] = currentPos;
        const Size cellSize = _dataSource->tableCellSizeForIndex(this, i);
        if (_reloads != reloads) return;
        currentPos += _direction == Direction::HORIZONTAL ? cellSize.width : cellSize.height;
    }
    positions.back() = currentPos;
    _cellsPositions = std::move(positions);
}

void TableView::scrollViewDidScroll(ScrollView*) {
    RefHold self(this);
    const ssize_t countOfItems = _dataSource != nullptr ? _dataSource->numberOfCellsInTableView(this) : 0;
    if (countOfItems <= 0 || _container == nullptr) return;
    if (_tableViewDelegate != nullptr) {
        _tableViewDelegate->scrollViewDidScroll(this);
        if (_container == nullptr) return;  // the handler took the container out
    }
    if (_isUsedCellsDirty) {
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.begin(), _cellsUsed.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }

    Vec2 offset = getContentOffset() * -1;
    const float scaleY = _container->getScaleY();
    const float scaleX = _container->getScaleX();
    if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y = offset.y + _viewSize.height / scaleY;
    ssize_t startIdx = indexFromOffset(offset);
    if (startIdx == -1) startIdx = countOfItems - 1;

    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y -= _viewSize.height / scaleY;
    } else {
        offset.y += _viewSize.height / scaleY;
    }
    offset.x += _viewSize.width / scaleX;
    ssize_t endIdx = indexFromOffset(offset);
    if (endIdx == -1) endIdx = countOfItems - 1;

    // The cells out of sight are listed before any recycle handler runs: a handler may bring
    // rows back (update, insert) or renumber them, and each pass moves each cell out at most
    // once, those above the rows in sight first, then those below from the last.
    const ssize_t maxIdx = std::max<ssize_t>(countOfItems - 1, 0);
    auto outOfSight = [&](ssize_t idx) { return idx < startIdx || (idx > endIdx && idx <= maxIdx); };
    Vector<TableViewCell*> leaving;
    ssize_t first = 0;
    for (; first < _cellsUsed.size() && _cellsUsed.at(first)->getIdx() < startIdx; ++first) {
        leaving.pushBack(_cellsUsed.at(first));
    }
    for (ssize_t i = _cellsUsed.size() - 1; i >= first && outOfSight(_cellsUsed.at(i)->getIdx()); --i) {
        leaving.pushBack(_cellsUsed.at(i));
    }
    const unsigned int reloads = _reloads;
    for (TableViewCell* cell : leaving) {
        // A reload in a handler laid the rows out anew.
        if (_reloads != reloads || _container == nullptr) return;
        // Recycled by a handler already, or renumbered into sight.
        if (_cellsUsed.getIndex(cell) == -1 || !outOfSight(cell->getIdx())) continue;
        _moveCellOutOfSight(cell);
    }
    for (ssize_t i = startIdx; i <= endIdx; ++i) {
        if (_reloads != reloads || _container == nullptr) return;
        if (_indices.find(i) != _indices.end()) continue;
        updateCellAtIndex(i);
    }
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    for (Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    RefHold self(this);
    const bool touchResult = ScrollView::onTouchBegan(touch, event);
    if (_touches.size() == 1 && _container != nullptr) {
        const Vec2 point = _container->convertToNodeSpace(touch->getLocation());
        const ssize_t index = indexFromOffset(point);
        _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
        if (_touchedCell != nullptr && _tableViewDelegate != nullptr) {
            _tableViewDelegate->cellHighlighted(this, _touchedCell);
        }
    } else {
        unhighlightTouchedCell();
    }
    return touchResult;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    RefHold self(this);
    ScrollView::onTouchMoved(touch, event);
    if (isTouchMoved()) unhighlightTouchedCell();
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    RefHold self(this);
    if (!isVisible()) {
        ScrollView::onTouchEnded(touch, event);  // the touch still leaves the list
        return;
    }
    if (TableViewCell* cell = _touchedCell) {
        RefHold held(cell);
        Rect bb = getBoundingBox();
        bb.origin = _parent != nullptr ? _parent->convertToWorldSpace(bb.origin) : bb.origin;
        if (bb.containsPoint(touch->getLocation()) && _tableViewDelegate != nullptr) {
            _tableViewDelegate->cellUnhighlighted(this, cell);
            // Only a cell still touched (not recycled by the handler) is reported touched.
            if (_touchedCell == cell && _tableViewDelegate != nullptr) _tableViewDelegate->cellTouched(this, cell);
        }
        _touchedCell = nullptr;
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    RefHold self(this);
    ScrollView::onTouchCancelled(touch, event);
    unhighlightTouchedCell();
}

// Forgets the touched cell before its handler runs, which may touch the table again.
void TableView::unhighlightTouchedCell() {
    TableViewCell* cell = _touchedCell;
    if (cell == nullptr) return;
    _touchedCell = nullptr;
    RefHold held(cell);
    if (_tableViewDelegate != nullptr) _tableViewDelegate->cellUnhighlighted(this, cell);
}

void TableView::cleanup() {
    _touchedCell = nullptr;
    ScrollView::cleanup();
}

} // namespace extension
} // namespace tessera
