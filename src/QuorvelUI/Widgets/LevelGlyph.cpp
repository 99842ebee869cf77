/*
 * Small fixed-size widgets that paint a level's symbol or the suite mark. LevelGlyph takes symbol,
 * colour and accessible name from Theme, and its size, visibility and name change together with
 * the level.
 */
#include "QuorvelUI/Widgets/LevelGlyph.h"

#include <QPainter>

#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/Theme.h"

namespace quorvel::ui {

LevelGlyph::LevelGlyph(suite::GlanceLevel level, int pixels, QWidget* parent)
        : QWidget(parent), level_(level), pixels_(pixels) {
    setFixedSize(sizeHint());
    // A level without a name is hidden at once; one with a name is left to appear along with its
    // parent.
    if (auto name = Theme::glyphAccessibilityLabel(level))
        setAccessibleName(QString::fromUtf8(name->data(), int(name->size())));
    else
        setVisible(false);
}

void LevelGlyph::setLevel(suite::GlanceLevel level) {
    if (level == level_) return;
    level_ = level;
    // level_ must already be new here, because sizeHint() reads it: ok to notice at 12 pixels
    // grows the box from 0 x 0 to 12 x 12.
    setFixedSize(sizeHint());
    auto name = Theme::glyphAccessibilityLabel(level);
    setAccessibleName(name ? QString::fromUtf8(name->data(), int(name->size())) : QString());
    setVisible(name.has_value());
    update();
}

QSize LevelGlyph::sizeHint() const {
    return level_ == suite::GlanceLevel::ok ? QSize(0, 0) : QSize(pixels_, pixels_);
}

void LevelGlyph::paintEvent(QPaintEvent*) {
    auto symbol = Theme::glyph(level_);
    if (!symbol) return;
    QPainter painter(this);
    SuiteMarkPainter::drawSymbol(painter, QRectF(rect()), *symbol, toQColor(Theme::color(level_)));
}

SuiteMarkWidget::SuiteMarkWidget(int pixels, QColor colour, QWidget* parent)
        : QWidget(parent), pixels_(pixels), colour_(colour) {
    setFixedSize(pixels, pixels);
}

void SuiteMarkWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SuiteMarkPainter::drawRing(painter, QRectF(rect()), colour_);
}

}  // namespace quorvel::ui
