#include "Pagesurface.h"

#include "Wholefile.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace {

const char* const MingFace = "AR PL UMing TW";

// The Windows Ming faces the windows name are drawn with the installed one.
void substituteMingFaces() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* face : {"細明體", "新細明體", "MingLiU", "PMingLiU"})
        QFont::insertSubstitution(QString::fromUtf8(face), MingFace);
}

// The left edge of a text anchored at x by the alignment.
double leftOf(const PageItem& item) {
    if (!(item.align & (Qt::AlignRight | Qt::AlignHCenter)))
        return item.p1.x();
    const double width = QFontMetricsF(PageFont(item.font)).horizontalAdvance(item.text);
    return item.align & Qt::AlignRight ? item.p1.x() - width : item.p1.x() - width / 2;
}

// Pens are kept at least one page pixel wide, so lines show on paper.
QPen drawingPen(QPen pen) {
    pen.setCosmetic(false);
    if (pen.widthF() < 1)
        pen.setWidthF(1);
    return pen;
}

void renderItem(QPainter& painter, const PageItem& item) {
    painter.setPen(drawingPen(item.pen));
    painter.setBrush(item.brush);
    switch (item.kind) {
    case PageItem::Text: {
        painter.setFont(PageFont(item.font));
        painter.setPen(item.pen.color());
        const QFontMetricsF m(painter.font());
        painter.drawText(QPointF(leftOf(item), item.p1.y() + m.ascent()), item.text);
        break;
    }
    case PageItem::TextBox:
        painter.save();
        // Within the clip the painter already has (the sheet on screen), so
        // a box beyond the edge of a narrower paper stays off the view.
        painter.setClipRect(item.rect, Qt::IntersectClip);
        painter.setFont(PageFont(item.font));
        painter.setPen(item.pen.color());
        painter.drawText(item.rect.adjusted(2, 0, -2, 0), int(item.align), item.text);
        painter.restore();
        break;
    case PageItem::Line:
        painter.drawLine(item.p1, item.p2);
        break;
    case PageItem::Rectangle:
        painter.drawRect(item.rect);
        break;
    case PageItem::RoundRect:
        painter.drawRoundedRect(item.rect, item.corner.width() / 2.0, item.corner.height() / 2.0);
        break;
    case PageItem::Ellipse:
        painter.drawEllipse(item.rect);
        break;
    case PageItem::Picture:
        painter.drawImage(QRectF(item.p1, QSizeF(item.picture.size()) * item.scale), item.picture);
        break;
    }
}

} // namespace

QFont PageFont(const QFont& font) {
    substituteMingFaces();
    QFont f = font;
    f.setPixelSize(CharHeight(font));
    f.setFamilies({font.family(), MingFace});
    return f;
}

int CharHeight(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

PageSurface::PageSurface()
    : pen_(Qt::black), brush_(Qt::NoBrush), pageSize_(QPageSize::A4), sizeMm_(210, 297) {
    substituteMingFaces();
    clear();
}

void PageSurface::clear() {
    pages_.clear();
    pages_.push_back({});
    current_ = 1;
}

int PageSurface::textWidth(const QString& text) const {
    return static_cast<int>(std::ceil(QFontMetricsF(PageFont(font_)).horizontalAdvance(text)));
}

int PageSurface::textHeight() const {
    return static_cast<int>(std::ceil(QFontMetricsF(PageFont(font_)).height()));
}

void PageSurface::add(PageItem item) {
    pages_[current_ - 1].push_back(std::move(item));
}

void PageSurface::textOut(int x, int y, const QString& text) {
    PageItem item;
    item.kind = PageItem::Text;
    item.p1 = QPoint(x, y);
    item.text = text;
    item.font = font_;
    item.pen = pen_;
    add(item);
}

void PageSurface::textOutRight(int x, int y, const QString& text) {
    textOut(x, y, text);
    pages_[current_ - 1].back().align = Qt::AlignRight;
}

void PageSurface::textOutCenter(int x, int y, const QString& text) {
    textOut(x, y, text);
    pages_[current_ - 1].back().align = Qt::AlignHCenter;
}

void PageSurface::textBox(const QRect& box, const QString& text, Qt::Alignment align) {
    PageItem item;
    item.kind = PageItem::TextBox;
    item.rect = box;
    item.p1 = box.topLeft();
    item.text = text;
    item.align = align;
    item.font = font_;
    item.pen = pen_;
    add(item);
}

PageItem PageSurface::shaped(PageItem::Kind kind, int x1, int y1, int x2, int y2) const {
    PageItem item;
    item.kind = kind;
    item.p1 = QPoint(x1, y1);
    item.p2 = QPoint(x2, y2);
    item.rect = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
    item.pen = pen_;
    item.brush = brush_;
    return item;
}

void PageSurface::line(int x1, int y1, int x2, int y2) {
    add(shaped(PageItem::Line, x1, y1, x2, y2));
}

void PageSurface::rectangle(int x1, int y1, int x2, int y2) {
    add(shaped(PageItem::Rectangle, x1, y1, x2, y2));
}

void PageSurface::roundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
    PageItem item = shaped(PageItem::RoundRect, x1, y1, x2, y2);
    item.corner = QSize(cornerWidth, cornerHeight);
    add(item);
}

void PageSurface::ellipse(int x1, int y1, int x2, int y2) {
    add(shaped(PageItem::Ellipse, x1, y1, x2, y2));
}

void PageSurface::drawPicture(int x, int y, const QImage& picture, double scale) {
    PageItem item;
    item.kind = PageItem::Picture;
    item.p1 = QPoint(x, y);
    item.picture = picture;
    item.scale = scale;
    item.rect = QRect(item.p1, (QSizeF(picture.size()) * scale).toSize());
    add(item);
}

void PageSurface::setPaper(QPageSize::PageSizeId id) {
    const QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
    setPaper(id, mm.height(), mm.width());
}

void PageSurface::setPaper(QPageSize::PageSizeId id, double heightMm, double widthMm) {
    pageSize_ = QPageSize(id);
    sizeMm_ = QSizeF(widthMm, heightMm);
    custom_ = false;
}

void PageSurface::setCustomPaper(double heightMm, double widthMm) {
    if (heightMm <= 0 || widthMm <= 0)
        return;
    pageSize_ = QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter, QString(),
                          QPageSize::ExactMatch);
    sizeMm_ = QSizeF(widthMm, heightMm);
    custom_ = true;
}

double PageSurface::pageWidthMm() const {
    return sizeMm_.width();
}

double PageSurface::pageHeightMm() const {
    return sizeMm_.height();
}

double PageSurface::pageWidthPixels() const {
    return pageWidthMm() * 96.0 / 25.4;
}

double PageSurface::pageHeightPixels() const {
    return pageHeightMm() * 96.0 / 25.4;
}

void PageSurface::newPage() {
    pages_.push_back({});
    current_ = pageCount();
}

void PageSurface::setCurrentPage(int page) {
    current_ = std::clamp(page, 1, pageCount());
}

void PageSurface::setZoom(int percent) {
    zoom_ = std::clamp(percent, 5, 400);
}

QStringList PageSurface::texts(int page) const {
    QStringList out;
    for (const PageItem& item : items(page))
        if (item.kind == PageItem::Text || item.kind == PageItem::TextBox)
            out << item.text;
    return out;
}

void PageSurface::render(QPainter& painter, int page) const {
    if (page < 1 || page > pageCount())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem& item : items(page))
        renderItem(painter, item);
    painter.restore();
}

bool PageSurface::print(QPagedPaintDevice& device, int from, int to) const {
    from = std::max(from, 1);
    to = std::min(to, pageCount());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double scale = device.logicalDpiX() / 96.0;
    painter.scale(scale, device.logicalDpiY() / 96.0);
    for (int page = from; page <= to; ++page) {
        if (page > from && !device.newPage())
            return false;
        render(painter, page);
    }
    return painter.end();
}

bool PageSurface::writePdf(QIODevice& device, int from, int to) const {
    QPdfWriter pdf(&device);
    pdf.setResolution(600);
    pdf.setCreator("velmo");
    pdf.setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return print(pdf, from, to);
}

bool PageSurface::writePdf(const QString& fileName, int from, int to) const {
    return WriteWholeFile(fileName, [&](QIODevice& device) { return writePdf(device, from, to); });
}
