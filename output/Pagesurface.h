// Pages of recorded drawing in page pixels (1/96 inch from the sheet's
// top-left corner). The same record is rendered on screen, on a printer
// and into PDF; tests read the record.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPen>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVector>

class QIODevice;
class QPainter;
class QPagedPaintDevice;

// One drawing operation of a page.
struct PageItem {
    enum Kind { Text, TextBox, Line, Rectangle, RoundRect, Ellipse, Picture };
    Kind kind = Text;
    // Text: the anchor point (left edge, right edge or centre by align) and
    // the top. Line: from p1 to p2. Shapes and text boxes: rect.
    QPoint p1;
    QPoint p2;
    QRect rect;
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
    QFont font;
    QPen pen;
    QBrush brush;
    QImage picture;
    double scale = 1;
    QSize corner; // rounded rectangle corner size
};

class PageSurface {
public:
    PageSurface();

    // One empty page, page 1 current.
    void clear();
    void setMargins(double millimetres) { marginsMm_ = millimetres; }
    double margins() const { return marginsMm_; }
    // A batch of drawing; the record is the same with or without one.
    void beginUpdate() { ++batch_; }
    void endUpdate() { batch_ = std::max(0, batch_ - 1); }

    void setFont(const QFont& font) { font_ = font; }
    QFont font() const { return font_; }
    void setPen(const QPen& pen) { pen_ = pen; }
    QPen pen() const { return pen_; }
    void setBrush(const QBrush& brush) { brush_ = brush; }
    QBrush brush() const { return brush_; }

    // Width and height in page pixels of a text in the current font.
    int textWidth(const QString& text) const;
    int textHeight() const;
    // Left-aligned text with its top-left corner at (x, y).
    void textOut(int x, int y, const QString& text);
    // Text whose right edge is at x, top at y.
    void textOutRight(int x, int y, const QString& text);
    // Text centred on x, top at y.
    void textOutCenter(int x, int y, const QString& text);
    // Text inside a box, aligned in it and clipped to it.
    void textBox(const QRect& box, const QString& text, Qt::Alignment align);
    void line(int x1, int y1, int x2, int y2);
    void rectangle(int x1, int y1, int x2, int y2);
    void roundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    void ellipse(int x1, int y1, int x2, int y2);
    // A picture with its top-left corner at (x, y), scaled.
    void drawPicture(int x, int y, const QImage& picture, double scale);

    // Paper: a standard size, or a custom height and width in millimetres.
    void setPaper(QPageSize::PageSizeId id);
    // A standard paper whose measures are given as the paper list shows
    // them (A5 as 148.5 mm wide, B5 in inches): the pages are that size,
    // the printer gets the standard paper.
    void setPaper(QPageSize::PageSizeId id, double heightMm, double widthMm);
    void setCustomPaper(double heightMm, double widthMm);
    QPageSize pageSize() const { return pageSize_; }
    bool isCustomPaper() const { return custom_; }
    double pageWidthMm() const;
    double pageHeightMm() const;
    double pageWidthPixels() const;
    double pageHeightPixels() const;

    // Pages, numbered from 1. Drawing goes to the current page.
    void newPage();
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    void firstPage() { setCurrentPage(1); }
    void previousPage() { setCurrentPage(current_ - 1); }
    void nextPage() { setCurrentPage(current_ + 1); }
    void lastPage() { setCurrentPage(pageCount()); }

    // Zoom of the screen view in percent, 5 to 400.
    int zoom() const { return zoom_; }
    void setZoom(int percent);

    // The recorded items of a page (1-based).
    const QVector<PageItem>& items(int page) const { return pages_[page - 1]; }
    // Every text of a page, in drawing order.
    QStringList texts(int page) const;

    // Draws page (1-based) with the painter's unit being one page pixel.
    void render(QPainter& painter, int page) const;
    // Prints pages from..to (1-based, clamped to the pages there are) onto a
    // paged device whose painter origin is the sheet's corner. False when the
    // device could not be painted on.
    bool print(QPagedPaintDevice& device, int from, int to) const;
    // Writes pages from..to as a PDF file, replacing the file only when the
    // new one is complete. False when the file could not be written.
    bool writePdf(const QString& fileName, int from, int to) const;
    // The same onto an open device (a buffer for a mail attachment).
    bool writePdf(QIODevice& device, int from, int to) const;

private:
    void add(PageItem item);
    PageItem shaped(PageItem::Kind kind, int x1, int y1, int x2, int y2) const;

    QVector<QVector<PageItem>> pages_;
    int current_ = 1;
    int zoom_ = 100;
    int batch_ = 0;
    double marginsMm_ = 0;
    QFont font_;
    QPen pen_;
    QBrush brush_;
    QPageSize pageSize_;
    QSizeF sizeMm_; // width and height of the pages
    bool custom_ = false;
};

// The font used to draw: pixel-sized in page pixels, with a Ming face
// behind it for Chinese characters.
QFont PageFont(const QFont& font);
// Character height of a font in page pixels.
int CharHeight(const QFont& font);
