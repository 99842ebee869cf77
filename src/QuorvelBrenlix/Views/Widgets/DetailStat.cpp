/*
 * Stacks two text labels in a column and fills both from one content value.
 */
#include "QuorvelBrenlix/Views/Widgets/DetailStat.h"

#include <QVBoxLayout>

#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

using theme::q;

DetailStat::DetailStat(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The labels are children of this widget, which deletes them, and live as long as it does.
    label_ = theme::label({}, 11, QFont::Normal, theme::Tone::secondary, this);
    value_ = theme::label({}, 14, QFont::Medium, theme::Tone::primary, this);
    column->addWidget(label_);
    column->addWidget(value_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Replaces both texts together, so label and value come from the same content.
void DetailStat::setContent(const DetailStatContent& content) {
    label_->setText(q(content.label));
    value_->setText(q(content.value));
}

}  // namespace brenlix::app
