/*
 * Turns the participant's rows into widgets: a member with a record gets a header and one line per
 * metric, one without gets a single "not running" line. The participant's change signal and
 * outside callers both go through refresh(), which rebuilds the whole list only when the rows
 * differ from the copy kept in shown_. An Open button passes its app to the participant and
 * changes nothing here by itself.
 */
#include "QuorvelUI/Widgets/SuiteRowsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelUI/SuiteFormat.h"
#include "QuorvelUI/SuiteParticipant.h"
#include "QuorvelUI/Widgets/KitStyle.h"
#include "QuorvelUI/Widgets/LevelGlyph.h"

namespace quorvel::ui {

SuiteRowsView::SuiteRowsView(SuiteParticipant& suite, bool showsOpen, bool dark, QWidget* parent)
    : QWidget(parent), suite_(suite), showsOpen_(showsOpen), dark_(dark), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    // Built before subscribing, so the view already has its rows and size hint when the
    // constructor returns.
    rebuild();
    subscription_ = suite_.changed().subscribe([this] { refresh(); });
}

void SuiteRowsView::refresh() {
    // Equal rows keep their widgets, so a change elsewhere in the participant does not take away
    // an Open button while it is being pressed.
    if (built_ && shown_ == suite_.rows().get()) return;
    rebuild();
}

void SuiteRowsView::rebuild() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        // Deleting an entry takes its labels and button with it. It is put off to the event loop
        // because the click on that very button may have led to this rebuild.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The loop below reads this copy and not the participant, so what is shown and what refresh()
    // compares against are the same rows.
    shown_ = suite_.rows().get();
    built_ = true;
    const QColor secondary = KitStyle::secondaryText(dark_);
    const NumberLocale numbers = NumberLocale::current();
    for (const suite::SuiteRow& row : shown_) {
        auto* entry = new QWidget(this);
        const QString name = QString::fromStdString(suite::shortName(row.app()));
        if (const suite::GlanceRecord* record = row.record()) {
            auto* column = new QVBoxLayout(entry);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            auto* header = new QHBoxLayout();
            header->setSpacing(6);
            header->addWidget(KitStyle::label(name, KitStyle::font(KitStyle::headline, QFont::DemiBold), entry));
            // For ok the glyph has no size, so the name stands without a symbol.
            header->addWidget(new LevelGlyph(record->level, 12, entry));
            header->addStretch(1);
            // Keeps a gap before the button even when the stretch has shrunk to nothing.
            header->addSpacing(8);
            if (showsOpen_) {
                auto* open = new QPushButton(QStringLiteral("Open"), entry);
                open->setFont(KitStyle::font(KitStyle::caption));
                // The small control size, readable on the light popover and
                // on the dark floating bar alike.
                open->setStyleSheet(dark_ ? QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,0.14);"
                                                           " border: none; border-radius: 4px; padding: 2px 10px; }"
                                                           "QPushButton:pressed { background: rgba(255,255,255,0.26); }")
                                          : QStringLiteral("QPushButton { color: #1c1a33; background: #f4f4f7;"
                                                           " border: 1px solid #c9c9d2; border-radius: 4px; padding: 1px 10px; }"
                                                           "QPushButton:pressed { background: #e2e2e8; }"));
                // The visible text is the same for each row, so the accessible name adds the app
                // to tell the buttons apart.
                open->setAccessibleName(QStringLiteral("Open ") + QString::fromStdString(suite::displayName(row.app())));
                // Copied for the handler: row refers into shown_, which the next rebuild replaces,
                // while the button lives on until its deferred deletion.
                const suite::SuiteApp app = row.app();
                connect(open, &QPushButton::clicked, this, [this, app] { suite_.requestOpen(app); });
                header->addWidget(open);
            }
            column->addLayout(header);
            // A record without metrics leaves just the header.
            for (const suite::GlanceMetric& metric : record->metrics) {
                auto* line = new QWidget(entry);
                auto* h = new QHBoxLayout(line);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(6);
                QLabel* label = KitStyle::label(metric.label, KitStyle::font(KitStyle::callout), line);
                KitStyle::setColour(label, secondary);
                h->addWidget(label);
                h->addStretch(1);
                h->addSpacing(8);
                // This is the metric's own level, while the header shows the level of the record.
                h->addWidget(new LevelGlyph(metric.level, 11, line));
                const std::string value = SuiteFormat::text(metric, numbers);
                h->addWidget(KitStyle::label(value, KitStyle::figures(KitStyle::callout), line));
                // Joins label and formatted value so that the line is read as one: a label "CPU"
                // with the text "12%" becomes "CPU 12%".
                line->setAccessibleName(QString::fromStdString(metric.label + " " + value));
                column->addWidget(line);
            }
        } else {
            auto* h = new QHBoxLayout(entry);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(KitStyle::label(name, KitStyle::font(KitStyle::headline, QFont::DemiBold), entry));
            h->addStretch(1);
            h->addSpacing(8);
            QLabel* stopped = KitStyle::label(QStringLiteral("not running"), KitStyle::font(KitStyle::callout), entry);
            KitStyle::setColour(stopped, secondary);
            h->addWidget(stopped);
            entry->setAccessibleName(name + QStringLiteral(", not running"));
        }
        layout_->addWidget(entry);
    }
    // Tells the surrounding layout or scroll area that the size hint may have changed with the
    // number of lines.
    updateGeometry();
}

}  // namespace quorvel::ui
