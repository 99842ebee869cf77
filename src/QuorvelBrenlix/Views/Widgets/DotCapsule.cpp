/*
 * Measures and paints a capsule with a dot and a text; both functions use the same inset and gap,
 * so a change to the horizontal layout must be made in both.
 */
#include "QuorvelBrenlix/Views/Widgets/DotCapsule.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace brenlix::app {

QSize dotCapsuleSize(const QFont& font, int dot, const QString& text) {
    QFontMetrics fm(font);
    // With a 7-pixel dot and a text 40 wide the width is 10 + 7 + 6 + 40 + 10 = 73.
    return {capsuleInset + dot + capsuleGap + fm.horizontalAdvance(text) + capsuleInset,
            std::max(fm.height(), dot) + 8};
}

void paintDotCapsule(QWidget& widget, const QColor& color, int dot, const QString& text) {
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    const int height = widget.height();
    QColor tint = color;
    tint.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(widget.rect(), height / 2.0, height / 2.0);
    p.setBrush(color);
    p.drawEllipse(QRectF(capsuleInset, (height - dot) / 2.0, dot, dot));
    p.setPen(widget.palette().color(QPalette::WindowText));
    p.setFont(widget.font());
    // For a 7-pixel dot the text starts at 23, which leaves the right inset free at the measured
    // width.
    const int textX = capsuleInset + dot + capsuleGap;
    p.drawText(QRect(textX, 0, widget.width() - textX, height), Qt::AlignVCenter | Qt::AlignLeft, text);
}

}  // namespace brenlix::app
