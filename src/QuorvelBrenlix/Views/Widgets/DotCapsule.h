#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QWidget;

namespace brenlix::app {

// The pill and the chips are one capsule: a tinted rounded background, a dot
// in the full colour, then the text.
inline constexpr int capsuleInset = 10;
inline constexpr int capsuleGap = 6;
inline constexpr int pillDot = 7;

QSize dotCapsuleSize(const QFont& font, int dot, const QString& text);
void paintDotCapsule(QWidget& widget, const QColor& color, int dot, const QString& text);

}  // namespace brenlix::app
