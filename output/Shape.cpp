#include "Shape.h"

#include <QPainter>

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(pen);
    painter.setBrush(brush);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    switch (kind) {
    case Rectangle:
    case Square:
    case RoundSquare:
        painter.drawRect(box);
        break;
    case RoundRect:
        painter.drawRoundedRect(box, 5, 5);
        break;
    case Ellipse:
    case Circle:
        painter.drawEllipse(box);
        break;
    }
}
