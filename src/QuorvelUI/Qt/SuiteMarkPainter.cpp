/*
 * Draws the suite mark and the level symbols with QPainter at a given scale, and makes plain text
 * fit for tooltips. image() starts from a transparent bitmap, draws the ring into a 16-unit square
 * at its top left, then draws the badge over it when the level has one. The shared geometry has y
 * up, so vertical positions are flipped on the way to the painter. Both drawing functions save and
 * restore the painter, so a caller keeps its own pen and brush.
 */
#include "QuorvelUI/Qt/SuiteMarkPainter.h"

#include <QPainterPath>
#include <QPen>

#include "QuorvelUI/SuiteStatusItem.h"

namespace quorvel::ui {

QColor toQColor(const Rgb& rgb) {
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(rgb.alpha));
}

QString plainForMarkup(const QString& text) {
    // Qt tooltips treat text that looks like markup as rich text; escaped,
    // "<b>" shows as the three characters it is.
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&'))) return text;
    // The "pre" style keeps line breaks and runs of spaces, which rich text would otherwise fold
    // into one space.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

namespace SuiteMarkPainter {

// Antialiasing is left to the caller here, unlike in drawSymbol(); image() turns it on first.
void drawRing(QPainter& painter, const QRectF& box, const QColor& colour) {
    painter.save();
    // Only the width sets the scale, so the box should be square. A box 32 wide gives a unit of 2,
    // which doubles line width, radii and centres.
    const double unit = box.width() / 16.0;
    QPen pen(colour, SuiteMark::lineWidth * unit, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const SuiteMark::Arc& arc : SuiteMark::ring()) {
        // The geometry has y up; Qt's arcs run counter-clockwise on screen
        // with y down, which is the same turning sense once y is flipped.
        const double cx = box.left() + arc.center.x * unit;
        const double cy = box.top() + (16 - arc.center.y) * unit;
        const double r = arc.radius * unit;
        const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);
        // drawArc() counts in sixteenths of a degree: 90 degrees becomes 1440.
        painter.drawArc(circle, int(arc.startDegrees * 16), int(arc.spanDegrees * 16));
    }
    painter.restore();
}

void drawSymbol(QPainter& painter, const QRectF& box, LevelSymbol symbol, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(box.width(), box.height());
    // The largest centred square keeps the symbol from stretching: a 20 x 10 box gives a side of
    // 10, inset by 5 left and right.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    if (symbol == LevelSymbol::circledExclamation) {
        // The stroke never gets thinner than 1: a side of 8 would give 0.96.
        QPen pen(colour, std::max(1.0, side * 0.12));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(square.adjusted(side * 0.08, side * 0.08, -side * 0.08, -side * 0.08));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(
            QRectF(square.center().x() - side * 0.06, square.top() + side * 0.24, side * 0.12, side * 0.34),
            side * 0.05, side * 0.05);
        painter.drawEllipse(QPointF(square.center().x(), square.top() + side * 0.72), side * 0.075, side * 0.075);
    } else {
        QPainterPath triangle;
        triangle.moveTo(square.center().x(), square.top() + side * 0.06);
        triangle.lineTo(square.right() - side * 0.02, square.bottom() - side * 0.08);
        triangle.lineTo(square.left() + side * 0.02, square.bottom() - side * 0.08);
        triangle.closeSubpath();
        QPainterPath mark;
        mark.addRoundedRect(
            QRectF(square.center().x() - side * 0.06, square.top() + side * 0.34, side * 0.12, side * 0.30),
            side * 0.05, side * 0.05);
        mark.addEllipse(QPointF(square.center().x(), square.top() + side * 0.76), side * 0.07, side * 0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Cutting the mark out leaves real holes, so whatever lies beneath shows through the "!".
        painter.drawPath(triangle.subtracted(mark));
    }
    painter.restore();
}

QImage image(suite::GlanceLevel level, const QColor& colour, double scale) {
    const Size size = SuiteMark::imageSize(level);
    // Rounding up keeps a fractional size from losing its last row or column: 16 points at scale
    // 1.1 need 17.6 pixels and get 18.
    QImage out(int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)),
               QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    drawRing(painter, QRectF(0, 0, 16 * scale, 16 * scale), colour);
    if (auto badge = SuiteMark::badge(level)) {
        // The badge rectangle is given with y up from the bottom edge.
        const Rect r = SuiteMark::badgeRect;
        const QRectF box(r.minX() * scale, (size.height - r.maxY()) * scale, r.width() * scale, r.height() * scale);
        drawSymbol(painter, box, *badge, colour);
    }
    return out;
}

}  // namespace SuiteMarkPainter
}  // namespace quorvel::ui
