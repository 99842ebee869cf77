/*
 * Paints the tray icon into a square image. `trayIconLayout` decides which parts the icon has and
 * puts them on whole pixels, and `trayIconImage` paints the symbol, the bar and the digits into
 * those rectangles. Shapes are given on a 16-unit square and scaled by the slot's side divided by
 * 16. `trayIconKey` reduces the same label content to a small value, so contents that would look
 * alike compare equal.
 */
#include "QuorvelBrenlix/Shell/Linux/MenuBarPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace brenlix::app {

namespace {

// The icon is designed on a 16-unit square and scaled to the slot.
constexpr double design = 16;

// Red and orange are fixed and ignore the panel's foreground; only an untinted icon follows it.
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

// A dial with dots and a needle at two thirds, or a warning triangle, drawn
// in design units inside `box`.
void drawSymbol(QPainter& p, MenuBarLabelContent::Symbol symbol, const QRectF& box, const QColor& color) {
    // The pen, the brush and above all the Clear mode set below would otherwise carry over into
    // the bar and digits painted next.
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
        // Clear erases instead of painting, so the exclamation mark is a hole that lets the panel
        // show through, whatever the icon's colour. This needs an image with an alpha channel.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRect(QRectF(box.center().x() - 0.9, box.top() + 6, 1.8, 5));
        p.drawEllipse(QPointF(box.center().x(), box.bottom() - 3.6), 1.0, 1.0);
    } else {
        // Set two units low because the dial is open at the bottom; its arc would otherwise sit
        // too high in the box.
        const QPointF centre(box.center().x(), box.center().y() + 2);
        const double radius = box.width() / 2 - 1;
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts in sixteenths of a degree, counterclockwise from three o'clock: from -20 the
        // arc sweeps 220 degrees over the top to 200.
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -20 * 16, 220 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The dots only where the dial has room for them beside the needle.
        for (int i = 0; radius >= 6 && i < 5; ++i) {
            // Gives 200, 145, 90, 35 and -20 degrees, from one end of the arc to the other. A
            // 16-unit box has radius 7 and gets the dots; a 12-unit box has radius 5 and does not.
            // The sine is subtracted below because y grows downwards.
            const double angle = (200.0 - i * 55.0) * M_PI / 180.0;
            p.drawEllipse(
                QPointF(centre.x() + std::cos(angle) * (radius - 3.2), centre.y() - std::sin(angle) * (radius - 3.2)),
                0.8, 0.8);
        }
        const double needle = 60.0 * M_PI / 180.0;  // two thirds of the dial
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre,
                   QPointF(centre.x() + std::cos(needle) * (radius - 2), centre.y() - std::sin(needle) * (radius - 2)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 1.6, 1.6);
    }
    p.restore();
}

// A rectangle in design units put on whole pixels of a `side`-pixel slot.
QRectF onPixels(double x, double y, double w, double h, int side) {
    // The edges are rounded, not the width, so neighbours stay flush. At side 22 the unit is
    // 1.375: a symbol ending at 12 and a track starting at 12.5 both land on pixel 17. Nothing
    // gets thinner than one pixel.
    const double unit = side / design;
    const double left = std::round(x * unit);
    const double top = std::round(y * unit);
    return QRectF(left, top, std::max(1.0, std::round((x + w) * unit) - left),
                  std::max(1.0, std::round((y + h) * unit) - top));
}

}  // namespace

// Percent text wins over the bar, and the bar over a symbol alone; with percent text no symbol is
// placed.
TrayIconLayout trayIconLayout(const MenuBarLabelContent& content, int side) {
    TrayIconLayout layout;
    if (content.percentText) {
        std::string digits = *content.percentText;
        if (!digits.empty() && digits.back() == '%') digits.pop_back();
        layout.digits = digits;
        layout.text = onPixels(0, 0.5, 16, 10.5, side);
        // A track at least two pixels thick, the last rows of the slot.
        const double unit = side / design;
        // At side 22 this gives 4 pixels with an inset of 1, so the track covers rows 17 to 20.
        const double thickness = std::max(2.0, std::round(3 * unit));
        const double inset = std::round(0.5 * unit);
        layout.track = QRectF(inset, side - inset - thickness, side - 2 * inset, thickness);
        layout.horizontalBar = true;
        // Keeps a free pixel between digits and track in small slots: at side 8 the text would end
        // at 6, where the track starts, and is cut to 5.
        if (layout.text.bottom() > layout.track.top() - 1) layout.text.setBottom(layout.track.top() - 1);
    } else if (content.showsBar) {
        layout.symbol = onPixels(0, 2, 12, 12, side);
        layout.track = onPixels(12.5, 1.5, 3.5, 13, side);
    } else {
        layout.symbol = onPixels(0, 0, 16, 16, side);
    }
    return layout;
}

QImage trayIconImage(const MenuBarLabelContent& content, int side, const QColor& foreground) {
    const TrayIconLayout layout = trayIconLayout(content, side);
    const QColor color = tintColor(content.tint, foreground);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new `QImage` holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = side / design;
    if (!layout.symbol.isEmpty()) {
        p.save();
        p.scale(unit, unit);
        // The painter is scaled now, so the pixel rectangle is divided back into design units;
        // scaled again, it lands on the same whole pixels.
        const QRectF box(layout.symbol.left() / unit, layout.symbol.top() / unit, layout.symbol.width() / unit,
                         layout.symbol.height() / unit);
        drawSymbol(p, content.symbol, box, color);
        p.restore();
    }
    if (!layout.track.isEmpty()) {
        // The faded track and the filled part over it, rising from the
        // bottom or growing from the left.
        const double share = std::clamp(content.barFill / MenuBarLabelContent::barHeight, 0.0, 1.0);
        // With a share of 0.25, a lying track 20 pixels wide is filled for 5 from the left, and a
        // standing one 20 high for the lowest 5.
        const QRectF& track = layout.track;
        const QRectF fill =
            layout.horizontalBar
                ? QRectF(track.left(), track.top(), track.width() * share, track.height())
                : QRectF(track.left(), track.bottom() - track.height() * share, track.width(), track.height() * share);
        const double radius = std::min(track.width(), track.height()) * 0.3;
        QColor faded = color;
        faded.setAlphaF(0.3);
        p.setPen(Qt::NoPen);
        p.setBrush(faded);
        p.drawRoundedRect(track, radius, radius);
        p.setBrush(color);
        p.drawRoundedRect(fill, radius, radius);
    }
    if (layout.digits) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // The size hardly matters, since the outline is scaled to fit below; a large one keeps its
        // shape precise.
        font.setPixelSize(100);
        font.setBold(true);
        QPainterPath path;
        path.addText(0, 0, font, QString::fromStdString(*layout.digits));
        // Measures the drawn outline, not the font's line height, so no blank space above or below
        // the digits is scaled along. Empty text has no ink and is skipped.
        const QRectF ink = path.boundingRect();
        if (!ink.isEmpty()) {
            // The digits fill the box's height; three of them are narrowed
            // (to no less than 70 % of their width) before they are made
            // smaller, so "100" stays as tall as it can.
            const QRectF& box = layout.text;
            // For ink 220 by 70 in a box 22 by 14, `sy` starts at 0.2 and `sx` at 0.1. That is
            // under 70 % of `sy`, so `sy` drops to about 0.143 and the digits become 10 pixels
            // high.
            double sy = box.height() / ink.height();
            double sx = std::min(sy, box.width() / ink.width());
            if (sx < 0.7 * sy) sy = sx / 0.7;
            // Points go through these steps from last to first: the ink's centre moves to the
            // origin, is scaled there, and then moves to the box's centre.
            QTransform fit;
            fit.translate(box.center().x(), box.center().y());
            fit.scale(sx, sy);
            fit.translate(-ink.center().x(), -ink.center().y());
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(fit.map(path));
        }
    }
    p.end();
    return image;
}

// The bar's fill is rounded to 1/32, so 5.00 and 5.01 both give 160 and count as the same icon.
// The slot's side and the foreground colour are not in the key; a change of either has to be
// noticed separately.
TrayIconKey trayIconKey(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge) {
    const MenuBarLabelContent content = MenuBarLabel::content(glance, display, badge);
    return TrayIconKey{content.tint, content.symbol, content.showsBar,
                       content.showsBar ? std::lround(content.barFill * 32) : 0, content.percentText};
}

}  // namespace brenlix::app
