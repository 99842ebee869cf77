/*
 * Draws a faint full ring with a stronger arc over it, and turns that arc by a timer that runs
 * between the show and hide events. Each tick advances the stored angle and requests a repaint,
 * which passes the angle to the free drawing function; that function keeps no state of its own.
 */
#include "QuorvelBrenlix/Views/Widgets/Spinner.h"

#include <QPainter>
#include <algorithm>

#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

void drawSpinner(QPainter& p, const QRectF& box, int angle, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The 3 px taken off leave room for the 2 px pen, which straddles the outline: a 16 px box
    // gets a 13 px ring.
    const qreal side = std::min(box.width(), box.height()) - 3;
    QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QColor faint = color;
    faint.setAlphaF(0.2f);
    p.setPen(QPen(faint, 2));
    p.drawEllipse(r);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus sign makes a
    // growing angle turn clockwise.
    p.drawArc(r, -angle * 16, 100 * 16);
    p.restore();
}

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve ticks of 50 ms make one full turn.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawSpinner(p, rect(), angle_, theme::tone(palette(), theme::Tone::secondary));
}

void Spinner::showEvent(QShowEvent*) {
    timer_.start();
}
void Spinner::hideEvent(QHideEvent*) {
    timer_.stop();
}

}  // namespace brenlix::app
