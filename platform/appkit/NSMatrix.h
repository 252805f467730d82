#pragma once
// A grid of cells, here radio cells: one selected at a time. A press on a cell selects it and the
// release sends the matrix's action (the cell's own when it has one) with the matrix as sender.
// Main thread only.
#include "platform/appkit/NSControl.h"

#include <memory>
#include <vector>

enum NSMatrixMode : long { NSRadioModeMatrix = 0, NSHighlightModeMatrix = 1, NSListModeMatrix = 2, NSTrackModeMatrix = 3 };

class NSMatrix : public NSControl {
public:
    NSMatrix() = default;
    explicit NSMatrix(NSRect frame) : NSControl(frame) {}

    static void registerClass();

    NSMatrixMode mode() const { return mode_; }
    void setMode(NSMatrixMode mode) { mode_ = mode; }

    // Cells fill the grid row by row; the grid divides the bounds evenly.
    const std::vector<std::shared_ptr<NSCell>>& cells() const { return cells_; }
    void addCell(std::shared_ptr<NSCell> cell);
    void removeAllCells();
    long numberOfRows() const { return rows_; }
    long numberOfColumns() const { return columns_; }
    // Rows and columns for the cells (at least one of each once there are cells).
    void setGrid(long rows, long columns);
    NSCell* cellAtRow(long row, long column) const;
    NSCell* cellWithTag(long tag) const;
    NSRect cellFrameAtIndex(size_t index) const;
    // The cell under a point in the matrix's coordinates, or -1.
    long indexOfCellAtPoint(NSPoint point) const;

    NSCell* selectedCell() const;
    // -1 with no selected cell.
    long selectedTag() const;
    long selectedRow() const;
    long selectedColumn() const;
    // The one selected cell turns on, the others off; false (no change) when there is no such cell.
    bool selectCellWithTag(long tag);
    void selectCellAtRow(long row, long column);
    void selectCell(const NSCell* cell);
    void deselectAllCells();

    void drawRect(NSRect dirtyRect) override;

protected:
    void trackingBegan(NSPoint point) override;
    void trackingMoved(NSPoint point, bool inside) override;
    void trackingEnded(NSPoint point, bool inside) override;
    void trackingCancelled() override;

private:
    void selectIndex(long index);
    void highlightIndex(long index);

    NSMatrixMode mode_ = NSRadioModeMatrix;
    std::vector<std::shared_ptr<NSCell>> cells_;
    long rows_ = 0;
    long columns_ = 0;
    long selectedIndex_ = -1;
    long pressedIndex_ = -1;
};
