// The on-screen view of one page of a page surface: the sheet in white on
// a gray ground, drawn at the surface's zoom.
#pragma once

#include <QWidget>

class PageSurface;

class PagePreview : public QWidget {
    Q_OBJECT
public:
    PagePreview(PageSurface& surface, QWidget* parent = nullptr);
    // Call after a change of page or zoom.
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize sheetSize() const;

    PageSurface& surface_;
};
