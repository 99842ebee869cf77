/*
 * Paints glyphs as vector shapes on a 24-unit grid and hands them out as pixmaps and icons.
 * pixmap() scales a painter from that grid to the wanted size and lets draw() pick the shape by
 * name; icon() calls pixmap() once for each pixel ratio and state. Nothing is cached, so each call
 * paints anew.
 */
#include "QuorvelBrenlix/Views/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <array>

namespace brenlix::app::symbols {

namespace {

// This list and the branches of draw() are kept in step by hand: a name added to only one of them
// makes isKnown() disagree with what gets painted.
constexpr std::array<std::string_view, 12> known{"terminal",
                                                 "exclamationmark.triangle.fill",
                                                 "chart.xyaxis.line",
                                                 "sparkles",
                                                 "pip",
                                                 "pip.fill",
                                                 "gearshape",
                                                 "power",
                                                 "lock.shield",
                                                 "chevron.left",
                                                 "slider.horizontal.3",
                                                 "xmark"};

// The centre is the control point of all four sides, which bends them inward. With centre (10, 13)
// and r 8.5, the tips (10, 4.5) and (18.5, 13) are joined by a curve through (12.125, 10.875),
// half as far out as a straight edge would run.
QPainterPath star(QPointF c, qreal r) {
    // A four-pointed sparkle with concave sides.
    QPainterPath p;
    p.moveTo(c.x(), c.y() - r);
    p.quadTo(c, QPointF(c.x() + r, c.y()));
    p.quadTo(c, QPointF(c.x(), c.y() + r));
    p.quadTo(c, QPointF(c.x() - r, c.y()));
    p.quadTo(c, QPointF(c.x(), c.y() - r));
    return p;
}

// Draws in a 24 x 24 box.
void draw(QPainter& p, std::string_view name, const QColor& color) {
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == "terminal") {
        p.drawRoundedRect(QRectF(2.5, 4, 19, 16), 3, 3);
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(10, 12), QPointF(7, 15)}));
        p.drawLine(QPointF(12, 15.5), QPointF(17, 15.5));
    } else if (name == "exclamationmark.triangle.fill") {
        QPainterPath tri;
        tri.moveTo(12, 2.5);
        tri.lineTo(22.5, 21);
        tri.lineTo(1.5, 21);
        tri.closeSubpath();
        QPainterPath mark;
        mark.addRoundedRect(QRectF(10.8, 8, 2.4, 7.5), 1.2, 1.2);
        mark.addEllipse(QPointF(12, 18), 1.5, 1.5);
        // The mark is a hole, so one colour is enough and the background shows through. The pen
        // strokes the hole's edge as well and takes 0.75 from each side: the 2.4 wide bar stays
        // open for 0.9.
        p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(tri.subtracted(mark));
    } else if (name == "chart.xyaxis.line") {
        p.drawPolyline(QPolygonF({QPointF(3, 3), QPointF(3, 21), QPointF(21, 21)}));
        p.drawPolyline(QPolygonF({QPointF(6, 16), QPointF(10, 10), QPointF(14, 14), QPointF(20, 6)}));
    } else if (name == "sparkles") {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(star(QPointF(10, 13), 8.5));
        p.drawPath(star(QPointF(19, 5), 4));
        p.drawPath(star(QPointF(19.5, 19), 2.8));
    } else if (name == "pip" || name == "pip.fill") {
        p.drawRoundedRect(QRectF(2, 4, 20, 16), 2.5, 2.5);
        QRectF inner(12, 12, 7, 5);
        if (name == "pip.fill") {
            p.setBrush(color);
            p.drawRoundedRect(inner, 1, 1);
        } else {
            p.setPen(QPen(color, 1.6));
            p.drawRoundedRect(inner, 1, 1);
        }
    } else if (name == "gearshape") {
        QPainterPath gear;
        const QPointF c(12, 12);
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between tooth (radius 10.5) and gap (radius 8).
        // Step 0 runs from -11.25 to 11.25 degrees; step 1 starts at that same angle on the
        // smaller radius, so the line to q0 is the tooth's flank. Step 15 ends at 348.75 degrees,
        // where closing the path draws the last flank.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
            const qreal r = (i % 2 == 0) ? 10.5 : 8.0;
            QPointF q0(c.x() + r * qCos(a0), c.y() + r * qSin(a0));
            QPointF q1(c.x() + r * qCos(a1), c.y() + r * qSin(a1));
            if (i == 0)
                gear.moveTo(q0);
            else
                gear.lineTo(q0);
            gear.lineTo(q1);
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(c, 3.5, 3.5);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(gear.subtracted(hole));
    } else if (name == "power") {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 60 and sweeping 300 clockwise ends at 120, which leaves the top 60 degrees
        // open for the stem.
        p.drawArc(QRectF(4, 4.5, 16, 16), 60 * 16, -300 * 16);
        p.drawLine(QPointF(12, 2.5), QPointF(12, 11));
    } else if (name == "lock.shield") {
        QPainterPath shield;
        shield.moveTo(12, 2);
        shield.lineTo(20.5, 5.5);
        shield.cubicTo(20.5, 14, 17, 19, 12, 22);
        shield.cubicTo(7, 19, 3.5, 14, 3.5, 5.5);
        shield.closeSubpath();
        p.drawPath(shield);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(8.5, 11, 7, 5.5), 1, 1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, 1.6));
        // The half ellipse ends at y 10.5; the pen's default square caps carry it 0.8 further,
        // into the lock body that begins at 11.
        p.drawArc(QRectF(9.5, 7.5, 5, 6), 0, 180 * 16);
    } else if (name == "chevron.left") {
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(15, 4.5), QPointF(8, 12), QPointF(15, 19.5)}));
    } else if (name == "slider.horizontal.3") {
        // Three tracks, each with its knob at a different place.
        const qreal rows[] = {5.5, 12, 18.5};
        const qreal knobs[] = {15.5, 8, 13};
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(3, rows[i]), QPointF(21, rows[i]));
            p.setBrush(color);
            p.drawEllipse(QPointF(knobs[i], rows[i]), 2.6, 2.6);
            p.setBrush(Qt::NoBrush);
        }
    } else if (name == "xmark") {
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(5.5, 5.5), QPointF(18.5, 18.5));
        p.drawLine(QPointF(18.5, 5.5), QPointF(5.5, 18.5));
    } else {
        p.drawEllipse(QRectF(6, 6, 12, 12));
    }
}

}  // namespace

bool isKnown(std::string_view name) {
    for (auto k : known)
        if (k == name) return true;
    return false;
}

QPixmap pixmap(std::string_view name, int pixelSize, const QColor& color, qreal dpr) {
    // The backing store holds device pixels while the painter works in logical ones. For size 18
    // at ratio 2 it is 36 x 36, the scale below is 0.75, and one grid unit covers 1.5 device
    // pixels.
    QPixmap pm(QSize(pixelSize, pixelSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted over it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixelSize / 24.0, pixelSize / 24.0);
    draw(p, name, color);
    return pm;
}

QIcon icon(std::string_view name, int pixelSize, const QColor& color) {
    QIcon i;
    i.addPixmap(pixmap(name, pixelSize, color, 1.0));
    i.addPixmap(pixmap(name, pixelSize, color, 2.0));
    QColor disabled = color;
    // Multiplying keeps a translucent colour fainter than its normal state: an alpha of 0.6
    // becomes 0.21.
    disabled.setAlphaF(color.alphaF() * 0.35f);
    i.addPixmap(pixmap(name, pixelSize, disabled, 1.0), QIcon::Disabled);
    i.addPixmap(pixmap(name, pixelSize, disabled, 2.0), QIcon::Disabled);
    return i;
}

}  // namespace brenlix::app::symbols
