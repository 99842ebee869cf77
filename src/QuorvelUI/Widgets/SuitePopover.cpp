/*
 * Builds the popup's widgets once in the constructor and from then on only brings them in line
 * with the participant's state. refresh() runs once at construction, on each change notification
 * and after the user's own edits, so a control ends up showing what is stored and not what was
 * clicked. The pickers work by position: entry 0 is "None" and entry n stands for choices_[n - 1],
 * which holds only while choices_ is the list the combos were filled from. The app links follow
 * another rhythm and are rebuilt at each show.
 */
#include "QuorvelUI/Widgets/SuitePopover.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/SuiteParticipant.h"
#include "QuorvelUI/Widgets/KitStyle.h"
#include "QuorvelUI/Widgets/SuiteRowsView.h"

namespace quorvel::ui {

namespace {

// A plain QFrame line is drawn in the palette's WindowText colour, so the faint black is set
// there.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0, 40));
    line->setPalette(p);
    return line;
}

}  // namespace

SuitePopover::SuitePopover(SuiteParticipant& suite, QWidget* parent) : QWidget(parent), suite_(suite) {
    setFixedWidth(fixedWidth);
    setFont(KitStyle::font(KitStyle::body));
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    rows_ = new SuiteRowsView(suite_, true, false, this);
    column->addWidget(rows_);
    column->addWidget(divider(this));

    auto* values = new QVBoxLayout();
    values->setSpacing(6);
    QLabel* heading = KitStyle::label(QStringLiteral("Show in tray"), KitStyle::font(KitStyle::subheadline), this);
    KitStyle::setColour(heading, KitStyle::secondaryText(false));
    values->addWidget(heading);
    for (int slot = 0; slot < 2; ++slot) {
        auto* row = new QHBoxLayout();
        row->addWidget(KitStyle::label(QStringLiteral("Value %1").arg(slot + 1), KitStyle::font(KitStyle::body), this));
        auto* combo = new QComboBox(this);
        combo->setFont(KitStyle::font(KitStyle::body));
        combo->setAccessibleName(QStringLiteral("Tray value %1").arg(slot + 1));
        // The width hint comes from 12 characters instead of the longest title, so a long metric
        // name cannot press against the fixed popup width.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        // activated is emitted for a user's choice only, so the setCurrentIndex() calls in
        // refreshPickers() never come back here as a pick.
        connect(combo, &QComboBox::activated, this, [this, slot](int index) { picked(slot, index); });
        pickers_[slot] = combo;
        row->addWidget(combo, 1);
        values->addLayout(row);
    }
    column->addLayout(values);

    floating_ = new QCheckBox(QStringLiteral("Show floating bar"), this);
    floating_->setFont(KitStyle::font(KitStyle::body));
    floating_->setAccessibleName(
        QStringLiteral("Show floating bar, shortcut ") +
        QString::fromUtf8(GlobalHotKey::displayName.data(), int(GlobalHotKey::displayName.size())));
    connect(floating_, &QCheckBox::toggled, this, [this](bool on) {
        // Starts from the current settings so that the write changes this one field and keeps the
        // rest.
        suite::SuiteSettings s = suite_.settings();
        s.floatingVisible = on;
        suite_.setSettings(s);
        refresh();  // a refused write puts the switch back
    });
    column->addWidget(floating_);
    column->addWidget(divider(this));

    apps_ = new QVBoxLayout();
    apps_->setSpacing(4);
    QLabel* appsHeading = KitStyle::label(QStringLiteral("Quorvel apps"), KitStyle::font(KitStyle::subheadline), this);
    KitStyle::setColour(appsHeading, KitStyle::secondaryText(false));
    apps_->addWidget(appsHeading);
    column->addLayout(apps_);

    refresh();
    // Subscribed last, when all the widgets that refresh() touches exist.
    subscription_ = suite_.changed().subscribe([this] { refresh(); });
}

void SuitePopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 30));
    painter.setBrush(palette().color(QPalette::Window));
    // The outline of drawRect() runs at x + width, so one is taken off: at 300 wide the right edge
    // lies at 299, inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SuitePopover::showEvent(QShowEvent* event) {
    // The only place the links are filled: until the first show installed() is empty, and an app
    // installed while the popup is open appears at the next show.
    refreshApps();
    QWidget::showEvent(event);
}

void SuitePopover::refresh() {
    // Cheap when nothing changed, as the rows view compares its content first; it also follows the
    // participant by itself.
    rows_->refresh();
    refreshPickers();
    // setChecked() emits toggled, which would write the settings and call refresh() again from
    // inside this one.
    const QSignalBlocker block(floating_);
    floating_->setChecked(suite_.settings().floatingVisible);
}

void SuitePopover::refreshPickers() {
    std::vector<MetricChoice> choices = PickerRules::choices(suite_.rows().get());
    // The first run has to fill even when there are no choices, because "None" is still missing
    // from the combos.
    const bool refill = !pickersFilled_ || choices != choices_;
    for (int slot = 0; slot < 2; ++slot) {
        QComboBox* combo = pickers_[slot];
        const QSignalBlocker block(combo);
        // The entry under the pointer or the keyboard in an open list stays
        // highlighted when it is still among the choices.
        const int row = combo->view()->currentIndex().row();
        std::optional<suite::MetricRef> highlighted;
        // Read through the old choices_, which matches the entries still in the combo: row 3 is
        // choices_[2]. Row 0, "None", leaves highlighted empty.
        if (row > 0 && std::size_t(row - 1) < choices_.size()) highlighted = choices_[std::size_t(row - 1)].ref;
        if (refill) {
            combo->clear();
            combo->addItem(QStringLiteral("None"));
            for (const MetricChoice& choice : choices) combo->addItem(QString::fromStdString(choice.title));
        }
        // A stored choice that is not among the options shows "None"; it is
        // not rewritten until the user picks.
        const auto value = PickerRules::slotValue(suite_.settings(), suite_.menuBarValues().get(), slot);
        const auto index = PickerRules::selectedIndex(value, choices);
        const int current = index ? int(*index) + 1 : 0;
        // Leaves an unchanged combo alone, so an open list is not disturbed by an unrelated
        // notification.
        if (!refill && combo->currentIndex() == current) continue;
        combo->setCurrentIndex(current);
        if (refill && row >= 0) {
            const auto at = PickerRules::selectedIndex(highlighted, choices);
            // The metric may have moved: found at index 4 of the new choices, it is row 5. "None"
            // stays row 0, and a metric that is gone gives -1, which sets no highlight.
            const int keep = highlighted ? (at ? int(*at) + 1 : -1) : 0;
            if (keep >= 0) combo->view()->setCurrentIndex(combo->model()->index(keep, 0));
        }
    }
    // Replaced only after both slots are done, since the second one also needs the old list to
    // find its highlighted metric.
    choices_ = std::move(choices);
    pickersFilled_ = true;
}

void SuitePopover::picked(int slot, int index) {
    std::optional<suite::MetricRef> value;
    // Index 0 is "None" and leaves value empty, which clears the slot; index 3 writes choices_[2].
    if (index > 0 && std::size_t(index - 1) < choices_.size()) value = choices_[std::size_t(index - 1)].ref;
    suite_.setSettings(PickerRules::slotWritten(suite_.settings(), suite_.menuBarValues().get(), slot, value));
    // Selects what is stored now, in case the write did not take effect.
    refresh();
}

void SuitePopover::refreshApps() {
    // Item 0 is the heading and stays. The layout item does not own its widget, so both are let
    // go; deleteLater() spares a link that is still delivering its click.
    while (apps_->count() > 1) {
        QLayoutItem* item = apps_->takeAt(1);
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    installed_ = suite_.desktop().apps ? suite_.desktop().apps->installed() : std::vector<AppDirectory::Entry>{};
    for (const AppDirectory::Entry& entry : installed_) {
        const QString name = QString::fromStdString(suite::displayName(entry.app));
        auto* link = new QPushButton(name, this);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(KitStyle::font(KitStyle::body));
        link->setStyleSheet(
            QStringLiteral("QPushButton { color: #5b4fd8; text-align: left; border: none; padding: 0; }"));
        link->setAccessibleName(QStringLiteral("Open ") + name);
        // Holds its own copy of the entry, because installed_ is replaced by the next
        // refreshApps().
        connect(link, &QPushButton::clicked, this, [this, entry] { suite_.openApp(entry); });
        apps_->addWidget(link);
    }
}

}  // namespace quorvel::ui
