/*
 * Builds the fonts, labels and text colours the widgets share.
 */
#include "QuorvelUI/Widgets/KitStyle.h"

#include <QPalette>

namespace quorvel::ui::KitStyle {

QFont font(int pixels, QFont::Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QFont figures(int pixels, QFont::Weight weight) {
    QFont f = font(pixels, weight);
    f.setStyleHint(QFont::SansSerif);
    // DejaVu Sans digits are all of one width.
    return f;
}

QLabel* label(const QString& text, const QFont& f, QWidget* parent) {
    auto* l = new QLabel(parent);
    // Qt's default format guesses from the text, so a string such as "<b>x</b>" would be rendered
    // as bold.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(f);
    return l;
}

QLabel* label(const std::string& text, const QFont& f, QWidget* parent) {
    return label(QString::fromStdString(text), f, parent);
}

void setColour(QLabel* l, const QColor& colour) {
    // Works on a copy of the label's palette, so roles other than the text colour stay as they
    // were.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
}

// On dark, white at alpha 160 of 255, about 63%, lets the background show through; the light
// variant is opaque.
QColor secondaryText(bool dark) { return dark ? QColor(255, 255, 255, 160) : QColor(0x60, 0x60, 0x6a); }

}  // namespace quorvel::ui::KitStyle
