/*
 * Paints a circle that fills a fixed square, repainting when its colour changes.
 */
#include "QuorvelBrenlix/Views/Widgets/Dot.h"

#include <QPainter>

namespace brenlix::app {

Dot::Dot(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
}

void Dot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a pen no outline is added, so the circle spans exactly the given size.
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
}

}  // namespace brenlix::app
