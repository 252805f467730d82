/*
 * Lays cells out in a grid and turns a press and release on one of them into a selection and an
 * action. Drawing, hit testing and selection share one flat index, row * columns_ + column, with
 * -1 for none. pressedIndex_ lasts from press to release, while selectedIndex_ stays until the
 * selection changes. The cell inherited from NSControl is not part of the grid, but still supplies
 * the matrix's own enabled flag.
 */
#include "platform/appkit/NSMatrix.h"

#include "platform/foundation/ClassRegistry.h"

#include <algorithm>

void NSMatrix::registerClass() { ClassBuilder<NSMatrix>("NSMatrix", "NSControl"); }

void NSMatrix::addCell(std::shared_ptr<NSCell> cell) {
    if (!cell) return;
    cell->setControlView(this);
    cells_.push_back(std::move(cell));
    // Without a grid the cells stack in one column; a full grid grows by rows.
    if (columns_ <= 0) columns_ = 1;
    // Division rounding up: 5 cells in 2 columns give (5 + 2 - 1) / 2 = 3 rows. The maximum keeps
    // a taller grid set earlier.
    rows_ = std::max(rows_, (long(cells_.size()) + columns_ - 1) / columns_);
    // In radio mode the first cell added already on becomes the selection; later ones do not
    // replace it.
    if (mode_ == NSRadioModeMatrix && selectedIndex_ < 0 && cells_.back()->state() == NSOnState)
        selectedIndex_ = long(cells_.size()) - 1;
    setNeedsDisplay(true);
}

void NSMatrix::removeAllCells() {
    for (auto& cell : cells_) cell->setControlView(nullptr);
    cells_.clear();
    rows_ = columns_ = 0;
    selectedIndex_ = pressedIndex_ = -1;
    setNeedsDisplay(true);
}

// Only the shape changes and the cells stay. With zero rows or columns they have empty frames, so
// they are neither drawn nor hit.
void NSMatrix::setGrid(long rows, long columns) {
    rows_ = std::max(rows, 0L);
    columns_ = std::max(columns, 0L);
    setNeedsDisplay(true);
}

NSCell* NSMatrix::cellAtRow(long row, long column) const {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return nullptr;
    size_t index = size_t(row * columns_ + column);
    // The last row may be short, so a place inside the grid can still have no cell.
    return index < cells_.size() ? cells_[index].get() : nullptr;
}

NSCell* NSMatrix::cellWithTag(long tag) const {
    for (const auto& cell : cells_)
        if (cell->tag() == tag) return cell.get();
    return nullptr;
}

NSRect NSMatrix::cellFrameAtIndex(size_t index) const {
    if (index >= cells_.size() || rows_ <= 0 || columns_ <= 0) return {};
    NSSize size = bounds().size;
    double width = size.width / double(columns_), height = size.height / double(rows_);
    // In bounds of 200 by 90 with 3 rows and 2 columns, index 3 is row 1, column 1, and its frame
    // starts at (100, 30) with size 100 by 30.
    long row = long(index) / columns_, column = long(index) % columns_;
    // Row 0 is the top row.
    return {{column * width, size.height - (row + 1) * height}, {width, height}};
}

long NSMatrix::indexOfCellAtPoint(NSPoint point) const {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (NSPointInRect(point, cellFrameAtIndex(i))) return long(i);
    return -1;
}

NSCell* NSMatrix::selectedCell() const {
    return selectedIndex_ >= 0 && size_t(selectedIndex_) < cells_.size() ? cells_[size_t(selectedIndex_)].get() : nullptr;
}

long NSMatrix::selectedTag() const {
    NSCell* cell = selectedCell();
    return cell ? cell->tag() : -1;
}

long NSMatrix::selectedRow() const { return selectedIndex_ >= 0 && columns_ > 0 ? selectedIndex_ / columns_ : -1; }

long NSMatrix::selectedColumn() const { return selectedIndex_ >= 0 && columns_ > 0 ? selectedIndex_ % columns_ : -1; }

bool NSMatrix::selectCellWithTag(long tag) {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->tag() == tag) {
            // When several cells share a tag, the first one is selected.
            selectIndex(long(i));
            return true;
        }
    return false;
}

void NSMatrix::selectCellAtRow(long row, long column) {
    // A negative row or column clears the selection, while a place past the grid leaves it as it
    // was.
    if (row < 0 || column < 0) {
        deselectAllCells();
        return;
    }
    if (cellAtRow(row, column)) selectIndex(row * columns_ + column);
}

void NSMatrix::selectCell(const NSCell* cell) {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].get() == cell) selectIndex(long(i));
}

void NSMatrix::deselectAllCells() {
    for (auto& cell : cells_) cell->setState(NSOffState);
    selectedIndex_ = -1;
}

void NSMatrix::selectIndex(long index) {
    selectedIndex_ = index;
    // Outside radio mode only the index is recorded and the cells keep their states.
    if (mode_ != NSRadioModeMatrix) return;
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setState(long(i) == index ? NSOnState : NSOffState);
}

void NSMatrix::highlightIndex(long index) {
    // An index of -1 matches no cell, so it clears every highlight.
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setHighlighted(long(i) == index);
}

void NSMatrix::trackingBegan(NSPoint point) {
    long index = indexOfCellAtPoint(point);
    // A press on a disabled cell counts as a miss, so the release sends nothing.
    if (index >= 0 && !cells_[size_t(index)]->isEnabled()) index = -1;
    pressedIndex_ = index;
    highlightIndex(index);
    // A radio matrix selects at the press, as the pointer goes down on a cell.
    if (index >= 0 && mode_ == NSRadioModeMatrix) selectIndex(index);
}

void NSMatrix::trackingMoved(NSPoint point, bool) {
    // Only the pressed cell can light up again; sliding onto a neighbour highlights nothing.
    highlightIndex(indexOfCellAtPoint(point) == pressedIndex_ ? pressedIndex_ : -1);
}

void NSMatrix::trackingEnded(NSPoint point, bool) {
    highlightIndex(-1);
    long index = pressedIndex_;
    pressedIndex_ = -1;
    // Releasing elsewhere sends no action, yet a radio matrix keeps the selection it made at the
    // press.
    if (index < 0 || indexOfCellAtPoint(point) != index) return;
    if (mode_ != NSRadioModeMatrix) selectIndex(index);
    const NSCell& cell = *cells_[size_t(index)];
    // The cell's own action does not pass through sendOwnAction, so the matrix keeps itself alive
    // here.
    auto keepAlive = sharedFrom(this);
    if (!cell.action().empty()) sendAction(cell.action(), cell.target().get());
    else sendOwnAction();
}

void NSMatrix::trackingCancelled() {
    highlightIndex(-1);
    pressedIndex_ = -1;
}

void NSMatrix::drawRect(NSRect) {
    for (size_t i = 0; i < cells_.size(); ++i) {
        NSRect frame = cellFrameAtIndex(i);
        if (!NSIsEmptyRect(frame)) cells_[i]->drawWithFrame(frame, this);
    }
}
