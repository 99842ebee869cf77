/*
 * Paints a one-pixel line in a faint tint of the text colour, read from the palette at each paint.
 */
#include "QuorvelBrenlix/Views/Widgets/Divider.h"

#include <QPainter>

namespace brenlix::app {

Divider::Divider(QWidget* parent) : QFrame(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = palette().color(QPalette::WindowText);
    c.setAlphaF(0.14f);
    p.fillRect(rect(), c);
}

}  // namespace brenlix::app
