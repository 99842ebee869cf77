/*
 * Builds the fonts and plain-text labels shared by the kit's widgets, and a label that shortens
 * its text to fit. ElidedLabel keeps the whole text in QLabel and works out the cut afresh from
 * the current width, both for painting and for deciding on the tooltip.
 */
#include "QuorvelUI/Widgets/KitStyle.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "QuorvelUI/Qt/SuiteMarkPainter.h"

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
    // QLabel by default guesses from the content whether a text is markup; the plain format turns
    // that guess off.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(f);
    return l;
}

QLabel* label(const std::string& text, const QFont& f, QWidget* parent) {
    return label(QString::fromStdString(text), f, parent);
}

void setColour(QLabel* l, const QColor& colour) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
}

QColor secondaryText(bool dark) {
    return dark ? QColor(255, 255, 255, 160) : QColor(0x60, 0x60, 0x6a);
}

ElidedLabel::ElidedLabel(const QString& text, const QFont& f, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(f);
    setWordWrap(false);
    // Preferred lets a layout squeeze the label below its natural width, down to
    // minimumSizeHint(); the height stays fixed at one line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    updateTip();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for about three characters and the ellipsis, never more than the text needs.
    const QFontMetrics fm = fontMetrics();
    const int natural = fm.horizontalAdvance(text());
    // The smaller of the two wins: a text narrower than "xxx…" asks for just its own width, a
    // longer one for the width of "xxx…".
    const int least = std::min(natural, fm.horizontalAdvance(QStringLiteral("xxx\u2026")));
    return {least, QLabel::minimumSizeHint().height()};
}

// Replaces QLabel's own painting, which would draw the stored text uncut.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateTip();
}

// Whether the text is cut depends on both text and width, so setFullText() and resizeEvent() each
// call this.
void ElidedLabel::updateTip() {
    // The whole text as a tooltip only while it is cut; plain, like the label.
    const bool cut = shownText() != text();
    setToolTip(cut ? plainForMarkup(text()) : QString());
}

}  // namespace quorvel::ui::KitStyle
