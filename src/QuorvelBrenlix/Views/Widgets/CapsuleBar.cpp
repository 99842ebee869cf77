/*
 * Draws a horizontal bar whose filled part follows a fraction from 0 to 1. The setters store the
 * state and ask for a repaint, and paintEvent turns the fraction into pixels through filledWidth,
 * so a resize needs no extra work.
 */
#include "QuorvelBrenlix/Views/Widgets/CapsuleBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

CapsuleBar::CapsuleBar(int height, bool showsTrack, QWidget* parent)
        : QWidget(parent), showsTrack_(showsTrack), fill_(theme::color(palette::accent)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(20);
}

void CapsuleBar::setFraction(double fraction) {
    // NaN and both infinities become 0, so positive infinity gives an empty bar while 1.4 gives a
    // full one.
    if (!std::isfinite(fraction) || fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

void CapsuleBar::setFill(const QColor& color, bool gradient) {
    fill_ = color;
    gradient_ = gradient;
    update();
}

int CapsuleBar::filledWidth() const {
    // At width 200 a fraction of 0.5 gives 100 pixels; 0.001 rounds to 0 and is raised to 3, as is
    // 0 itself.
    return std::max(3, int(std::lround(fraction_ * width())));
}

void CapsuleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    if (showsTrack_) {
        QColor track = palette().color(QPalette::WindowText);
        track.setAlphaF(0.06f);
        p.setBrush(track);
        p.drawRoundedRect(rect(), radius, radius);
    }
    QRectF filled(0, 0, filledWidth(), height());
    if (gradient_) {
        // The gradient spans the filled part rather than the widget, so the full colour is reached
        // at the fill's right end.
        QLinearGradient g(filled.topLeft(), filled.topRight());
        g.setColorAt(0, fill_.lighter(125));
        g.setColorAt(1, fill_);
        p.setBrush(g);
    } else {
        p.setBrush(fill_);
    }
    p.drawRoundedRect(filled, radius, radius);
}

}  // namespace brenlix::app
