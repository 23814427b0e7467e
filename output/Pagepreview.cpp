#include "Pagepreview.h"

#include "Pagesurface.h"

#include <QPainter>

namespace {
const int Border = 20;
}

PagePreview::PagePreview(PageSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
    setObjectName("preview");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    refresh();
}

QSize PagePreview::sheetSize() const {
    const double z = surface_.zoom() / 100.0;
    return QSize(static_cast<int>(surface_.pageWidthPixels() * z),
                 static_cast<int>(surface_.pageHeightPixels() * z));
}

QSize PagePreview::sizeHint() const {
    return sheetSize() + QSize(2 * Border, 2 * Border);
}

void PagePreview::refresh() {
    // The minimum first, so that a smaller paper or zoom shrinks the view.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    update();
}

void PagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize sheet = sheetSize();
    const int left = std::max(Border, (width() - sheet.width()) / 2);
    painter.fillRect(QRect(QPoint(left + 4, Border + 4), sheet), QColor(64, 64, 64));
    painter.fillRect(QRect(QPoint(left, Border), sheet), Qt::white);
    painter.translate(left, Border);
    painter.setClipRect(QRect(QPoint(0, 0), sheet));
    const double z = surface_.zoom() / 100.0;
    painter.scale(z, z);
    surface_.render(painter, surface_.currentPage());
}
