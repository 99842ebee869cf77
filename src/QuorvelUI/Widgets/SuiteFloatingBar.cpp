/*
 * Draws the floating bar, a header above either compact lines or a scrolling row view, and the
 * settings block with the tray icon checkbox. Both widgets subscribe to the participant's
 * changed() and read their state back from it, while user clicks write settings to it. In the bar,
 * refresh() compares the new rows and expanded flag with those last shown, then applyExpanded()
 * picks the body and applyCompact() patches the lines. onContentChanged fires only when the body
 * switched or lines came or went, so a new value alone does not trigger it.
 */
#include "QuorvelUI/Widgets/SuiteFloatingBar.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <utility>

#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/SuiteFormat.h"
#include "QuorvelUI/SuiteParticipant.h"
#include "QuorvelUI/Theme.h"
#include "QuorvelUI/Widgets/KitStyle.h"
#include "QuorvelUI/Widgets/LevelGlyph.h"
#include "QuorvelUI/Widgets/SuiteRowsView.h"

namespace quorvel::ui {

namespace {

// Draws a chevron pointing up or down.
class ChevronButton final : public QPushButton {
public:
    explicit ChevronButton(QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    bool up = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = rect().center();
        // Widget y grows downwards. With d = 1 the ends lie 2.5 above the centre and the tip 2.5
        // below, so the chevron points down; d = -1 mirrors it.
        const double d = up ? -1 : 1;
        painter.drawPolyline(QPolygonF{QPointF(c.x() - 5, c.y() - 2.5 * d), QPointF(c.x(), c.y() + 2.5 * d),
                                       QPointF(c.x() + 5, c.y() - 2.5 * d)});
    }
};

}  // namespace

SuiteFloatingBar::SuiteFloatingBar(SuiteParticipant& suite, std::function<void(bool)> onHover, QWidget* parent)
        : QWidget(parent), suite_(suite), onHover_(std::move(onHover)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Window, toQColor(Theme::ink));
    p.setColor(QPalette::Base, toQColor(Theme::ink));
    p.setColor(QPalette::Button, QColor(255, 255, 255, 30));
    setPalette(p);
    setFont(KitStyle::font(KitStyle::caption));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(new SuiteMarkWidget(14, Qt::white, this));
    header->addWidget(
        KitStyle::label(QStringLiteral("Quorvel"), KitStyle::font(KitStyle::caption, QFont::DemiBold), this));
    header->addStretch(1);
    auto* chevron = new ChevronButton(this);
    chevron_ = chevron;
    // A click changes only the setting, on a copy of the current settings so the other fields are
    // kept. The body itself switches when refresh() next reads the flag.
    connect(chevron_, &QPushButton::clicked, this, [this] {
        suite::SuiteSettings s = suite_.settings();
        s.floatingExpanded = !s.floatingExpanded;
        suite_.setSettings(s);
    });
    header->addWidget(chevron_);
    column->addLayout(header);
    body_ = new QVBoxLayout();
    body_->setSpacing(6);
    compact_ = new QWidget(this);
    compactLayout_ = new QVBoxLayout(compact_);
    compactLayout_->setContentsMargins(0, 0, 0, 0);
    compactLayout_->setSpacing(6);
    body_->addWidget(compact_);
    column->addLayout(body_);
    column->addStretch(1);
    // Builds the lines and picks the body before the first change is reported.
    refresh();
    subscription_ = suite_.changed().subscribe([this] { refresh(); });
}

void SuiteFloatingBar::refresh() {
    std::vector<SuiteRowContent> content = SuiteRowContent::of(suite_.rows().get(), NumberLocale::current());
    const bool expanded = suite_.settings().floatingExpanded;
    // built_ makes the first call go through even when there are no rows and the flag equals its
    // initial value.
    if (built_ && expanded == builtExpanded_ && content == shown_) return;
    const bool first = !built_;
    built_ = true;
    bool reshaped = applyExpanded(expanded, first);
    // Runs even when applyExpanded() already returned true, as |= does not short-circuit. The
    // compact lines are therefore kept current while hidden and are right as soon as the bar
    // collapses.
    reshaped |= applyCompact(content);
    shown_ = std::move(content);
    if (!reshaped) return;
    updateGeometry();
    // Tested because the callback is assigned after construction, so the refresh in the
    // constructor has nobody to tell.
    if (onContentChanged) onContentChanged();
}

QWidget* SuiteFloatingBar::compactLine(suite::SuiteApp app) const {
    for (const CompactLine& line : lines_)
        if (line.app == app) return line.widget;
    return nullptr;
}

// Shows the body for `expanded`; true when it changed. The expanded body is
// kept while collapsed, so expanding again finds it where it was left.
bool SuiteFloatingBar::applyExpanded(bool expanded, bool first) {
    // On the first call builtExpanded_ describes no body yet, so an equal value must not end the
    // work early.
    if (!first && expanded == builtExpanded_) return false;
    builtExpanded_ = expanded;
    // The cast relies on the constructor storing a ChevronButton in chevron_.
    auto* chevron = static_cast<ChevronButton*>(chevron_);
    chevron->up = expanded;
    chevron->setAccessibleName(expanded ? QStringLiteral("Collapse floating bar")
                                        : QStringLiteral("Expand floating bar"));
    chevron->update();
    // The scroll area and its rows are made on the first expansion only; later switches just show
    // or hide them.
    if (expanded && !scroll_) {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setAutoFillBackground(false);
        expandedRows_ = new SuiteRowsView(suite_, true, true);
        expandedRows_->setAutoFillBackground(false);
        scroll_->setWidget(expandedRows_);
        body_->addWidget(scroll_, 1);
    }
    if (scroll_) scroll_->setVisible(expanded);
    compact_->setVisible(!expanded);
    return true;
}

// The line's structure is fixed by content.running. A stopped line keeps null glyph and values
// pointers, so callers must check running before using them. The value label starts empty and is
// filled by applyCompact().
SuiteFloatingBar::CompactLine SuiteFloatingBar::makeCompactLine(const SuiteRowContent& content) {
    CompactLine line{content.app, content.running, new QWidget(compact_), nullptr, nullptr};
    auto* h = new QHBoxLayout(line.widget);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QString name = QString::fromStdString(suite::shortName(content.app));
    h->addWidget(KitStyle::label(name, KitStyle::font(KitStyle::caption, QFont::Medium), line.widget));
    if (content.running) {
        line.glyph = new LevelGlyph(content.level, 11, line.widget);
        h->addWidget(line.glyph);
        h->addStretch(1);
        h->addSpacing(6);
        auto* values = new KitStyle::ElidedLabel(QString(), KitStyle::figures(KitStyle::caption), line.widget);
        values->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line.values = values;
        h->addWidget(values);
    } else {
        h->addStretch(1);
        QLabel* stopped =
            KitStyle::label(QStringLiteral("not running"), KitStyle::font(KitStyle::caption), line.widget);
        KitStyle::setColour(stopped, KitStyle::secondaryText(true));
        h->addWidget(stopped);
        line.widget->setAccessibleName(name + QStringLiteral(", not running"));
    }
    return line;
}

// Brings the collapsed lines in line with `content`, each member keeping its
// line; true when lines came or went.
bool SuiteFloatingBar::applyCompact(const std::vector<SuiteRowContent>& content) {
    std::vector<CompactLine> next;
    next.reserve(content.size());
    bool reshaped = false;
    for (const SuiteRowContent& item : content) {
        std::optional<CompactLine> line;
        // A reused line is moved out of lines_, leaving a null widget in its slot. Whatever still
        // has a widget after this loop belongs to no current row and is removed below. A member
        // that started or stopped is not reused, since its line has different parts; it gets a new
        // one and the old one goes.
        for (CompactLine& kept : lines_)
            if (kept.widget && kept.app == item.app) {
                if (kept.running == item.running)
                    line = std::exchange(kept, CompactLine{kept.app, kept.running, nullptr, nullptr, nullptr});
                break;
            }
        if (!line) {
            line = makeCompactLine(item);
            reshaped = true;
        }
        if (line->running) {
            line->glyph->setLevel(item.level);
            std::string values;
            bool rightToLeft = false;
            // At most two values fit the compact line: "42%", "3 GB" and "7" show as "42%  3 GB".
            for (std::size_t i = 0; i < item.lines.size() && i < 2; ++i) {
                if (i) values += "  ";
                values += item.lines[i].value;
                rightToLeft |= QString::fromStdString(item.lines[i].value).isRightToLeft();
            }
            QString shown = QString::fromStdString(values);
            if (rightToLeft) {
                // A unit written right to left would otherwise pull the other
                // value into its run: each value keeps its own direction.
                shown.clear();
                for (std::size_t i = 0; i < item.lines.size() && i < 2; ++i) {
                    if (i) shown += QStringLiteral("  ");
                    // U+2068 opens a directional isolate whose direction comes from its first
                    // strong character, and U+2069 closes it.
                    shown += QChar(0x2068) + QString::fromStdString(item.lines[i].value) + QChar(0x2069);
                }
            }
            static_cast<KitStyle::ElidedLabel*>(line->values)->setFullText(shown);
            // Uses the joined values without the isolate characters, which are there only for
            // drawing.
            line->widget->setAccessibleName(QString::fromStdString(suite::shortName(item.app) + " " + values));
        }
        next.push_back(*line);
    }
    for (CompactLine& gone : lines_)
        if (gone.widget) {
            compactLayout_->removeWidget(gone.widget);
            gone.widget->hide();
            // Taken out of the layout and hidden now, but destroyed only once control is back in
            // the event loop, so events in progress can still finish with the widget.
            gone.widget->deleteLater();
            reshaped = true;
        }
    // Removed lines have already left the layout and new ones have not yet entered it. Going from
    // A, B to A alone leaves the order intact and skips the rebuild; going to A, C, B finds two
    // items against three and rebuilds.
    bool inOrder = compactLayout_->count() == int(next.size());
    for (int i = 0; inOrder && i < compactLayout_->count(); ++i)
        inOrder = compactLayout_->itemAt(i)->widget() == next[std::size_t(i)].widget;
    if (!inOrder) {
        // All lines are taken out first, so adding them back in sequence gives the order of next.
        // A mere reordering gets here too but leaves reshaped false, as no line came or went.
        for (const CompactLine& line : next) compactLayout_->removeWidget(line.widget);
        for (const CompactLine& line : next) {
            compactLayout_->addWidget(line.widget);
            // A child created under a parent that is already visible stays hidden until it is
            // shown explicitly.
            line.widget->show();
        }
    }
    lines_ = std::move(next);
    return reshaped;
}

int SuiteFloatingBar::heightForWidth(int width) const {
    if (!layout()) return sizeHint().height();
    // Labels without word wrap have no height-for-width of their own.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void SuiteFloatingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only the rounded shape is filled. The corners outside it stay unpainted, which the
    // translucent background attribute set in the constructor allows for.
    path.addRoundedRect(QRectF(rect()), Theme::cardRadius, Theme::cardRadius);
    painter.fillPath(path, toQColor(Theme::ink));
}

void SuiteFloatingBar::enterEvent(QEnterEvent* event) {
    if (onHover_) onHover_(true);
    QWidget::enterEvent(event);
}

void SuiteFloatingBar::leaveEvent(QEvent* event) {
    if (onHover_) onHover_(false);
    QWidget::leaveEvent(event);
}

SuiteSettingsSection::SuiteSettingsSection(SuiteParticipant& suite, QWidget* parent) : QWidget(parent), suite_(suite) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    toggle_ = new QCheckBox(QStringLiteral("Show my own tray icon"), this);
    toggle_->setFont(KitStyle::font(KitStyle::body));
    toggle_->setAccessibleName(QStringLiteral("Show my own tray icon"));
    // Set before the connection is made, so loading the stored value does not write it straight
    // back.
    toggle_->setChecked(suite_.showOwnIconSetting());
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { suite_.setShowOwnIconSetting(on); });
    column->addWidget(toggle_);
    QLabel* note = KitStyle::label(
        QStringLiteral("When two or more Quorvel apps are running they share one tray icon with a readout of the "
                       "whole suite."),
        KitStyle::font(KitStyle::caption), this);
    note->setWordWrap(true);
    KitStyle::setColour(note, KitStyle::secondaryText(false));
    column->addWidget(note);
    subscription_ = suite_.changed().subscribe([this] {
        // setChecked() would otherwise emit toggled and send the value just read back into
        // setShowOwnIconSetting(). The blocker lasts until the end of this callback, so later user
        // clicks still get through.
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(suite_.showOwnIconSetting());
    });
}

}  // namespace quorvel::ui
