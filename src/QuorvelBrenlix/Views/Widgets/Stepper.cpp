/*
 * Puts a text label and two small buttons in a row and passes the button clicks on as signals. It
 * holds no number and changes no text on a click, so whoever listens has to set the new text and
 * say which buttons may still be used.
 */
#include "QuorvelBrenlix/Views/Widgets/Stepper.h"

#include <QEvent>
#include <QHBoxLayout>

#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

Stepper::Stepper(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    label_ = theme::label({}, 13, QFont::Normal, theme::Tone::primary, this);
    // The stretch of 1 gives the label all spare width, which keeps the fixed-size buttons
    // together at the end of the row.
    row->addWidget(label_, 1);
    down_ = new QPushButton(QStringLiteral("\u2212"), this);
    up_ = new QPushButton(QStringLiteral("+"), this);
    for (auto* b : {down_, up_}) {
        b->setFont(theme::font(13, QFont::Medium));
        b->setFixedSize(26, 22);
        row->addWidget(b);
    }
    connect(down_, &QPushButton::clicked, this, &Stepper::steppedDown);
    connect(up_, &QPushButton::clicked, this, &Stepper::steppedUp);
}

void Stepper::setText(const QString& text) {
    label_->setText(text);
}

void Stepper::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A disabled stepper keeps showing its value, dimmed.
    if (event->type() == QEvent::EnabledChange)
        theme::setTextColor(label_, theme::tone(palette(), isEnabled() ? theme::Tone::primary : theme::Tone::tertiary));
}
QString Stepper::text() const {
    return label_->text();
}

// While the whole stepper is disabled, Qt keeps both buttons disabled; the values given here take
// effect once it is enabled again.
void Stepper::setCanStep(bool down, bool up) {
    down_->setEnabled(down);
    up_->setEnabled(up);
}

}  // namespace brenlix::app
