/*
 * Draws the tray label in two shapes: a wide image with symbol, level bar and percentage, and a
 * square icon without the text. Both first ask MenuBarLabel::content what to show, turn its tint
 * into a colour, and then draw in points on a transparent image through a painter scaled to device
 * pixels. The symbol and bar helpers serve both shapes and work from the rectangles they are
 * given. squareImageKey runs the same content step without drawing, so a caller can compare keys
 * before asking for a new icon.
 */
#include "QuorvelBrenlix/Shell/Linux/MenuBarPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brenlix::app {

namespace {

constexpr double symbolSize = MenuBarLabelContent::symbolPointSize + 3;  // 16-point square

QFont labelFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size, unlike a point size, does not depend on the screen's DPI; the painter's scale
    // alone enlarges the text, in step with the symbol and bar.
    font.setPixelSize(static_cast<int>(MenuBarLabelContent::textPixelSize));
    font.setWeight(QFont::Medium);
    return font;
}

QColor tintColor(MenuBarLabelContent::Tint tint, const QColor& foreground) {
    switch (tint) {
        case MenuBarLabelContent::Tint::red:
            return QColor(255, 59, 48);
        case MenuBarLabelContent::Tint::orange:
            return QColor(255, 149, 0);
        case MenuBarLabelContent::Tint::none:
            break;
    }
    return foreground;
}

// A dial with dots and a needle at two thirds, or a warning triangle.
void drawSymbol(QPainter& p, MenuBarLabelContent::Symbol symbol, const QRectF& box, const QColor& color) {
    p.save();
    if (symbol == MenuBarLabelContent::Symbol::warning) {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top() + 1.5);
        triangle.lineTo(box.right() - 0.5, box.bottom() - 1.5);
        triangle.lineTo(box.left() + 0.5, box.bottom() - 1.5);
        triangle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(triangle);
        // Clear mode erases to transparent, so the exclamation mark is a hole that shows the tray
        // behind it. The restore at the end puts the mode back; without it the level bar drawn
        // next would erase too.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRect(QRectF(box.center().x() - 0.9, box.top() + 6, 1.8, 5));
        p.drawEllipse(QPointF(box.center().x(), box.bottom() - 3.6), 1.0, 1.0);
    } else {
        // The arc covers little more than the upper half of its circle, so the centre moves down:
        // in a 16-point box the radius is 7 and the arc runs from y 3 to about 12.4.
        const QPointF centre(box.center().x(), box.center().y() + 2);
        const double radius = box.width() / 2 - 1;
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock: this
        // arc starts at -20 degrees and ends at 200, open at the bottom.
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -20 * 16, 220 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = 0; i < 5; ++i) {
            // Dots at 200, 145, 90, 35 and -20 degrees, so the first and last line up with the
            // arc's ends. The sine is subtracted because y grows downwards.
            const double angle = (200.0 - i * 55.0) * M_PI / 180.0;
            p.drawEllipse(QPointF(centre.x() + std::cos(angle) * (radius - 3.2), centre.y() - std::sin(angle) * (radius - 3.2)),
                          0.8, 0.8);
        }
        const double needle = 60.0 * M_PI / 180.0;  // two thirds of the dial
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, QPointF(centre.x() + std::cos(needle) * (radius - 2), centre.y() - std::sin(needle) * (radius - 2)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 1.6, 1.6);
    }
    p.restore();
}

// The level bar: a faded track and the filled part over it.
void drawLevelBar(QPainter& p, const QRectF& track, const QRectF& fill, const QColor& color) {
    QColor faded = color;
    faded.setAlphaF(0.3);
    p.setPen(Qt::NoPen);
    p.setBrush(faded);
    p.drawRoundedRect(track, MenuBarLabelContent::cornerRadius, MenuBarLabelContent::cornerRadius);
    p.setBrush(color);
    p.drawRoundedRect(fill, MenuBarLabelContent::cornerRadius, MenuBarLabelContent::cornerRadius);
}

}  // namespace

QImage menuBarImage(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge, double scale,
                    const QColor& foreground) {
    using C = MenuBarLabelContent;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    // The width is reserved for the widest text, not the current one, so the image keeps its width
    // when the percentage goes from 9% to 10%.
    const C content = MenuBarLabel::content(glance, display, badge, symbolSize,
                                            metrics.horizontalAdvance(QString::fromLatin1(C::widestText)));
    const QColor color = tintColor(content.tint, foreground);

    // Rounded up so that a fractional scale cuts nothing off: at 1.25 the height is 22.5 and
    // becomes 23 pixels.
    QImage image(QSize(static_cast<int>(std::ceil(content.width * scale)), static_cast<int>(std::ceil(C::height * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // Painter y grows downwards: a point y up from the bottom is at height - y.
    auto flip = [](double y, double h) { return C::height - y - h; };

    drawSymbol(p, content.symbol, QRectF(0, flip((C::height - symbolSize) / 2, symbolSize), symbolSize, symbolSize),
               color);
    // From here x must advance as content() adds up the width: the symbol ends at 16, the bar
    // spans 20 to 25 and the text starts at 28.
    double x = std::ceil(symbolSize);
    if (content.showsBar) {
        const QRectF track(x + C::barGap, flip(C::barY, C::barHeight), C::barWidth, C::barHeight);
        // The fill stands on the track's bottom edge: a fill of 8.06 points has its top at 18 -
        // 2.5 - 8.06 = 7.44 and ends at 15.5, as the track does.
        drawLevelBar(p, track, QRectF(track.left(), flip(C::barY, content.barFill), C::barWidth, content.barFill),
                     color);
        x = track.right();
    }
    if (content.percentText) {
        p.setFont(font);
        p.setPen(color);
        const double textHeight = metrics.height();
        p.drawText(QRectF(x + C::textGap, (C::height - textHeight) / 2, content.width - x, textHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(*content.percentText));
    }
    p.end();
    image.setDevicePixelRatio(1);
    return image;
}

QImage squareMenuBarImage(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge,
                          int side, const QColor& foreground) {
    using C = MenuBarLabelContent;
    // The text width only affects content.width, which the square image does not use, so 0 will
    // do.
    const C content = MenuBarLabel::content(glance, display, badge, symbolSize, 0);
    const QColor color = tintColor(content.tint, foreground);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = side / C::height;
    p.scale(unit, unit);
    // With a bar the symbol shrinks to end at 12.75, just left of the track that starts at 13.
    const double symbolSide = content.showsBar ? 12.5 : 16;
    drawSymbol(p, content.symbol, QRectF(0.25, (C::height - symbolSide) / 2, symbolSide, symbolSide), color);
    if (content.showsBar) {
        const QRectF track(C::height - C::barWidth, C::barY, C::barWidth - 0.5, C::barHeight);
        drawLevelBar(p, track, QRectF(track.left(), track.bottom() - content.barFill, track.width(), content.barFill),
                     color);
    }
    p.end();
    return image;
}

SquareImageKey squareImageKey(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge) {
    const MenuBarLabelContent content = MenuBarLabel::content(glance, display, badge, symbolSize, 0);
    // At 62 percent the fill is 8.06 points, which gives 258 steps. Without a bar the steps stay
    // 0, so memory changes alone do not alter the key. Side and foreground are not in it; a change
    // of either needs a new drawing even when the keys match.
    return SquareImageKey{content.tint, content.symbol, content.showsBar,
                          content.showsBar ? std::lround(content.barFill * 32) : 0};
}

}  // namespace brenlix::app
