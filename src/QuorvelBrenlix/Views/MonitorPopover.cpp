/*
 * Builds the popover's widgets once and afterwards rewrites them in place: apply() derives a fresh
 * PopoverContent from the monitor state, the suite state and the chosen metric and pushes it into
 * the existing labels, rows and buttons. LiveBinding connects apply() to both models, and a choice
 * in the picker reaches it through setMetric(). Button clicks go out to the actions or the monitor
 * model. The constructor must have made the widgets before apply() first runs, because apply()
 * uses them unconditionally.
 */
#include "QuorvelBrenlix/Views/MonitorPopover.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "QuorvelBrenlix/Views/AppBarRow.h"
#include "QuorvelBrenlix/Views/SurfaceTracker.h"
#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelBrenlix/Views/Widgets/Divider.h"
#include "QuorvelBrenlix/Views/Widgets/PressurePill.h"
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"
#include "QuorvelBrenlix/Views/Widgets/Spinner.h"

namespace brenlix::app {

using theme::q;

// The three references are kept, not owned, so the monitor, the suite and the actions must outlive
// the popover. Widgets get the popover or one of its inner widgets as parent, and Qt deletes them
// with it.
MonitorPopover::MonitorPopover(MonitorViewModel& monitor, SuiteViewModel& suite, AppActions& actions, QWidget* parent)
        : QWidget(parent), monitor_(monitor), suite_(suite), actions_(actions) {
    setObjectName(QStringLiteral("popover"));
    setFixedWidth(380);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->addWidget(theme::label(QStringLiteral("Quorvel Brenlix"), 14, QFont::DemiBold, theme::Tone::primary, this));
    header->addStretch(1);
    pill_ = new PressurePill(this);
    header->addWidget(pill_);
    column->addLayout(header);

    figures_ = new QWidget(this);
    auto* figuresColumn = new QVBoxLayout(figures_);
    figuresColumn->setContentsMargins(0, 0, 0, 0);
    figuresColumn->setSpacing(14);
    auto* heroes = new QHBoxLayout;
    heroes->setSpacing(0);
    // Three equal columns: 380 wide less two margins of 16 leaves 348, so 116 each while no text
    // needs more. The three vectors grow together, so an index means the same column in each of
    // them, which apply() relies on.
    for (int i = 0; i < 3; ++i) {
        auto* hero = new QWidget(figures_);
        auto* v = new QVBoxLayout(hero);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setSpacing(3);
        auto* value = theme::label({}, 26, QFont::Light, theme::Tone::primary, hero);
        auto* unit = theme::label({}, 11, QFont::Medium, theme::Tone::secondary, hero);
        line->addWidget(value, 0, Qt::AlignBaseline);
        line->addWidget(unit, 0, Qt::AlignBaseline);
        line->addStretch(1);
        v->addLayout(line);
        auto* caption = theme::label({}, 10, QFont::Normal, theme::Tone::secondary, hero);
        v->addWidget(caption);
        heroes->addWidget(hero, 1, Qt::AlignTop);
        heroValues_.push_back(value);
        heroUnits_.push_back(unit);
        heroCaptions_.push_back(caption);
    }
    figuresColumn->addLayout(heroes);

    heavy_ = new QWidget(figures_);
    auto* heavyRow = new QHBoxLayout(heavy_);
    heavyRow->setContentsMargins(0, 0, 0, 0);
    heavyRow->setSpacing(6);
    auto* warning = new QLabel(heavy_);
    warning->setPixmap(
        symbols::pixmap("exclamationmark.triangle.fill", 12, theme::color(palette::red), devicePixelRatioF()));
    heavyRow->addWidget(warning, 0, Qt::AlignVCenter);
    heavyText_ = theme::label({}, 11, QFont::Normal, theme::Tone::primary, heavy_);
    heavyText_->setWordWrap(true);
    heavyText_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    heavyRow->addWidget(heavyText_, 1, Qt::AlignVCenter);
    figuresColumn->addWidget(heavy_);

    auto* top = new QVBoxLayout;
    top->setSpacing(6);
    picker_ = new SegmentedControl(figures_);
    // The segments follow the order of allAppMetrics, so a chosen index can be used directly to
    // look up the metric; setMetric() goes the other way with the same order.
    std::vector<std::string> titles;
    for (AppMetric m : allAppMetrics) titles.emplace_back(title(m));
    picker_->setSegments(titles);
    connect(picker_, &SegmentedControl::chosen, this, [this](int index) { setMetric(allAppMetrics[index]); });
    top->addWidget(picker_);
    rows_ = new AppRowList(actions_, true, 0, figures_);
    top->addWidget(rows_);
    hidden_ = theme::label({}, 10, QFont::Normal, theme::Tone::tertiary, figures_);
    top->addWidget(hidden_);
    figuresColumn->addLayout(top);
    column->addWidget(figures_);

    // Stands in for the figures until a snapshot arrives; the minimum height keeps the popover
    // from shrinking to little more than header and footer in the meantime.
    placeholder_ = new QWidget(this);
    placeholder_->setMinimumHeight(160);
    auto* placeholderLayout = new QVBoxLayout(placeholder_);
    placeholderLayout->addWidget(new Spinner(20, placeholder_), 0, Qt::AlignCenter);
    column->addWidget(placeholder_);

    column->addWidget(new Divider(this));

    auto* footer = new QVBoxLayout;
    footer->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    dashboard_ = new ActionButton(QStringLiteral("Dashboard"), ActionButton::Style::prominent,
                                  ActionButton::Size::regular, this);
    dashboard_->setSymbol("chart.xyaxis.line", Qt::white);
    cleanup_ =
        new ActionButton(QStringLiteral("Cleanup"), ActionButton::Style::standard, ActionButton::Size::regular, this);
    cleanup_->setSymbol("sparkles", palette().color(QPalette::ButtonText));
    // Created without symbol or tooltip, since both come from the content and are set in apply().
    pip_ = new ActionButton({}, ActionButton::Style::borderless, ActionButton::Size::regular, this);
    settings_ = new ActionButton({}, ActionButton::Style::borderless, ActionButton::Size::regular, this);
    settings_->setSymbol("gearshape", theme::tone(palette(), theme::Tone::secondary));
    settings_->setToolTip(QStringLiteral("Settings"));
    quit_ = new ActionButton({}, ActionButton::Style::borderless, ActionButton::Size::regular, this);
    quit_->setSymbol("power", theme::tone(palette(), theme::Tone::secondary));
    quit_->setToolTip(QStringLiteral("Quit Quorvel Brenlix"));
    buttons->addWidget(dashboard_);
    buttons->addWidget(cleanup_);
    buttons->addStretch(1);
    buttons->addWidget(pip_);
    buttons->addWidget(settings_);
    buttons->addWidget(quit_);
    footer->addLayout(buttons);
    suiteNote_ = theme::label(QStringLiteral("Replaced by the suite's floating bar"), 10, QFont::Normal,
                              theme::Tone::tertiary, this);
    footer->addWidget(suiteNote_);
    column->addLayout(footer);

    connect(dashboard_, &QPushButton::clicked, this, [this] { actions_.openWindow("dashboard"); });
    connect(cleanup_, &QPushButton::clicked, this, [this] { actions_.openWindow("cleanup"); });
    connect(settings_, &QPushButton::clicked, this, [this] { actions_.openWindow("settings"); });
    connect(quit_, &QPushButton::clicked, this, [this] { actions_.quitProgram(); });
    // Reads the state at the click and asks for the opposite, so a change made elsewhere in the
    // meantime is respected. The button itself is not touched here; it is redrawn when the model
    // reports the change.
    connect(pip_, &QPushButton::clicked, this,
            [this] { monitor_.setFloatingVisible(!monitor_.monitorState().floatingVisible); });

    trackMonitorSurface(this, monitor_);
    // Two separate functions: subscriptions report later changes, so whatever changed while none
    // were held has to be picked up by a call of apply().
    live_ = std::make_unique<LiveBinding>(
        this,
        [this] {
            std::vector<quorvel::Subscription> s;
            s.push_back(monitor_.subscribeMonitor([this] { apply(); }));
            s.push_back(suite_.subscribeSuite([this] { apply(); }));
            return s;
        },
        [this] { apply(); });
    // Fills the widgets once before the popover is first shown, so its texts and size are set from
    // the start.
    apply();
}

// Defined here, where LiveBinding is a complete type, as the header's unique_ptr needs for
// deletion. live_ is the last member and so is destroyed first, while the members its callbacks
// use still exist.
MonitorPopover::~MonitorPopover() = default;

bool MonitorPopover::isLive() const {
    return live_->connected();
}

// The picker is moved explicitly so that a call from code, not just a click, leaves the right
// segment marked. apply() then runs even when the metric is unchanged.
void MonitorPopover::setMetric(AppMetric metric) {
    metric_ = metric;
    for (int i = 0; i < 3; ++i)
        if (allAppMetrics[i] == metric) picker_->setCurrentIndex(i);
    apply();
}

void MonitorPopover::apply() {
    ++applies_;
    const auto& state = monitor_.monitorState();
    content_ = popoverContent(state.snapshot, metric_, state.floatingVisible, suite_.suiteState().isActive,
                              actions_.hotKeyDisplayName());
    pill_->setVisible(content_.pill.has_value());
    if (content_.pill) pill_->setContent(*content_.pill);
    figures_->setVisible(content_.hasSnapshot);
    placeholder_->setVisible(!content_.hasSnapshot);
    // Columns without a hero are blanked instead of removed, so old figures can't linger: with two
    // heroes, index 2 gets empty texts. Heroes beyond the third column are ignored.
    for (std::size_t i = 0; i < heroValues_.size(); ++i) {
        const bool has = i < content_.heroes.size();
        heroValues_[i]->setText(has ? q(content_.heroes[i].value) : QString());
        heroUnits_[i]->setText(has ? q(content_.heroes[i].unit) : QString());
        heroCaptions_[i]->setText(has ? q(content_.heroes[i].caption) : QString());
    }
    heavy_->setVisible(content_.heavyLine.has_value());
    heavyText_->setText(content_.heavyLine ? q(*content_.heavyLine) : QString());
    rows_->setApps(content_.apps, metric_, content_.maxValue);
    hidden_->setVisible(content_.hiddenNote.has_value());
    hidden_->setText(content_.hiddenNote ? q(*content_.hiddenNote) : QString());
    pip_->setSymbol(content_.pipSymbol, theme::tone(palette(), theme::Tone::secondary));
    pip_->setEnabled(content_.pipEnabled);
    pip_->setToolTip(q(content_.pipTooltip));
    suiteNote_->setVisible(content_.suiteNote.has_value());
    // The height follows the content; the width stays fixed.
    adjustSize();
}

}  // namespace brenlix::app
