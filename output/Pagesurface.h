// Pages of recorded drawing in page pixels (1/96 inch from the sheet's
// top-left corner). The same record is rendered on screen, on a printer
// and into PDF; tests read the record.
#pragma once

#include <QFont>
#include <QString>

class PageSurface {
public:
    void setFont(const QFont& font) { font_ = font; }
    QFont font() const { return font_; }
    // Left-aligned text with its top-left corner at (x, y).
    void textOut(int x, int y, const QString& text);

private:
    QFont font_;
};
