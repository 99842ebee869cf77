/*
 * Shows a content value as a dot and text in a capsule, measured and painted by the DotCapsule
 * functions. text() feeds both, so the size hint and the drawing agree.
 */
#include "QuorvelBrenlix/Views/Widgets/PressurePill.h"

#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/Widgets/DotCapsule.h"

namespace brenlix::app {

using theme::q;

PressurePill::PressurePill(QWidget* parent) : QWidget(parent) {
    setFont(theme::font(11, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PressurePill::setContent(const PressurePillContent& content) {
    // Equal content causes neither a new layout nor a repaint.
    if (content == content_) return;
    content_ = content;
    // A new text can change the width, and the fixed policy takes it from sizeHint.
    updateGeometry();
    update();
}

QString PressurePill::text() const {
    return q(content_.text);
}

QSize PressurePill::sizeHint() const {
    return dotCapsuleSize(font(), pillDot, text());
}

void PressurePill::paintEvent(QPaintEvent*) {
    paintDotCapsule(*this, theme::color(content_.color), pillDot, text());
}

}  // namespace brenlix::app
