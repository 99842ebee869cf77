/*
 * Draws the app's small widgets (labels, cards, capsules, pickers, buttons, bars, figures) and
 * arranges those built from several parts. In most of them a setter stores new content, asks the
 * layout for a new size where the content affects it, and schedules a repaint; paintEvent later
 * reads the stored state. Measuring and painting share one routine or one set of constants where
 * text must fit, so the two have to change together. Colours come from the theme and the widget's
 * palette. The picker and the stepper report user input through signals and leave its meaning to
 * the owner.
 */
#include "QuorvelBrenlix/Views/Widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

using theme::q;

// Labels for text of any length -------------------------------------------------

QString plainTooltip(const QString& text) {
    // An empty text gives an empty tooltip, which Qt does not show; wrapping it in the paragraph
    // would give a non-empty string.
    if (text.isEmpty()) return {};
    // Escaping turns "a<b" into "a&lt;b", so Qt shows the characters and does not parse them as
    // tags. The pre-wrap style keeps line breaks and runs of spaces while still letting long lines
    // wrap.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Use this and not setText() to change the text: setText() is not virtual and knows nothing of the
// tooltip, which would then stay stale until the next resize.
void ElidedLabel::setFullText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    updateGeometry();
    updateTip();
}

QString ElidedLabel::shownText() const {
    // Computed afresh from the current width on each call; text() keeps the whole string, so
    // widening the label brings the hidden part back.
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // A pixel of room below: the underscore of small monospaced text sits on
    // the last row of the font's height.
    return {fm.horizontalAdvance(text()) + 1, fm.height() + 2};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for a few characters and the ellipsis, never more than the text needs.
    const QFontMetrics fm = fontMetrics();
    return {std::min(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("xxxx\u2026"))), sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Whether the text is cut depends on the width, so the tooltip is decided again after each
    // resize.
    updateTip();
}

void ElidedLabel::setTooltipWhenCut(bool on) {
    tooltipWhenCut_ = on;
    updateTip();
}

void ElidedLabel::updateTip() {
    // While this is on, the label owns its tooltip: the whole text when cut, none when it fits. A
    // tooltip set from outside is overwritten at the next resize or text change.
    if (tooltipWhenCut_) setToolTip(isCut() ? plainTooltip(text()) : QString());
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);  // also marks the size policy as height-for-width
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The new policy replaces the one that setWordWrap() adjusted, so the flag has to be set
    // again. Without it layouts would not ask heightForWidth() and wrapped lines could be clipped.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks the text into lines and sums their height, drawing too if a painter is given. Size hints
// pass null and paintEvent passes its painter, so both get the same line breaks. The width
// excludes the margins, and the returned height does too.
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
            // The width must be set before the line is asked for its start and length, because
            // setting it decides how much text the line takes. The floor of 1 covers labels
            // narrower than their own margins.
            line.setLineWidth(std::max(1, width));
            // Marks stacked above or below a letter get room of their own, so
            // they never run into the next line or past the label.
            const QRect ink = fm.tightBoundingRect(paragraph.mid(line.textStart(), line.textLength()));
            // Ink coordinates are relative to the baseline, with negative values above it. With an
            // ascent of 12 and an ink top of -15, the line gets 3 extra pixels above; ordinary
            // letters stay within the ascent and add none.
            const int above = std::max(0, -ink.top() - fm.ascent());
            const int below = std::max(0, ink.bottom() - fm.descent());
            line.setPosition(QPointF(0, height + above));
            // The running height carries over from one paragraph to the next, so every layout can
            // be drawn from the same origin. A line of height 15 with 3 extra above and 2 below
            // moves the next one down by 20.
            height += std::max(fm.height(), int(std::ceil(line.height()))) + above + below;
        }
        layout.endLayout();
        // Drawing waits until endLayout(), when all lines of the paragraph have their positions.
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
    // The widest paragraph sets the width up to the cap. With an average character of 7 pixels the
    // cap is 560, so a 900-pixel paragraph asks for 560 plus margins, and the height is measured
    // at that same width.
    const int width = std::min(natural, fm.averageCharWidth() * 80);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), layOut(width, nullptr) + m.top() + m.bottom()};
}

QSize WrappingLabel::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // Only one line of height is claimed here, as the real height depends on the width and comes
    // from heightForWidth(). The width can shrink to about six characters, or less if the text
    // itself is shorter.
    return {std::min(sizeHint().width(), fm.averageCharWidth() * 6), text().isEmpty() ? 0 : fm.height()};
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // The layout passes the full width of the label, so the margins come off before wrapping and
    // go back on for the height.
    return layOut(width - m.left() - m.right(), nullptr) + m.top() + m.bottom();
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    layOut(contentsRect().width(), &p);
}

// Card ----------------------------------------------------------------------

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
    // The content layout is added after any header made above. A header made later still ends up
    // on top, because ensureHeader() inserts it at index 0.
    outer_->addLayout(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Makes the title line on first need and does nothing afterwards, so the constructor and
// setTrailing() can both call it. A card with only a trailing view still gets a title label, with
// empty text.
void Card::ensureHeader() {
    if (header_) return;
    header_ = new QHBoxLayout;
    header_->setSpacing(8);
    title_ = theme::label({}, 13, QFont::DemiBold, theme::Tone::secondary, this);
    header_->addWidget(title_, 0, Qt::AlignVCenter);
    // The stretch takes the free width, which pushes whatever setTrailing() appends to the right
    // edge. The fixed spacing after it keeps a gap even when the title fills the line.
    header_->addStretch(1);
    header_->addSpacing(8);
    outer_->insertLayout(0, header_);
}

// Each call appends: an earlier trailing view stays, and the new one goes to its right.
void Card::setTrailing(QWidget* trailing) {
    ensureHeader();
    header_->addWidget(trailing, 0, Qt::AlignVCenter);
}

void Card::setTitle(const QString& title) {
    // The title label exists only once the header does. On a card made with neither title nor
    // trailing view this call changes nothing and the text is not kept.
    if (title_) title_->setText(title);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path. Moving the rectangle in by half a pixel puts the
    // line on whole pixels and keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme::hairline(palette()), 1));
    p.setBrush(theme::card(palette()));
    p.drawRoundedRect(r, 14, 14);
}

// Pressure pill and chips ----------------------------------------------------

namespace {

// The pill and the chips are one capsule: a tinted rounded background, a dot
// in the full colour, then the text.
constexpr int capsuleInset = 10;
constexpr int capsuleGap = 6;
constexpr int pillDot = 7;

// The width mirrors the layout in paintDotCapsule(): inset, dot, gap, text, inset. With a dot of 7
// and a text of 60 pixels it is 10 + 7 + 6 + 60 + 10 = 93. The height follows the taller of text
// and dot, plus 8.
QSize dotCapsuleSize(const QFont& font, int dot, const QString& text) {
    QFontMetrics fm(font);
    return {capsuleInset + dot + capsuleGap + fm.horizontalAdvance(text) + capsuleInset, std::max(fm.height(), dot) + 8};
}

void paintDotCapsule(QWidget& widget, const QColor& color, int dot, const QString& text) {
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    const int height = widget.height();
    QColor tint = color;
    tint.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    // A corner radius of half the height turns the rectangle into a capsule at any size.
    p.drawRoundedRect(widget.rect(), height / 2.0, height / 2.0);
    p.setBrush(color);
    p.drawEllipse(QRectF(capsuleInset, (height - dot) / 2.0, dot, dot));
    p.setPen(widget.palette().color(QPalette::WindowText));
    p.setFont(widget.font());
    const int textX = capsuleInset + dot + capsuleGap;
    // The text rectangle runs to the widget's right edge, so the right inset appears only because
    // dotCapsuleSize() reserved it.
    p.drawText(QRect(textX, 0, widget.width() - textX, height), Qt::AlignVCenter | Qt::AlignLeft, text);
}

}  // namespace

PressurePill::PressurePill(QWidget* parent) : QWidget(parent) {
    setFont(theme::font(11, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PressurePill::setContent(const PressurePillContent& content) {
    if (content == content_) return;
    content_ = content;
    // The size policy is fixed, so the widget is exactly as large as its hint. Without this call
    // the layout would keep the old width and a longer text would be clipped.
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

Chip::Chip(int dot, int pixelSize, QFont::Weight weight, QWidget* parent)
        : QWidget(parent), dot_(dot), pixelSize_(pixelSize), weight_(weight) {
    setFont(theme::font(pixelSize_, weight_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setContent(const QString& text, const QColor& color) {
    if (text == text_ && color == color_) return;  // a sample that changes nothing here draws nothing
    text_ = text;
    color_ = color;
    // As the chip is sized by its hint, a new text needs a new layout pass as well as a repaint.
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    return dotCapsuleSize(font(), dot_, text_);
}

void Chip::paintEvent(QPaintEvent*) {
    paintDotCapsule(*this, color_, dot_, text_);
}

// Segmented control ----------------------------------------------------------

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    setFont(theme::font(12));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::setSegments(const std::vector<std::string>& titles) {
    titles_.clear();
    for (const auto& t : titles) titles_.push_back(q(t));
    // Keeps the selection valid when the list shrinks: with index 4 selected and three new titles
    // it becomes 2. An empty list gives 0. The selection can move here without the chosen signal.
    current_ = std::clamp(current_, 0, std::max(0, count() - 1));
    updateGeometry();
    update();
}

void SegmentedControl::setCurrentIndex(int index) {
    // An index out of range is ignored, not clamped, so the present selection stays.
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    update();
}

QString SegmentedControl::segmentTitle(int index) const {
    return index >= 0 && index < count() ? titles_[std::size_t(index)] : QString();
}

// Mouse and keyboard input both end here, so the range check and the signal rule live in one
// place. Choosing the current segment again emits nothing.
void SegmentedControl::choose(int index) {
    if (!isEnabled() || index < 0 || index >= count()) return;
    const bool changed = index != current_;
    // The index is stored before the signal goes out, so a connected slot that reads
    // currentIndex() sees the new value.
    current_ = index;
    update();
    if (changed) emit chosen(index);
}

QSize SegmentedControl::sizeHint() const {
    QFontMetrics fm(font());
    int widest = 0;
    for (const auto& t : titles_) widest = std::max(widest, fm.horizontalAdvance(t));
    // All segments are as wide as the widest title needs: titles of 30, 50 and 40 pixels give 3 *
    // (50 + 24) = 222. Titles are measured in the normal weight although the selected one is
    // painted medium, so the 24 spare pixels also have to cover that difference.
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
    // An empty control shows only its track; leaving here keeps the division below from dividing
    // by zero.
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
        p.setPen(textColor);
        QFont f = font();
        if (i == current_) f.setWeight(QFont::Medium);
        p.setFont(f);
        p.drawText(seg, Qt::AlignCenter, titles_[std::size_t(i)]);
    }
    // The focus ring comes last so that the segments cannot paint over it.
    if (hasFocus()) {
        QColor focus = theme::color(palette::accent);
        focus.setAlphaF(0.5f);
        p.setPen(QPen(focus, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 6, 6);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (count() == 0 || event->button() != Qt::LeftButton) return;
    // The division maps the position to a segment: at 300 pixels and three segments, x = 150 gives
    // 1. The clamp catches positions on or past an edge, where x = 300 would give 3.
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

// Spinner ------------------------------------------------------------------

namespace {
void drawSpinner(QPainter& p, const QRectF& box, int angle, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The two-pixel pen reaches one pixel beyond the circle on each side; taking 3 off the side
    // keeps the stroke and its smoothed edge inside the box.
    const qreal side = std::min(box.width(), box.height()) - 3;
    QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QColor faint = color;
    faint.setAlphaF(0.2f);
    p.setPen(QPen(faint, 2));
    p.drawEllipse(r);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign therefore
    // makes a growing angle turn clockwise, and the arc spans 100 degrees.
    p.drawArc(r, -angle * 16, 100 * 16);
    p.restore();
}
}  // namespace

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 milliseconds make one turn in 0.6 seconds. The modulo
        // keeps the angle below 360 however long it runs.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawSpinner(p, rect(), angle_, theme::tone(palette(), theme::Tone::secondary));
}

void Spinner::showEvent(QShowEvent*) {
    timer_.start();
}
void Spinner::hideEvent(QHideEvent*) {
    // A hidden spinner causes no timer wake-ups. The angle is kept, so it goes on from the same
    // position when shown again.
    timer_.stop();
}

// Action button ---------------------------------------------------------------

ActionButton::ActionButton(const QString& text, Style style, Size size, QWidget* parent)
        : QPushButton(text, parent), style_(style), size_(size) {
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
    applyStyle();
}

// Derives font, minimum height, padding and style sheet from the style and size given at
// construction. The palette colours are written into the sheet as text at that moment.
void ActionButton::applyStyle() {
    const int px = size_ == Size::small ? 11 : (size_ == Size::large ? 13 : 12);
    setFont(theme::font(px, style_ == Style::prominent ? QFont::Medium : QFont::Normal));
    const int height = size_ == Size::small ? 22 : (size_ == Size::large ? 32 : 26);
    const int padding = size_ == Size::small ? 8 : (size_ == Size::large ? 16 : 12);
    setMinimumHeight(style_ == Style::borderless ? 0 : height);
    setCursor(Qt::PointingHandCursor);
    const QString accent = theme::color(palette::accent).name();
    QString css;
    if (style_ == Style::prominent) {
        // Each arg() call fills the lowest-numbered placeholders left, so the order of the calls
        // must follow the numbers: accent is %1, padding %2, and the last call fills %3 to %5
        // together. The disabled colour is written as HexArgb because the plain name() would drop
        // its alpha.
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
    // The icon is drawn at the size it was made for, so it is not scaled.
    setIconSize(QSize(px, px));
}

// Starts or stops the animation and changes only the look. The enabled state is left as it is, so
// a busy button can still be clicked unless the caller disables it.
void ActionButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy_)
        timer_.start();
    else
        timer_.stop();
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
    // Only this copy of the style option loses its label and icon. The button keeps its own text,
    // so its size hint does not change while busy.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
    const QColor color =
        style_ == Style::prominent ? QColor(Qt::white) : theme::tone(palette(), theme::Tone::secondary);
    const int side = 14;
    drawSpinner(p, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), angle_, color);
}

// Stepper --------------------------------------------------------------------

Stepper::Stepper(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    label_ = theme::label({}, 13, QFont::Normal, theme::Tone::primary, this);
    row->addWidget(label_, 1);
    down_ = new QPushButton(QStringLiteral("\u2212"), this);
    up_ = new QPushButton(QStringLiteral("+"), this);
    for (auto* b : {down_, up_}) {
        b->setFont(theme::font(13, QFont::Medium));
        b->setFixedSize(26, 22);
        row->addWidget(b);
    }
    // The stepper holds no number. A click only sends a signal, and the shown value changes when
    // the owner calls setText().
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

void Stepper::setCanStep(bool down, bool up) {
    down_->setEnabled(down);
    up_->setEnabled(up);
}

// Divider, bar, dot ----------------------------------------------------------

Divider::Divider(QWidget* parent) : QFrame(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = palette().color(QPalette::WindowText);
    // Taking the text colour at low opacity keeps the rule visible on both light and dark
    // backgrounds.
    c.setAlphaF(0.14f);
    p.fillRect(rect(), c);
}

CapsuleBar::CapsuleBar(int height, bool showsTrack, QWidget* parent)
        : QWidget(parent), showsTrack_(showsTrack), fill_(theme::color(palette::accent)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(20);
}

void CapsuleBar::setFraction(double fraction) {
    // NaN and both infinities count as 0, so the result of a division by zero shows an empty bar,
    // not a full one. This must come before the comparison below, since NaN never equals itself
    // and would repaint each time.
    if (!std::isfinite(fraction) || fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

void CapsuleBar::setFill(const QColor& color, bool gradient) {
    fill_ = color;
    gradient_ = gradient;
    update();
}

int CapsuleBar::filledWidth() const {
    // At a width of 200, a fraction of 0.25 gives 50 pixels, while 0.01 would give 2 and is raised
    // to 3. A fraction of 0 also shows 3 pixels.
    return std::max(3, int(std::lround(fraction_ * width())));
}

void CapsuleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    if (showsTrack_) {
        QColor track = palette().color(QPalette::WindowText);
        track.setAlphaF(0.06f);
        p.setBrush(track);
        p.drawRoundedRect(rect(), radius, radius);
    }
    QRectF filled(0, 0, filledWidth(), height());
    if (gradient_) {
        // The gradient spans the filled part and not the whole bar, so both end colours appear at
        // any fraction.
        QLinearGradient g(filled.topLeft(), filled.topRight());
        g.setColorAt(0, fill_.lighter(125));
        g.setColorAt(1, fill_);
        p.setBrush(g);
    } else {
        p.setBrush(fill_);
    }
    p.drawRoundedRect(filled, radius, radius);
}

Dot::Dot(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
}

void Dot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
}

// Hero metric and detail stat ---------------------------------------------------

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
    // Baseline alignment puts the small unit on the same line of writing as the large figure.
    figure->addWidget(value_, 0, Qt::AlignBaseline);
    figure->addWidget(unit_, 0, Qt::AlignBaseline);
    figure->addStretch(1);
    column->addLayout(figure);
    detail_ = theme::label(QStringLiteral(" "), 12, QFont::Normal, theme::Tone::tertiary, this);
    column->addWidget(detail_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HeroMetric::setContent(const HeroContent& content) {
    // The member is declared as a plain QWidget, but the constructor always stores a Dot in it,
    // which makes this cast valid.
    static_cast<Dot*>(dot_)->setColor(theme::color(content.color));
    caption_->setText(q(content.caption));
    // The whole value is kept apart from the label, which may show it shortened. value() returns
    // it, and fitValue() starts from it again when the width grows.
    valueText_ = q(content.value);
    unit_->setText(q(content.unit));
    unit_->setVisible(!content.unit.empty());
    // Without a detail the line keeps its height.
    detail_->setText(content.detail ? q(*content.detail) : QStringLiteral(" "));
    // Must come after the unit is set, because the unit's width and visibility decide how much
    // room the value has.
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
    // Goes down in steps of 2 until the text fits or 32 is reached. A value 260 pixels wide at
    // size 52, with 200 available, settles at about 40.
    while (px > 32 && QFontMetrics(f).horizontalAdvance(valueText_) > available) {
        px -= 2;
        f = theme::font(px, QFont::Light);
    }
    value_->setFont(f);
    const QFontMetrics fm(f);
    value_->setText(fm.horizontalAdvance(valueText_) > available ? fm.elidedText(valueText_, Qt::ElideRight, available)
                                                                 : valueText_);
    // The width is fixed to the text so the unit follows directly after it, with 2 pixels spare,
    // and never exceeds the room available.
    value_->setFixedWidth(std::min(fm.horizontalAdvance(valueText_) + 2, available));
}

DetailStat::DetailStat(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    label_ = theme::label({}, 11, QFont::Normal, theme::Tone::secondary, this);
    value_ = theme::label({}, 14, QFont::Medium, theme::Tone::primary, this);
    column->addWidget(label_);
    column->addWidget(value_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DetailStat::setContent(const DetailStatContent& content) {
    label_->setText(q(content.label));
    value_->setText(q(content.value));
}

// Empties the layout but leaves the layout itself in place. Widgets are deleted at once and not
// through deleteLater(), so this must not run from a handler of one of those widgets.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A layout item does not own its widget, so deleting the item alone would leave the widget
        // alive in its parent.
        if (QWidget* w = item->widget()) delete w;
        if (QLayout* l = item->layout()) {
            // A nested layout is the item itself: it is emptied here, so that its widgets go too,
            // and then deleted once below.
            clearLayout(l);
        }
        delete item;
    }
}

}  // namespace brenlix::app
