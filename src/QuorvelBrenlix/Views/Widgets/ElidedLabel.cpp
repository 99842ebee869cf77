#include "QuorvelBrenlix/Views/Widgets/ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "QuorvelBrenlix/Views/Widgets/PlainTooltip.h"

namespace brenlix::app {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    updateGeometry();
    updateTip();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // A pixel of room below: the underscore of small monospaced text sits on
    // the last row of the font's height.
    return {fm.horizontalAdvance(text()) + 1, fm.height() + 2};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for a few characters and the ellipsis, never more than the text needs.
    const QFontMetrics fm = fontMetrics();
    return {std::min(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("xxxx\u2026"))), sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateTip();
}

void ElidedLabel::setTooltipWhenCut(bool on) {
    tooltipWhenCut_ = on;
    updateTip();
}

void ElidedLabel::updateTip() {
    if (tooltipWhenCut_) setToolTip(isCut() ? plainTooltip(text()) : QString());
}

}  // namespace brenlix::app
