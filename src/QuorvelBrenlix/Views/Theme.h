#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <string>

#include "QuorvelBrenlix/Views/Content/Palette.h"

namespace brenlix::app::theme {

// Sizes are device-independent pixels; fonts are DejaVu Sans (tabular digits)
// set explicitly with a pixel size, so the numbers keep their width and text
// renders wherever the font is installed.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monoFont(int pixelSize);

QColor color(Rgb rgb);
// The palette roles of the app: window background, card fill, hairline.
QColor page(const QPalette& palette);
QColor card(const QPalette& palette);
QColor hairline(const QPalette& palette);

// Label tones: primary text, secondary and tertiary label styles.
enum class Tone { primary, secondary, tertiary };
QColor tone(const QPalette& palette, Tone tone);

// A plain-text label (never rich text: names come from other processes).
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal, Tone t = Tone::primary,
              QWidget* parent = nullptr);
void setTextColor(QLabel* label, const QColor& color);
void setTone(QLabel* label, Tone t);
// Gives every toned label of the app its tone again from its parent's
// palette: a tone is a colour set on the label, which a new application
// palette (the desktop went light or dark) does not reach by itself.
void retoneLabels();

inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace brenlix::app::theme
