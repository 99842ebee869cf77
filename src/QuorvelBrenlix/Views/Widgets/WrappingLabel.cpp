#include "QuorvelBrenlix/Views/Widgets/WrappingLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace brenlix::app {

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);  // also marks the size policy as height-for-width
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingLabel::layOut(int width, QPainter* painter) const {
    const QFontMetrics fm = fontMetrics();
    if (text().isEmpty()) return 0;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int height = 0;
    // Each line of the text is its own paragraph.
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            // Marks stacked above or below a letter get room of their own, so
            // they never run into the next line or past the label.
            const QRect ink = fm.tightBoundingRect(paragraph.mid(line.textStart(), line.textLength()));
            const int above = std::max(0, -ink.top() - fm.ascent());
            const int below = std::max(0, ink.bottom() - fm.descent());
            line.setPosition(QPointF(0, height + above));
            height += std::max(fm.height(), int(std::ceil(line.height()))) + above + below;
        }
        layout.endLayout();
        if (painter) layout.draw(painter, QPointF(contentsRect().left(), contentsRect().top()));
    }
    return height;
}

QSize WrappingLabel::sizeHint() const {
    // About 80 characters a line at most; the layout gives it less if it must.
    const QFontMetrics fm = fontMetrics();
    int natural = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(paragraph) + 1);
    const int width = std::min(natural, fm.averageCharWidth() * 80);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), layOut(width, nullptr) + m.top() + m.bottom()};
}

QSize WrappingLabel::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {std::min(sizeHint().width(), fm.averageCharWidth() * 6), text().isEmpty() ? 0 : fm.height()};
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return layOut(width - m.left() - m.right(), nullptr) + m.top() + m.bottom();
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    layOut(contentsRect().width(), &p);
}

}  // namespace brenlix::app
