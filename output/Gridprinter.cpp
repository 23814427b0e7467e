#include "Gridprinter.h"

#include "Pagesurface.h"
#include "Stringgrid.h"

#include <cmath>

void GridPrinter::print(PageSurface& surface, int left, int top, int width) const {
    if (!grid)
        return;
    QVector<int> widths = columnWidths;
    for (int c = widths.size(); c < grid->colCount(); ++c)
        widths.push_back(grid->colWidth(c));
    int total = 0;
    for (int w : widths)
        total += w;
    if (width > 0 && total > 0) // stretch or shrink to the width asked for
        for (int& w : widths)
            w = w * width / total;
    const int height = grid->defaultRowHeight();
    const int bottom = static_cast<int>(surface.pageHeightPixels() - bottomCutOffMm * 96.0 / 25.4);
    const int continuationTop = static_cast<int>(std::lround(15 * 96.0 / 25.4));
    int y = top;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const bool fixed = row < grid->fixedRows();
        if (y + height > bottom && y > continuationTop) {
            surface.newPage();
            y = continuationTop;
            if (newPage)
                newPage(y);
            if (repeatFixedRows && !fixed)
                for (int f = 0; f < grid->fixedRows(); ++f, y += height)
                    printRow(surface, f, left, y, height, widths);
        }
        printRow(surface, row, left, y, height, widths);
        y += height;
    }
}

void GridPrinter::printRow(PageSurface& surface, int row, int left, int top, int height,
                           const QVector<int>& widths) const {
    surface.setFont(row < grid->fixedRows() ? fixedFont : cellFont);
    int x = left;
    for (int c = 0; c < widths.size(); ++c) {
        if (widths[c] <= 0)
            continue;
        if (drawCell)
            drawCell(c, row, QRect(x, top, widths[c], height));
        x += widths[c];
    }
}
