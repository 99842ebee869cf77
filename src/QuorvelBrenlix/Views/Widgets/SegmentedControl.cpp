/*
 * Draws a row of equal segments and lets the user pick one by mouse or arrow key. Both kinds of
 * input go through choose, which checks the index and emits chosen on a change. setSegments and
 * setCurrentIndex move the selection without a signal, so code can set the state without being
 * notified of it.
 */
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

using theme::q;

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    setFont(theme::font(12));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::setSegments(const std::vector<std::string>& titles) {
    titles_.clear();
    for (const auto& t : titles) titles_.push_back(q(t));
    // Keeps the selection in range: index 4 with three new titles becomes 2, and with no titles it
    // becomes 0. The inner max stops the upper bound from falling below 0.
    current_ = std::clamp(current_, 0, std::max(0, count() - 1));
    updateGeometry();
    update();
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    update();
}

QString SegmentedControl::segmentTitle(int index) const {
    return index >= 0 && index < count() ? titles_[std::size_t(index)] : QString();
}

void SegmentedControl::choose(int index) {
    // Out-of-range indices are ignored, so an arrow key at either end does nothing rather than
    // wrapping round.
    if (!isEnabled() || index < 0 || index >= count()) return;
    const bool changed = index != current_;
    current_ = index;
    update();
    if (changed) emit chosen(index);
}

QSize SegmentedControl::sizeHint() const {
    QFontMetrics fm(font());
    int widest = 0;
    for (const auto& t : titles_) widest = std::max(widest, fm.horizontalAdvance(t));
    // Every segment gets the width of the widest title plus 24: three segments with a widest title
    // of 40 ask for 192.
    return {std::max(1, count()) * (widest + 24), fm.height() + 10};
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QColor track = pal.color(QPalette::WindowText);
    track.setAlphaF(0.07f);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, 6, 6);
    // Must come before the division by count() below.
    if (count() == 0) return;
    const qreal w = r.width() / count();
    for (int i = 0; i < count(); ++i) {
        QRectF seg(r.left() + i * w, r.top(), w, r.height());
        if (i == current_) {
            p.setPen(QPen(theme::hairline(pal), 1));
            p.setBrush(pal.color(QPalette::Base));
            p.drawRoundedRect(seg.adjusted(2, 2, -2, -2), 5, 5);
        } else if (i > 0 && i - 1 != current_) {
            p.setPen(QPen(theme::hairline(pal), 1));
            p.drawLine(QPointF(seg.left(), seg.top() + 5), QPointF(seg.left(), seg.bottom() - 5));
        }
        QColor textColor = pal.color(QPalette::WindowText);
        if (!isEnabled()) textColor.setAlphaF(0.4f);
        // Set after the outlines and separators, which leave the pen in the hairline colour.
        p.setPen(textColor);
        QFont f = font();
        if (i == current_) f.setWeight(QFont::Medium);
        p.setFont(f);
        p.drawText(seg, Qt::AlignCenter, titles_[std::size_t(i)]);
    }
    if (hasFocus()) {
        QColor focus = theme::color(palette::accent);
        focus.setAlphaF(0.5f);
        p.setPen(QPen(focus, 1.5));
        // The brush still holds an earlier fill, which would cover the titles when the ring is
        // drawn.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 6, 6);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (count() == 0 || event->button() != Qt::LeftButton) return;
    // At width 300 with three segments, x = 250 gives 2.5 and so index 2; the clamp keeps x = 300
    // from giving 3.
    const int index = std::clamp(int(event->position().x() / (double(width()) / count())), 0, count() - 1);
    choose(index);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left)
        choose(current_ - 1);
    else if (event->key() == Qt::Key_Right)
        choose(current_ + 1);
    else
        QWidget::keyPressEvent(event);
}

}  // namespace brenlix::app
