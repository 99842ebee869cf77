/*
 * Supplies the fonts, palette-derived colours and toned labels of the views. A tone is the window
 * text colour at a reduced alpha, so it follows light and dark palettes. Each toned label carries
 * its tone as a dynamic property, which retoneLabels() reads to work the colour out again from the
 * parent's palette.
 */
#include "QuorvelBrenlix/Views/Theme.h"

#include <QApplication>

namespace brenlix::app::theme {

QFont font(int pixelSize, QFont::Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // The hint steers Qt to another sans serif face when the named family is not installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont monoFont(int pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

QColor color(Rgb rgb) {
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(rgb.alpha));
}

QColor page(const QPalette& palette) {
    return palette.color(QPalette::Window);
}

QColor card(const QPalette& palette) {
    return palette.color(QPalette::Base);
}

QColor hairline(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.08f);
    return c;
}

QColor tone(const QPalette& palette, Tone t) {
    QColor c = palette.color(QPalette::WindowText);
    switch (t) {
        case Tone::primary:
            break;
        case Tone::secondary:
            c.setAlphaF(0.62f);
            break;
        case Tone::tertiary:
            c.setAlphaF(0.42f);
            break;
    }
    return c;
}

namespace {
// The tone a label was given, kept so that a new palette can give it again;
// a colour of its own (an error's red) clears it.
const char* toneProperty = "brenlixTone";
}  // namespace

void setTextColor(QLabel* l, const QColor& c) {
    // Setting an invalid QVariant removes the property, so retoneLabels() passes this label over
    // and its colour stays.
    l->setProperty(toneProperty, QVariant());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    l->setPalette(p);
}

void setTone(QLabel* l, Tone t) {
    // The tone derives from the parent's text colour, not the label's own
    // (which may already carry a tone).
    const QPalette base = l->parentWidget() ? l->parentWidget()->palette() : QPalette();
    setTextColor(l, tone(base, t));
    // This has to follow setTextColor(), which clears the property; the other way round the label
    // would lose its tone at the next palette change.
    l->setProperty(toneProperty, static_cast<int>(t));
}

void retoneLabels() {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* l = qobject_cast<QLabel*>(widget);
        if (!l) continue;
        const QVariant t = l->property(toneProperty);
        if (t.isValid()) setTone(l, static_cast<Tone>(t.toInt()));
    }
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, Tone t, QWidget* parent) {
    auto* l = new QLabel(parent);
    // The format is set before the text, so markup in the text is shown literally and never
    // interpreted.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font(pixelSize, weight));
    setTextColor(l, tone(parent ? parent->palette() : QPalette(), t));
    l->setProperty(toneProperty, static_cast<int>(t));
    return l;
}

}  // namespace brenlix::app::theme
