/*
 * Builds a framed column with an optional header above a content layout that callers fill. The
 * header is made on first need by ensureHeader, from the constructor or a later setTrailing, and
 * then stays.
 */
#include "QuorvelBrenlix/Views/Widgets/Card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

Card::Card(const QString& title, QWidget* trailing, QWidget* parent) : QFrame(parent) {
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(20, 20, 20, 20);
    outer_->setSpacing(14);
    if (!title.isEmpty()) {
        ensureHeader();
        title_->setText(title);
    }
    if (trailing) setTrailing(trailing);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(14);
    outer_->addLayout(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::ensureHeader() {
    // Makes repeated calls harmless; title_ is null until the header exists.
    if (header_) return;
    header_ = new QHBoxLayout;
    header_->setSpacing(8);
    title_ = theme::label({}, 13, QFont::DemiBold, theme::Tone::secondary, this);
    header_->addWidget(title_, 0, Qt::AlignVCenter);
    header_->addStretch(1);
    header_->addSpacing(8);
    // Index 0 keeps the header above the content even when it is made after the constructor has
    // run.
    outer_->insertLayout(0, header_);
}

void Card::setTrailing(QWidget* trailing) {
    ensureHeader();
    // Appends after the stretch, so a second trailing view lands to the right of the first.
    header_->addWidget(trailing, 0, Qt::AlignVCenter);
}

void Card::setTitle(const QString& title) {
    // Without a header this does nothing; it does not create one.
    if (title_) title_->setText(title);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme::hairline(palette()), 1));
    p.setBrush(theme::card(palette()));
    p.drawRoundedRect(r, 14, 14);
}

}  // namespace brenlix::app
