// The one print window: callers lay their content onto its pages through
// PrintTitles and PrintGrid (or PrintFormControls), then show it modally.
#pragma once

#include "Pagesurface.h"

#include <QDialog>

class StringGrid;

class TPrintPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPreviewForm(QWidget* owner);

    // Centre name, window caption, subtitle: the heading of the first page.
    void PrintTitles(const QString& first, const QString& second, const QString& third);
    // Lays the grid on the pages at (left, top); columns after
    // lastTextColumn are amounts, right-aligned (-1: every column is text).
    void PrintGrid(int left, int top, StringGrid* grid, int lastTextColumn);
    PageSurface& surface() { return surface_; }
    int lastTextColumn() const { return lastTextColumn_; }

    bool ruledCells = false;

private:
    PageSurface surface_;
    int lastTextColumn_ = -1;
};
