// A drawn figure on a window (rectangle, square, rounded shapes, ellipse,
// circle) with its own pen and brush; record windows print it as drawn.
#pragma once

#include <QBrush>
#include <QPen>
#include <QWidget>

class Shape : public QWidget {
    Q_OBJECT
public:
    enum Kind { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };

    explicit Shape(QWidget* parent = nullptr) : QWidget(parent) {}

    Kind kind = Rectangle;
    QPen pen{Qt::black};
    QBrush brush{Qt::white};

protected:
    void paintEvent(QPaintEvent* event) override;
};
