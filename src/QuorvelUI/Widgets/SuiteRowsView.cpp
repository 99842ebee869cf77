/*
 * Turns the participant's rows into plain comparable content and fits the row widgets to it with
 * as little change as possible. refresh() stops early when the content equals what is shown;
 * otherwise it reuses the widget of each member whose running state is the same, makes the missing
 * ones and retires the rest. The layout is touched only when its order no longer matches. Rows
 * never read the participant themselves: they get content through apply() and report a click
 * through the callback they were made with.
 */
#include "QuorvelUI/Widgets/SuiteRowsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "QuorvelUI/SuiteParticipant.h"
#include "QuorvelUI/Widgets/KitStyle.h"
#include "QuorvelUI/Widgets/LevelGlyph.h"

namespace quorvel::ui {

// Gives one entry per row, in the same order. Values are stored as formatted text, so a change too
// small to alter the text compares equal, while a change of number format shows up as new content.
std::vector<SuiteRowContent> SuiteRowContent::of(const std::vector<suite::SuiteRow>& rows,
                                                 const NumberLocale& numbers) {
    std::vector<SuiteRowContent> out;
    out.reserve(rows.size());
    for (const suite::SuiteRow& row : rows) {
        // The defaults describe a stopped member, so a row without a record needs nothing more.
        SuiteRowContent content;
        content.app = row.app();
        if (const suite::GlanceRecord* record = row.record()) {
            content.running = true;
            content.level = record->level;
            for (const suite::GlanceMetric& metric : record->metrics)
                content.lines.push_back({metric.label, metric.level, SuiteFormat::text(metric, numbers)});
        }
        out.push_back(std::move(content));
    }
    return out;
}

// One member's row. Made for a running or a stopped member; a member that
// starts or stops gets a new row, any other change is applied in place.
class SuiteMemberRow final : public QWidget {
public:
    SuiteMemberRow(const SuiteRowContent& content, bool showsOpen, bool dark, std::function<void()> open,
                   QWidget* parent)
            : QWidget(parent), app_(content.app), running_(content.running), dark_(dark) {
        const QString name = QString::fromStdString(suite::shortName(app_));
        const QFont headline = KitStyle::font(KitStyle::headline, QFont::DemiBold);
        // The two layouts share nothing but the name, which is why running_ stays fixed for the
        // life of the row and refresh() replaces the row when it changes.
        if (running_) {
            column_ = new QVBoxLayout(this);
            column_->setContentsMargins(0, 0, 0, 0);
            column_->setSpacing(4);
            auto* header = new QHBoxLayout();
            header->setSpacing(6);
            header->addWidget(KitStyle::label(name, headline, this));
            glyph_ = new LevelGlyph(content.level, 12, this);
            header->addWidget(glyph_);
            header->addStretch(1);
            header->addSpacing(8);
            if (showsOpen) {
                open_ = new QPushButton(QStringLiteral("Open"), this);
                open_->setFont(KitStyle::font(KitStyle::caption));
                // The small control size, readable on the light popover and
                // on the dark floating bar alike.
                open_->setStyleSheet(
                    dark_ ? QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,0.14);"
                                           " border: none; border-radius: 4px; padding: 2px 10px; }"
                                           "QPushButton:pressed { background: rgba(255,255,255,0.26); }")
                          : QStringLiteral("QPushButton { color: #1c1a33; background: #f4f4f7;"
                                           " border: 1px solid #c9c9d2; border-radius: 4px; padding: 1px 10px; }"
                                           "QPushButton:pressed { background: #e2e2e8; }"));
                open_->setAccessibleName(QStringLiteral("Open ") + QString::fromStdString(suite::displayName(app_)));
                // With the row as context the connection ends when the row is destroyed. Without
                // an Open button the callback is simply dropped.
                connect(open_, &QPushButton::clicked, this, std::move(open));
                header->addWidget(open_);
            }
            column_->addLayout(header);
        } else {
            auto* h = new QHBoxLayout(this);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(KitStyle::label(name, headline, this));
            h->addStretch(1);
            h->addSpacing(8);
            QLabel* stopped = KitStyle::label(QStringLiteral("not running"), KitStyle::font(KitStyle::callout), this);
            KitStyle::setColour(stopped, KitStyle::secondaryText(dark_));
            h->addWidget(stopped);
            setAccessibleName(name + QStringLiteral(", not running"));
        }
        // Comes last because it needs glyph_ and column_ of a running row.
        apply(content);
    }

    suite::SuiteApp app() const { return app_; }
    bool running() const { return running_; }
    QPushButton* openButton() const { return open_; }

    // Matches lines by position, not by metric. Going from three metrics to two deletes the last
    // widget and rewrites the first two, even if it was the first metric that went.
    void apply(const SuiteRowContent& content) {
        // A stopped row has no glyph_ or column_ to work on, and its text does not change.
        if (!running_) return;
        glyph_->setLevel(content.level);
        while (lines_.size() > content.lines.size()) {
            // Deleting the widget also takes it out of the layout and destroys its labels and
            // glyph.
            delete lines_.back().widget;
            lines_.pop_back();
        }
        while (lines_.size() < content.lines.size()) lines_.push_back(makeLine());
        for (std::size_t i = 0; i < content.lines.size(); ++i) {
            const SuiteRowContent::Line& line = content.lines[i];
            Line& shown = lines_[i];
            shown.label->setFullText(QString::fromStdString(line.label));
            shown.glyph->setLevel(line.level);
            shown.value->setFullText(QString::fromStdString(line.value));
            shown.widget->setAccessibleName(QString::fromStdString(line.label + " " + line.value));
        }
    }

private:
    struct Line {
        QWidget* widget;
        KitStyle::ElidedLabel* label;
        LevelGlyph* glyph;
        KitStyle::ElidedLabel* value;
    };

    // Gives a line with no text yet; apply() fills it right after.
    Line makeLine() {
        Line line{};
        line.widget = new QWidget(this);
        auto* h = new QHBoxLayout(line.widget);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        line.label = new KitStyle::ElidedLabel(QString(), KitStyle::font(KitStyle::callout), line.widget);
        KitStyle::setColour(line.label, KitStyle::secondaryText(dark_));
        // The stretch gives spare width to the label and keeps the value at the right edge.
        h->addWidget(line.label, 1);
        h->addSpacing(8);
        line.glyph = new LevelGlyph(suite::GlanceLevel::ok, 11, line.widget);
        h->addWidget(line.glyph);
        line.value = new KitStyle::ElidedLabel(QString(), KitStyle::figures(KitStyle::callout), line.widget);
        line.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(line.value);
        column_->addWidget(line.widget);
        // A child made under an already visible parent starts hidden, as happens when a later
        // apply() adds a line.
        line.widget->show();
        return line;
    }

    suite::SuiteApp app_;
    bool running_;
    bool dark_;
    // These stay null in a stopped row; open_ is also null in a running row made without an Open
    // button.
    QVBoxLayout* column_ = nullptr;
    LevelGlyph* glyph_ = nullptr;
    QPushButton* open_ = nullptr;
    std::vector<Line> lines_;
};

SuiteRowsView::SuiteRowsView(SuiteParticipant& suite, bool showsOpen, bool dark, QWidget* parent)
        : QWidget(parent), suite_(suite), showsOpen_(showsOpen), dark_(dark), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    refresh();
    subscription_ = suite_.changed().subscribe([this] { refresh(); });
}

// The pointer is good only until a refresh() retires the row, so look it up again after a change.
// A member that starts or stops gets a different widget.
QWidget* SuiteRowsView::rowFor(suite::SuiteApp app) const {
    for (SuiteMemberRow* row : rows_)
        if (row->app() == app) return row;
    return nullptr;
}

// Null when the member is not listed, is stopped, or the view was made without Open buttons.
QPushButton* SuiteRowsView::openButton(suite::SuiteApp app) const {
    for (SuiteMemberRow* row : rows_)
        if (row->app() == app) return row->openButton();
    return nullptr;
}

void SuiteRowsView::refresh() {
    std::vector<SuiteRowContent> content = SuiteRowContent::of(suite_.rows().get(), NumberLocale::current());
    // Without built_, an empty first content would equal the empty shown_ and count as already
    // built.
    if (built_ && content == shown_) return;
    built_ = true;

    std::vector<SuiteMemberRow*> next;
    next.reserve(content.size());
    for (const SuiteRowContent& item : content) {
        SuiteMemberRow* row = nullptr;
        // Taken by reference so that a reused row can be blanked in rows_; whatever is not null
        // after the loop is no longer wanted.
        for (SuiteMemberRow*& kept : rows_)
            if (kept && kept->app() == item.app) {
                // If the member was running and now is not, the old row stays in rows_ to be
                // retired below and a new one is made.
                if (kept->running() == item.running) row = std::exchange(kept, nullptr);
                break;
            }
        if (row) {
            row->apply(item);
        } else {
            // Copied for the callback, which outlives item and the local content.
            const suite::SuiteApp app = item.app;
            row = new SuiteMemberRow(
                item, showsOpen_, dark_, [this, app] { suite_.requestOpen(app); }, this);
        }
        next.push_back(row);
    }
    // A row that went (or changed between running and stopped) may be in the
    // middle of delivering a click: it is let go after this turn.
    for (SuiteMemberRow* gone : rows_)
        if (gone) {
            // Leaves the layout now, so the order check below counts only rows that stay, and is
            // hidden because the deletion comes later.
            layout_->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
    // With A, B, C shown and B gone, the layout already holds A, C and nothing moves. A new member
    // D makes the counts differ, so the rows are put in again.
    bool inOrder = layout_->count() == int(next.size());
    for (int i = 0; inOrder && i < layout_->count(); ++i)
        inOrder = layout_->itemAt(i)->widget() == next[std::size_t(i)];
    if (!inOrder) {
        // Takes out the kept rows first so that none is in the layout twice; for a new row this
        // does nothing.
        for (SuiteMemberRow* row : next) layout_->removeWidget(row);
        for (SuiteMemberRow* row : next) {
            layout_->addWidget(row);
            row->show();
        }
    }
    rows_ = std::move(next);
    shown_ = std::move(content);
    updateGeometry();
}

}  // namespace quorvel::ui
