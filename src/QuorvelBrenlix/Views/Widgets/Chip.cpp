/*
 * Shows a dot and a text in a capsule, leaving both measuring and painting to the DotCapsule
 * functions. The same font, dot size and text go to both, so the hint fits what is drawn.
 */
#include "QuorvelBrenlix/Views/Widgets/Chip.h"

#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/Widgets/DotCapsule.h"

namespace brenlix::app {

Chip::Chip(int dot, int pixelSize, QFont::Weight weight, QWidget* parent)
        : QWidget(parent), dot_(dot), pixelSize_(pixelSize), weight_(weight) {
    setFont(theme::font(pixelSize_, weight_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setContent(const QString& text, const QColor& color) {
    if (text == text_ && color == color_) return;  // a sample that changes nothing here draws nothing
    text_ = text;
    color_ = color;
    // The size policy is fixed, so the layout must ask for sizeHint again when the text changes
    // length.
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    return dotCapsuleSize(font(), dot_, text_);
}

void Chip::paintEvent(QPaintEvent*) {
    paintDotCapsule(*this, color_, dot_, text_);
}

}  // namespace brenlix::app
