// Lays a string grid onto the page surface at a point, across as many
// pages as it needs: rows that would pass the bottom cut-off go to a new
// page, where the grid restarts at the continuation top (and the fixed
// heading row is repeated when asked). Every cell is drawn by the cell
// callback with its rectangle; columns of width 0 are left out.
#pragma once

#include <QFont>
#include <QRect>
#include <QVector>
#include <functional>

class PageSurface;
class StringGrid;

class GridPrinter {
public:
    using DrawCell = std::function<void(int col, int row, const QRect& rect)>;
    // Called after a continuation page was started; may change the top (in
    // page pixels) where the grid restarts.
    using NewPage = std::function<void(int& top)>;

    StringGrid* grid = nullptr;
    QFont cellFont;
    QFont fixedFont;
    bool repeatFixedRows = false;
    double bottomCutOffMm = 0;
    // Column widths for the layout; empty takes the grid's own widths.
    QVector<int> columnWidths;
    DrawCell drawCell;
    NewPage newPage;

    // Lays the grid with its top-left corner at (left, top) on the current
    // page; width 0 leaves the width to the column widths.
    void print(PageSurface& surface, int left, int top, int width = 0) const;

private:
    void printRow(PageSurface& surface, int row, int left, int top, int height,
                  const QVector<int>& widths) const;
};
