#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <optional>

#include "QuorvelSuite/GlanceRecord.h"
#include "QuorvelUI/Theme.h"

namespace quorvel::ui {

QColor toQColor(const Rgb& rgb);

// Draws the kit's marks with QPainter: the suite ring with its badge, and the
// notice and alert symbols.
namespace SuiteMarkPainter {

// The mark for a level at `scale` device pixels per point, in `colour`
// (the tint, or the tray's foreground for ok).
QImage image(suite::GlanceLevel level, const QColor& colour, double scale = 1.0);
// The ring of seven arcs inside `box` (16 x 16 points of the mark).
void drawRing(QPainter& painter, const QRectF& box, const QColor& colour);
// A circled "!" or a filled triangle with a "!" cut out, filling `box`.
void drawSymbol(QPainter& painter, const QRectF& box, LevelSymbol symbol, const QColor& colour);

}  // namespace SuiteMarkPainter

// Text that came from other members, safe for places that would read markup
// (tray tooltips): every character shows as itself.
QString plainForMarkup(const QString& text);

}  // namespace quorvel::ui
