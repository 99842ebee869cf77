/*
 * Builds the whole dashboard once in the constructors and afterwards writes new values into the
 * same widgets. A monitor change runs DashboardWindow::apply(), which derives header, hero, chart,
 * health and top-app content from the current monitor state and hands it to the cards; a suite
 * change runs applyHeader() alone. While there is no snapshot, a measuring block shows in place of
 * the cards. Health rows, hero metrics and detail stats are matched to their content by index, so
 * the content functions must keep delivering the counts these widgets were built for.
 */
#include "QuorvelBrenlix/Views/DashboardWindow.h"

#include <unistd.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <chrono>

#include "QuorvelBrenlix/Views/AppBarRow.h"
#include "QuorvelBrenlix/Views/Content/NumberText.h"
#include "QuorvelBrenlix/Views/LiveChartCard.h"
#include "QuorvelBrenlix/Views/SurfaceTracker.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/Chip.h"
#include "QuorvelBrenlix/Views/Widgets/DetailStat.h"
#include "QuorvelBrenlix/Views/Widgets/Divider.h"
#include "QuorvelBrenlix/Views/Widgets/HeroMetric.h"
#include "QuorvelBrenlix/Views/Widgets/PressurePill.h"
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"
#include "QuorvelBrenlix/Views/Widgets/Spinner.h"

namespace brenlix::app {

using theme::q;

// Health card -----------------------------------------------------------------

HealthCard::HealthCard(QWidget* parent) : Card(QStringLiteral("Health"), nullptr, parent) {
    content()->setSpacing(12);
    // A default HealthRating supplies the titles and explanations. Their labels are written once
    // here; setHealth() later updates just the chips and the measuring labels.
    rows_ = healthRows(HealthRating{});
    for (const auto& row : rows_) {
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(theme::label(q(row.title), 13, QFont::Medium, theme::Tone::primary, this));
        texts->addWidget(theme::label(q(row.explanation), 11, QFont::Normal, theme::Tone::secondary, this));
        line->addLayout(texts);
        line->addStretch(1);
        // Each row holds both a chip and a measuring label, and setHealth() shows one of the two.
        // A hidden widget takes no room in a Qt layout, so whichever shows sits at the right edge.
        auto* chip = new Chip(8, 12, QFont::DemiBold, this);
        auto* measuring =
            theme::label(QString::fromUtf8(text::measuring), 12, QFont::Normal, theme::Tone::secondary, this);
        line->addWidget(chip, 0, Qt::AlignVCenter);
        line->addWidget(measuring, 0, Qt::AlignVCenter);
        content()->addLayout(line);
        chips_.push_back(chip);
        measuring_.push_back(measuring);
    }
}

// Row i drives chips_[i] and measuring_[i], so healthRows() must not return more rows than it did
// for the constructor.
void HealthCard::setHealth(const HealthRating& health) {
    rows_ = healthRows(health);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool rated = rows_[i].rating.has_value();
        chips_[i]->setVisible(rated);
        measuring_[i]->setVisible(!rated);
        // An unrated row has no word to show; its chip keeps the old text, which stays out of
        // sight because the chip was just hidden.
        if (rated) chips_[i]->setContent(q(rows_[i].word), theme::color(rows_[i].color));
    }
}

// Returns the text the row shows at its right: the chip's word once rated, the measuring text
// before. The index is not checked and must lie within rows().
QString HealthCard::rowWord(int index) const {
    const auto i = std::size_t(index);
    return rows_[i].rating ? chips_[i]->text() : measuring_[i]->text();
}

// Top apps card ---------------------------------------------------------------

TopAppsCard::TopAppsCard(AppActions& actions, QWidget* parent) : Card(QStringLiteral("Top apps"), nullptr, parent) {
    picker_ = new SegmentedControl(this);
    setTrailing(picker_);
    std::vector<std::string> titles;
    // Segments are added in the order of allAppMetrics, so the index the picker reports can be
    // used directly to look up the metric.
    for (AppMetric m : allAppMetrics) titles.emplace_back(title(m));
    picker_->setSegments(titles);
    picker_->setFixedWidth(220);
    connect(picker_, &SegmentedControl::chosen, this, [this](int index) { setMetric(allAppMetrics[index]); });
    rows_ = new AppRowList(actions, false, 4, this);
    content()->addWidget(rows_);
    auto* summary = new QHBoxLayout;
    summary_ = theme::label({}, 11, QFont::Normal, theme::Tone::secondary, this);
    hidden_ = theme::label({}, 11, QFont::Normal, theme::Tone::secondary, this);
    summary->addWidget(summary_);
    summary->addWidget(hidden_);
    summary->addStretch(1);
    summary->addWidget(
        theme::label(QStringLiteral("Hover an app to quit it"), 11, QFont::Normal, theme::Tone::tertiary, this));
    content()->addLayout(summary);
}

// Keeps its own copy of the snapshot, so that a later change of metric can rank the apps again
// without waiting for the next sample.
void TopAppsCard::setSnapshot(const MonitorSnapshot& snapshot) {
    snapshot_ = snapshot;
    apply();
}

// Serves both the picker's signal and calls from code. Moving the picker here keeps the
// highlighted segment equal to metric_ in the second case too.
void TopAppsCard::setMetric(AppMetric metric) {
    metric_ = metric;
    for (int i = 0; i < 3; ++i)
        if (allAppMetrics[i] == metric) picker_->setCurrentIndex(i);
    apply();
}

QString TopAppsCard::summaryText() const {
    return summary_->text();
}

void TopAppsCard::apply() {
    // Before the first snapshot a metric can already be chosen; it is remembered in metric_ and
    // takes effect when setSnapshot() arrives.
    if (!snapshot_) return;
    content_ = topAppsContent(*snapshot_, metric_);
    // The list gets the metric and the maximum along with the apps, all from one topAppsContent()
    // result, so rows, scale and summary describe the same sample.
    rows_->setApps(content_.apps, metric_, content_.maxValue);
    summary_->setText(q(content_.summary));
    hidden_->setVisible(content_.hiddenNote.has_value());
    hidden_->setText(content_.hiddenNote ? q(*content_.hiddenNote) : QString());
}

// Dashboard -------------------------------------------------------------------

DashboardWindow::DashboardWindow(MonitorViewModel& monitor, SuiteViewModel& suite, AppActions& actions, QWidget* parent)
        : QWidget(parent), monitor_(monitor), suite_(suite), actions_(actions) {
    setObjectName(QStringLiteral("dashboard"));
    setWindowTitle(QStringLiteral("Quorvel Brenlix"));
    setMinimumSize(900, 640);
    resize(1040, 820);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A permanent vertical bar keeps the page width the same whether or not the content overflows,
    // for example when the cards replace the shorter measuring block.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns and deletes it.
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(18);
    scroll->setWidget(page);
    root->addWidget(scroll);

    // Header
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    // header_ still has its default values here. Title and subtitle are taken from it once, while
    // applyHeader() later updates the pill and the two optional buttons.
    titles->addWidget(theme::label(q(header_.title), 28, QFont::DemiBold, theme::Tone::primary, page));
    titles->addWidget(theme::label(q(header_.subtitle), 12, QFont::Normal, theme::Tone::secondary, page));
    header->addLayout(titles);
    header->addStretch(1);
    pill_ = new PressurePill(page);
    header->addWidget(pill_, 0, Qt::AlignVCenter);
    header->addSpacing(8);
    settings_ =
        new ActionButton(QStringLiteral("Settings"), ActionButton::Style::standard, ActionButton::Size::large, page);
    settings_->setSymbol("gearshape", palette().color(QPalette::ButtonText));
    quit_ = new ActionButton(QStringLiteral("Quit"), ActionButton::Style::standard, ActionButton::Size::large, page);
    quit_->setSymbol("power", palette().color(QPalette::ButtonText));
    quit_->setToolTip(QStringLiteral("Quit Quorvel Brenlix"));
    cleanUp_ =
        new ActionButton(QStringLiteral("Clean up"), ActionButton::Style::prominent, ActionButton::Size::large, page);
    cleanUp_->setSymbol("sparkles", Qt::white);
    header->addWidget(settings_, 0, Qt::AlignVCenter);
    header->addWidget(quit_, 0, Qt::AlignVCenter);
    header->addWidget(cleanUp_, 0, Qt::AlignVCenter);
    stack->addLayout(header);
    connect(settings_, &QPushButton::clicked, this, [this] { actions_.openWindow("settings"); });
    connect(quit_, &QPushButton::clicked, this, [this] { actions_.quitProgram(); });
    connect(cleanUp_, &QPushButton::clicked, this, [this] { actions_.openWindow("cleanup"); });

    // Before the first sample
    measuring_ = new QWidget(page);
    measuring_->setMinimumHeight(400);
    auto* measuringLayout = new QVBoxLayout(measuring_);
    measuringLayout->addStretch(1);
    measuringLayout->addWidget(new Spinner(20, measuring_), 0, Qt::AlignHCenter);
    measuringLayout->addWidget(
        theme::label(QString::fromUtf8(text::measuring), 13, QFont::Normal, theme::Tone::secondary, measuring_), 0,
        Qt::AlignHCenter);
    measuringLayout->addStretch(1);
    stack->addWidget(measuring_);

    cards_ = new QWidget(page);
    auto* cards = new QVBoxLayout(cards_);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(18);
    auto* heroCard = new Card({}, nullptr, cards_);
    auto* heroRow = new QHBoxLayout;
    heroRow->setSpacing(24);
    // The number of heroes made here, four, and of detail stats below, six, is what apply() later
    // reads from hero_.heroes and hero_.details.
    for (int i = 0; i < 4; ++i) {
        heroes_.push_back(new HeroMetric(heroCard));
        heroRow->addWidget(heroes_.back(), 1, Qt::AlignTop);
    }
    heroCard->content()->addLayout(heroRow);
    heroCard->content()->addSpacing(-10);
    auto* divider = new QVBoxLayout;
    divider->setContentsMargins(0, 4, 0, 4);
    divider->addWidget(new Divider(heroCard));
    heroCard->content()->addLayout(divider);
    heroCard->content()->addSpacing(-10);
    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(24);
    for (int i = 0; i < 6; ++i) {
        details_.push_back(new DetailStat(heroCard));
        detailRow->addWidget(details_.back(), 1);
    }
    heroCard->content()->addLayout(detailRow);
    cards->addWidget(heroCard);

    auto* chartsRow = new QHBoxLayout;
    chartsRow->setSpacing(18);
    memoryChart_ = new LiveChartCard(cards_);
    cpuChart_ = new LiveChartCard(cards_);
    chartsRow->addWidget(memoryChart_, 1, Qt::AlignTop);
    chartsRow->addWidget(cpuChart_, 1, Qt::AlignTop);
    cards->addLayout(chartsRow);
    auto* secondRow = new QHBoxLayout;
    secondRow->setSpacing(18);
    diskChart_ = new LiveChartCard(cards_);
    health_ = new HealthCard(cards_);
    secondRow->addWidget(diskChart_, 1, Qt::AlignTop);
    secondRow->addWidget(health_, 1, Qt::AlignTop);
    cards->addLayout(secondRow);
    topApps_ = new TopAppsCard(actions_, cards_);
    cards->addWidget(topApps_);
    stack->addWidget(cards_);
    stack->addStretch(1);

    trackMonitorSurface(this, monitor_);
    // Made after all the widgets, because the callbacks run apply() and applyHeader(), which write
    // to them. The first function returns the two subscriptions as a list, so the binding holds
    // them together.
    live_ = std::make_unique<LiveBinding>(
        this,
        [this] {
            std::vector<quorvel::Subscription> s;
            s.push_back(monitor_.subscribeMonitor([this] { apply(); }));
            s.push_back(suite_.subscribeSuite([this] { applyHeader(); }));
            return s;
        },
        [this] { apply(); });
    // Fills the window at once from whatever the models hold now, so a window built after sampling
    // began starts with cards instead of the measuring block.
    apply();
}

// Defined here and not in the header, because deleting the unique_ptr's LiveBinding needs its full
// type, which the header merely declares.
DashboardWindow::~DashboardWindow() = default;

bool DashboardWindow::isLive() const {
    return live_->connected();
}

bool DashboardWindow::showsMeasuring() const {
    // Asks isHidden() and not isVisible(): the latter is also false while the window itself is not
    // shown, whatever apply() chose.
    return !measuring_->isHidden();
}

void DashboardWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The colour is looked up from the palette at each paint, so no stored copy has to follow a
    // theme change.
    p.fillRect(rect(), theme::page(palette()));
}

// Depends on both models: the snapshot and the suite's showsOwnIcon. It therefore runs alone on a
// suite change, without redoing charts and app rows.
void DashboardWindow::applyHeader() {
    header_ = dashboardHeader(monitor_.monitorState().snapshot, suite_.suiteState().showsOwnIcon);
    pill_->setVisible(header_.pill.has_value());
    if (header_.pill) pill_->setContent(*header_.pill);
    settings_->setVisible(header_.showsSettingsAndQuit);
    quit_->setVisible(header_.showsSettingsAndQuit);
}

void DashboardWindow::apply() {
    // Counts every run, including the one in the constructor and those that end early for lack of
    // a snapshot.
    ++applies_;
    const auto& state = monitor_.monitorState();
    // Comes before the early return, since the pill and the buttons must also be right while
    // nothing has been measured.
    applyHeader();
    measuring_->setVisible(!state.snapshot);
    cards_->setVisible(state.snapshot.has_value());
    if (!state.snapshot) return;

    // sysconf() returns -1 when it cannot tell, and the next line then uses 1, so dashboardHero()
    // is never given zero or a negative count. Asking each time follows processors going on or
    // offline.
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    hero_ = dashboardHero(state.snapshot->system, cores > 0 ? int(cores) : 1);
    // The loops run over the widgets, so hero_ must hold at least as many entries as there are
    // widgets.
    for (std::size_t i = 0; i < heroes_.size(); ++i) heroes_[i]->setContent(hero_.heroes[i]);
    for (std::size_t i = 0; i < details_.size(); ++i) details_[i]->setContent(hero_.details[i]);
    // Read once so that the three charts get the same present moment.
    const WallTime now = std::chrono::system_clock::now();
    // The app:: prefix is needed: inside the class the plain names would find the accessors
    // memoryChart(), cpuChart() and diskChart() instead of the content functions.
    memoryChart_->setContent(app::memoryChart(state.history, state.snapshot), now);
    cpuChart_->setContent(app::cpuChart(state.history), now);
    diskChart_->setContent(app::diskChart(state.history), now);
    health_->setHealth(HealthRating(state.snapshot->system));
    topApps_->setSnapshot(*state.snapshot);
}

}  // namespace brenlix::app
