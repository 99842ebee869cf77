/*
 * Lays out a caption with a dot, a large value with its unit, and a detail line, and fits the
 * value to the width at hand. setContent stores the whole value in valueText_ and then calls
 * fitValue, which runs again on each resize. Fitting always starts from that stored text, so a
 * value cut in a narrow window comes back whole in a wide one.
 */
#include "QuorvelBrenlix/Views/Widgets/HeroMetric.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/Widgets/Dot.h"

namespace brenlix::app {

using theme::q;

HeroMetric::HeroMetric(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(6);
    auto* dot = new Dot(8, this);
    dot_ = dot;
    caption_ = theme::label({}, 13, QFont::Medium, theme::Tone::secondary, this);
    captionRow->addWidget(dot, 0, Qt::AlignVCenter);
    captionRow->addWidget(caption_, 1);
    column->addLayout(captionRow);
    auto* figure = new QHBoxLayout;
    figure->setSpacing(6);
    value_ = theme::label({}, 52, QFont::Light, theme::Tone::primary, this);
    value_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    unit_ = theme::label({}, 17, QFont::Normal, theme::Tone::secondary, this);
    figure->addWidget(value_, 0, Qt::AlignBaseline);
    figure->addWidget(unit_, 0, Qt::AlignBaseline);
    figure->addStretch(1);
    column->addLayout(figure);
    detail_ = theme::label(QStringLiteral(" "), 12, QFont::Normal, theme::Tone::tertiary, this);
    column->addWidget(detail_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HeroMetric::setContent(const HeroContent& content) {
    // The cast holds because the constructor stores a Dot in dot_.
    static_cast<Dot*>(dot_)->setColor(theme::color(content.color));
    caption_->setText(q(content.caption));
    valueText_ = q(content.value);
    unit_->setText(q(content.unit));
    unit_->setVisible(!content.unit.empty());
    // Without a detail the line keeps its height.
    detail_->setText(content.detail ? q(*content.detail) : QStringLiteral(" "));
    // Must come last: it reads the new value and the unit's new text and visibility.
    fitValue();
}

void HeroMetric::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitValue();
}

void HeroMetric::fitValue() {
    // Shrinks to no less than 0.6 of 52 pixels, then elides; never wraps.
    const int unitWidth = unit_->isVisible() ? unit_->sizeHint().width() + 6 : 0;
    // Before the first layout pass the hero has no width yet: fit to the text.
    const int available = width() > 20 ? std::max(10, width() - unitWidth) : 100000;
    int px = 52;
    QFont f = theme::font(px, QFont::Light);
    // Steps down by 2 from 52 and stops at 32 at the latest, the first even size above 0.6 × 52 =
    // 31.2.
    while (px > 32 && QFontMetrics(f).horizontalAdvance(valueText_) > available) {
        px -= 2;
        f = theme::font(px, QFont::Light);
    }
    value_->setFont(f);
    const QFontMetrics fm(f);
    value_->setText(fm.horizontalAdvance(valueText_) > available ? fm.elidedText(valueText_, Qt::ElideRight, available)
                                                                 : valueText_);
    // Measures the whole text, not the cut one: a value 80 wide with 200 available gets 82, and
    // one too wide at 32 pixels gets exactly the available width.
    value_->setFixedWidth(std::min(fm.horizontalAdvance(valueText_) + 2, available));
}

}  // namespace brenlix::app
