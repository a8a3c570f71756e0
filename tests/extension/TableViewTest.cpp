/*
 * Checks how a scrolling table lays out rows, turns offsets into row indices, recycles cells and
 * reports touches. One helper class serves as both data source and delegate: the table asks it for
 * the row count, sizes and cells, and it records what the table reports back. Tests set its fields
 * first and then place or reload the table, since a change to the count or height alone tells the
 * table nothing. Later steps compare the sorted indices of the cells in use, the recorded calls
 * and the measured positions.
 */
#include <gtest/gtest.h>

#include <set>

#include "tessera/core/TSScheduler.h"
#include "tessera/extension/TSTableView.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::TableView;
using extension::TableViewCell;
using Code = EventTouch::EventCode;

// `count` cells of one height; cells come from the free list when it has one. Rows in
// `nullRows` get no cell. Logs the delegate's calls.
class TableViewRows : public extension::TableViewDataSource, public extension::TableViewDelegate {
public:
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(40, height); }
    // A reused cell is handed back as it comes from the free list; the handler sets no index, as
    // that is left to the table. Returning null is allowed and leaves the row without a cell.
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        if (nullRows.count(idx) != 0) return nullptr;
        TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = TableViewCell::create();
            cell->setContentSize(Size(40, height));
            // Counts only newly made cells, so an unchanged value after scrolling proves that the
            // rows were filled by reuse.
            ++created;
        }
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    void cellTouched(TableView*, TableViewCell* cell) override { log.push_back("touched" + std::to_string(cell->getIdx())); }
    void cellHighlighted(TableView*, TableViewCell* cell) override { log.push_back("hi" + std::to_string(cell->getIdx())); }
    void cellUnhighlighted(TableView*, TableViewCell* cell) override { log.push_back("lo" + std::to_string(cell->getIdx())); }
    void cellWillRecycle(TableView*, TableViewCell* cell) override {
        // The pointers are kept in the order of recycling, for comparison with the order in which
        // dequeueCell returns them.
        recycled.push_back(cell);
        ++recycledCount;
    }

    // Has to be changed before the table is told of an insertion, a removal or a reload, so that
    // the table reads the new number.
    ssize_t count = 3;
    float height = 50;
    int created = 0;
    int recycledCount = 0;
    std::set<ssize_t> nullRows;
    std::vector<TableViewCell*> recycled;
    std::vector<std::string> log;
};

class TableViewTest : public UIScene {
protected:
    TableView* placeTable(Size size, TableView::VerticalFillOrder order = TableView::VerticalFillOrder::BOTTOM_UP) {
        TableView* table = TableView::create(&_rows, size);
        table->setDelegate(&_rows);
        table->setVerticalFillOrder(order);
        table->reloadData();
        Scene* scene = Scene::create();
        scene->addChild(table);
        runOneFrame(scene);
        return table;
    }
    // Sorted so that the table's own order of cells does not matter. Duplicates are kept, so a row
    // that got two cells would show up twice.
    std::vector<ssize_t> usedIndices(TableView* table) {
        std::vector<ssize_t> out;
        for (TableViewCell* cell : table->getCellsUsed()) out.push_back(cell->getIdx());
        std::sort(out.begin(), out.end());
        return out;
    }

    TableViewRows _rows;
};

TEST_F(TableViewTest, CellPositionsInBothFillOrders) {
    TableView* table = placeTable(Size(40, 200));
    EXPECT_EQ(table->getContentSize().height, 150);
    // The content is 3 * 50 = 150 high in a view of 200, so an offset of 50 puts it against the
    // top.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 50));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0, 100));
    // One entry more than there are rows: the start of each row and then the end of the last.
    EXPECT_EQ(table->getCellsPositions(), (std::vector<float>{0, 50, 100, 150}));

    // Changing the order lays the cells out again without a reload by the test. Row 0 moves to 150
    // - 50 = 100.
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 100));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0, 0));
}

TEST_F(TableViewTest, IndexFromOffsetSearchesTheCellPositions) {
    _rows.count = 10;
    _rows.height = 10;
    TableView* table = placeTable(Size(40, 30));
    struct Case {
        float y;
        ssize_t idx;
    };
    // A boundary belongs to the row that starts there, so 10 gives row 1. The end of the content,
    // 100, still counts as row 9, a negative offset gives row 0, and anything past the end gives
    // -1.
    for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{10, 1}, Case{10.5f, 1}, Case{99, 9}, Case{100, 9},
                          Case{-5, 0}, Case{101, -1}}) {
        EXPECT_EQ(table->indexFromOffset(Vec2(0, c.y)), c.idx) << c.y;
    }
}

TEST_F(TableViewTest, ScrollingRecyclesCellsAndReusesThemInOrder) {
    _rows.count = 100;
    _rows.height = 10;
    TableView* table = placeTable(Size(40, 30));
    // Bottom-up: the top of the content shows, rows 96 (its top edge) to 99.
    EXPECT_EQ(usedIndices(table), (std::vector<ssize_t>{96, 97, 98, 99}));
    const int createdAtStart = _rows.created;
    _rows.recycled.clear();
    _rows.recycledCount = 0;
    // The window now shows content from 500 to 530, filled by rows 50 to 52; row 49 only touches
    // its lower edge. None of the old rows 96 to 99 remains, so all four cells are recycled.
    table->setContentOffset(Vec2(0, -500));
    EXPECT_EQ(usedIndices(table), (std::vector<ssize_t>{49, 50, 51, 52}));
    EXPECT_EQ(_rows.recycledCount, 4);
    EXPECT_EQ(_rows.created, createdAtStart);  // every new row took a recycled cell
    for (TableViewCell* cell : table->getCellsUsed()) EXPECT_EQ(cell->getParent(), table->getContainer());

    // With no rows left every cell is recycled, and they come back in that order.
    _rows.recycled.clear();
    _rows.count = 0;
    table->reloadData();
    ASSERT_EQ(_rows.recycled.size(), 4u);
    for (TableViewCell* expected : _rows.recycled) {
        TableViewCell* cell = table->dequeueCell();
        EXPECT_EQ(cell, expected);
        // A recycled cell has lost both its index and its parent, so it can be attached again for
        // another row.
        EXPECT_EQ(cell->getIdx(), -1);
        EXPECT_EQ(cell->getParent(), nullptr);
    }
    // Four cells served both screens, so the free list is empty after four calls.
    EXPECT_EQ(table->dequeueCell(), nullptr);
}

TEST_F(TableViewTest, InsertAndRemoveKeepTheIndicesInStep) {
    _rows.count = 5;
    _rows.height = 10;
    // The view is taller than the 50 points of content, so all five rows have cells and no
    // scrolling interferes.
    TableView* table = placeTable(Size(40, 100));
    TableViewCell* second = table->cellAtIndex(2);
    TableViewCell* third = table->cellAtIndex(3);
    _rows.count = 4;
    table->removeCellAtIndex(1);
    // The cells behind the removed row are the same objects with their index lowered by one, not
    // new cells.
    EXPECT_EQ(table->cellAtIndex(1), second);
    EXPECT_EQ(table->cellAtIndex(2), third);
    EXPECT_EQ(table->cellAtIndex(4), nullptr);
    EXPECT_EQ(usedIndices(table), (std::vector<ssize_t>{0, 1, 2, 3}));
    // Called directly to force the pass over visible rows without moving the content.
    table->scrollViewDidScroll(table);  // the visible pass adds no second cell for a row
    EXPECT_EQ(usedIndices(table), (std::vector<ssize_t>{0, 1, 2, 3}));

    _rows.count = 5;
    table->insertCellAtIndex(1);
    EXPECT_EQ(table->cellAtIndex(2), second);
    EXPECT_EQ(table->cellAtIndex(3), third);
    EXPECT_EQ(usedIndices(table), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    // Index 2 in bottom-up order with rows of 10 gives y = 20, so the insertion moves the cells as
    // well as renumbering them.
    EXPECT_EQ(second->getPosition(), Vec2(0, 20));
    table->scrollViewDidScroll(table);
    EXPECT_EQ(usedIndices(table), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
}

TEST_F(TableViewTest, ARowWithoutACellIsSkipped) {
    _rows.count = 3;
    _rows.nullRows = {1};
    TableView* table = placeTable(Size(40, 200));
    // The missing cell at row 1 does not end the pass, as row 2 still gets its own.
    EXPECT_EQ(usedIndices(table), (std::vector<ssize_t>{0, 2}));
    EXPECT_EQ(table->cellAtIndex(1), nullptr);
}

TEST_F(TableViewTest, TapTouchesTheCellButADragOnlyHighlightsIt) {
    _rows.count = 10;
    _rows.height = 10;
    TableView* table = placeTable(Size(40, 30));  // rows 7..9 visible, row 9 at the top
    ASSERT_NE(table, nullptr);
    // The content is 100 high and shifted by -70, so y 25 on screen is y 95 in the content, which
    // is row 9.
    tap(20, 25);
    EXPECT_EQ(_rows.log, (std::vector<std::string>{"hi9", "lo9", "touched9"}));
    _rows.log.clear();
    touch(Code::BEGAN, 20, 25);
    // Once the touch counts as a drag, the highlight is taken back and the release no longer
    // reports a touched cell.
    touch(Code::MOVED, 20, 5);  // past the move threshold
    touch(Code::ENDED, 20, 5);
    EXPECT_EQ(_rows.log, (std::vector<std::string>{"hi9", "lo9"}));
}

} // namespace
} // namespace testing
} // namespace tessera

namespace tessera {
namespace testing {
namespace {

// Rows whose size handler, once, changes the rows (their count and height) and reloads the table.
class ReloadingRows : public TableViewRows {
public:
    Size tableCellSizeForIndex(TableView* table, ssize_t idx) override {
        if (reloadAt == idx) {
            // Cleared before the reload, because the nested measure asks for this same row again
            // and would otherwise reload without end.
            reloadAt = -1;
            count = newCount;
            height = newHeight;
            table->reloadData();
        }
        // Reached after the nested reload too, so the outer measure gets the new height for this
        // row.
        return TableViewRows::tableCellSizeForIndex(table, idx);
    }
    // -1 matches no row and means that no reload is armed.
    ssize_t reloadAt = -1;
    ssize_t newCount = 0;
    float newHeight = 0;
};

TEST_F(TableViewTest, SizeHandlerThatReloadsLeavesTheReloadsMeasure) {
    // Local rows are used instead of the fixture's, so the table is built by hand here; they
    // outlive the calls the test makes on it.
    ReloadingRows rows;
    rows.count = 40;
    rows.height = 10;
    TableView* table = TableView::create(&rows, Size(40, 30));
    table->setDelegate(&rows);
    Scene* scene = Scene::create();
    scene->addChild(table);
    runOneFrame(scene);
    // Armed only after the first layout, so the reload below starts with forty rows and meets the
    // nested one at row 5.
    rows.reloadAt = 5;
    rows.newCount = 60;
    rows.newHeight = 20;
    table->reloadData();
    // The reload inside measured sixty rows of 20: the outer measure of forty rows of 10
    // stops there.
    const std::vector<float>& positions = table->getCellsPositions();
    // Sixty starts and one end. Had the outer measure gone on, it would have mixed its own rows
    // into these; the last entry is 60 * 20 = 1200, equal to the content height.
    ASSERT_EQ(positions.size(), 61u);
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_FLOAT_EQ(positions[i], 20.0f * i) << i;
    EXPECT_FLOAT_EQ(table->getContentSize().height, 1200);
}

} // namespace
} // namespace testing
} // namespace tessera
