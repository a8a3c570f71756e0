#pragma once
// A scroll view that shows a long list of cells in one direction, keeping only the
// visible ones as nodes and recycling those that scroll out of sight.

#include <set>
#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/extension/TSScrollView.h"
#include "tessera/extension/TSTableViewCell.h"

namespace tessera {
namespace extension {

class TableView;

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void cellTouched(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
    virtual void cellHighlighted(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
    virtual void cellUnhighlighted(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
    virtual void cellWillRecycle(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() {}
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) {
        (void)table, (void)idx;
        return Size::ZERO;
    }
    // Never asked by the table itself.
    virtual Size defaultCellSize(TableView* table) {
        (void)table;
        return Size::ZERO;
    }
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder { TOP_DOWN = 0, BOTTOM_UP = 1 };

    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

    bool initWithViewSize(Size size, Node* container = nullptr);

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    void updateCellAtIndex(ssize_t idx);
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);
    void reloadData();
    TableViewCell* dequeueCell();
    TableViewCell* cellAtIndex(ssize_t idx);
    void _updateContentSize();

    // Where the cell of `index` starts, and which cell an offset falls in (-1 for none).
    Vec2 offsetFromIndex(ssize_t index);
    ssize_t indexFromOffset(Vec2 offset);
    const std::vector<float>& getCellsPositions() const { return _cellsPositions; }
    const Vector<TableViewCell*>& getCellsUsed() const { return _cellsUsed; }

    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override { (void)view; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void cleanup() override;

protected:
    TableView();
    ~TableView() override;

    long __indexFromOffset(Vec2 offset);
    Vec2 __offsetFromIndex(ssize_t index);
    void _moveCellOutOfSight(TableViewCell* cell);
    void _setIndexForCell(ssize_t index, TableViewCell* cell);
    void _addCellIfNecessary(TableViewCell* cell);
    void _updateCellPositions();
    // Adds `by` to the index of every used cell from row `from` on.
    void renumberUsedCells(ssize_t from, ssize_t by);
    // Asks the data source for the cell of `idx`; a null answer is skipped with a log line.
    TableViewCell* cellFromDataSource(ssize_t idx);
    void unhighlightTouchedCell();

    TableViewCell* _touchedCell;  // a used cell: forgotten when it is recycled
    VerticalFillOrder _vordering;
    std::set<ssize_t> _indices;
    std::vector<float> _cellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource;          // not retained
    TableViewDelegate* _tableViewDelegate;     // not retained
    Direction _oldDirection;
    bool _isUsedCellsDirty;
    unsigned int _reloads = 0;  // counts reloadData, so a caller sees one in its handlers
};

} // namespace extension
} // namespace tessera
