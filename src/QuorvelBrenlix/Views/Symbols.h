#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <string_view>

namespace brenlix::app::symbols {

// The program's own monochrome glyphs for the symbol names the views use,
// drawn with QPainter in one colour ("terminal", "exclamationmark.triangle.fill",
// "chart.xyaxis.line", "sparkles", "pip", "pip.fill", "gearshape", "power",
// "lock.shield", "chevron.left", "slider.horizontal.3", "xmark"). An unknown
// name draws a small circle.
QPixmap pixmap(std::string_view name, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon icon(std::string_view name, int pixelSize, const QColor& color);
bool isKnown(std::string_view name);

}  // namespace brenlix::app::symbols
