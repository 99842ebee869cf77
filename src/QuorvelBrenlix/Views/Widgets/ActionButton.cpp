/*
 * Styles a push button through a style sheet and swaps its label for a turning spinner while it is
 * busy. The constructor fixes style and size, which set the font, height, padding and colours.
 * setBusy runs a timer that moves the shared angle and asks for repaints, and paintEvent reads
 * that angle to draw the spinner. The text and icon stay stored in the button throughout, so they
 * return when the busy state ends.
 */
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/Widgets/Spinner.h"

namespace brenlix::app {

ActionButton::ActionButton(const QString& text, Style style, Size size, QWidget* parent)
        : QPushButton(text, parent), style_(style), size_(size) {
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms make one turn in about 600 ms; the modulo takes 330
        // back to 0.
        angle_ = (angle_ + 30) % 360;
        update();
    });
    applyStyle();
}

// Reads style_ and size_, so it must run after both are set. Its colours go into the sheet as
// fixed text.
void ActionButton::applyStyle() {
    const int px = size_ == Size::small ? 11 : (size_ == Size::large ? 13 : 12);
    setFont(theme::font(px, style_ == Style::prominent ? QFont::Medium : QFont::Normal));
    const int height = size_ == Size::small ? 22 : (size_ == Size::large ? 32 : 26);
    const int padding = size_ == Size::small ? 8 : (size_ == Size::large ? 16 : 12);
    // Zero means that a borderless button has no minimum height of its own.
    setMinimumHeight(style_ == Style::borderless ? 0 : height);
    setCursor(Qt::PointingHandCursor);
    const QString accent = theme::color(palette::accent).name();
    QString css;
    if (style_ == Style::prominent) {
        // Each arg call fills the lowest-numbered markers left, so the calls must follow the order
        // of the numbers: accent %1, padding %2, then %3 to %5 together. The disabled colour needs
        // HexArgb because the plain name() drops the alpha.
        css = QStringLiteral(
                  "QPushButton { background: %1; color: white; border: none; border-radius: 7px; padding: 0 %2px; }"
                  "QPushButton:hover { background: %3; }"
                  "QPushButton:pressed { background: %4; }"
                  "QPushButton:disabled { background: %5; color: rgba(255,255,255,0.75); }")
                  .arg(accent)
                  .arg(padding)
                  .arg(theme::color(palette::accent).lighter(110).name(),
                       theme::color(palette::accent).darker(115).name(),
                       theme::color(palette::accent.withAlpha(0.55)).name(QColor::HexArgb));
    } else if (style_ == Style::standard) {
        const QPalette pal = palette();
        css =
            QStringLiteral(
                "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 0 %4px; }"
                "QPushButton:hover { background: %5; }"
                "QPushButton:disabled { color: %6; }")
                .arg(pal.color(QPalette::Button).name(), pal.color(QPalette::ButtonText).name(),
                     pal.color(QPalette::Mid).name())
                .arg(padding)
                .arg(pal.color(QPalette::Button).lighter(104).name(),
                     theme::tone(pal, theme::Tone::tertiary).name(QColor::HexArgb));
    } else {
        css = QStringLiteral(
            "QPushButton { background: transparent; border: none; padding: 2px; }"
            "QPushButton:hover { background: rgba(127,127,127,0.12); border-radius: 5px; }");
    }
    setStyleSheet(css);
}

void ActionButton::setSymbol(const std::string& name, const QColor& color) {
    const int px = size_ == Size::large ? 16 : 15;
    setIcon(symbols::icon(name, px, color));
    setIconSize(QSize(px, px));
}

void ActionButton::setBusy(bool busy) {
    // A repeated call with the same value must not restart the timer's current interval.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy_)
        timer_.start();
    else
        timer_.stop();
    // Repaints at once, so that the spinner appears before the first tick and the label returns
    // after the last.
    update();
}

void ActionButton::paintEvent(QPaintEvent* event) {
    if (!busy_) {
        QPushButton::paintEvent(event);
        return;
    }
    // The button's own frame without its label, then the spinner.
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The option is a copy, so clearing its text and icon leaves the button's own label and size
    // hint alone.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
    const QColor color =
        style_ == Style::prominent ? QColor(Qt::white) : theme::tone(palette(), theme::Tone::secondary);
    const int side = 14;
    // Centres the 14-pixel square: in a button 100 wide it starts at x = 43.
    drawSpinner(p, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), angle_, color);
}

}  // namespace brenlix::app
