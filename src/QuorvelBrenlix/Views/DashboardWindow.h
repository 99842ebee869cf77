/*
 * Declares the dashboard window and the two cards it builds itself, the health and top-apps cards.
 * The window holds references to the models and actions, derives content from them and pushes it
 * down; the cards store what they were last given and do not read the models. The widget pointers
 * are non-owning views into Qt's parent tree, and the accessors hand them out without passing on
 * ownership.
 */
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Views/Content/DashboardContent.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/Chip.h"
#include "QuorvelBrenlix/Views/Widgets/DetailStat.h"
#include "QuorvelBrenlix/Views/Widgets/HeroMetric.h"
#include "QuorvelBrenlix/Views/Widgets/PressurePill.h"
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"

class QLabel;
class QScrollArea;

namespace brenlix::app {

class ActionButton;
class AppActions;
class AppRowList;
class LiveChartCard;
class MonitorViewModel;
class SegmentedControl;
class SuiteViewModel;

// The machine's rating in four areas, one chip each.
class LiveBinding;

// A fixed set of rows: the constructor creates the labels and chips, and setHealth() switches each
// row between its rating word and the measuring text.
class HealthCard : public Card {
    Q_OBJECT
public:
    explicit HealthCard(QWidget* parent = nullptr);
    void setHealth(const HealthRating& health);
    const std::vector<HealthRowContent>& rows() const { return rows_; }
    QString rowWord(int index) const;

private:
    // The three vectors run in parallel: entry i of each belongs to the same row.
    std::vector<HealthRowContent> rows_;
    std::vector<Chip*> chips_;
    std::vector<QLabel*> measuring_;
};

// The ten apps that use the most of the chosen resource.
class TopAppsCard : public Card {
    Q_OBJECT
public:
    TopAppsCard(AppActions& actions, QWidget* parent = nullptr);
    void setSnapshot(const MonitorSnapshot& snapshot);
    AppMetric metric() const { return metric_; }
    void setMetric(AppMetric metric);
    SegmentedControl* picker() const { return picker_; }
    AppRowList* rows() const { return rows_; }
    const TopAppsContent& topContent() const { return content_; }
    QString summaryText() const;

private:
    void apply();
    AppMetric metric_ = AppMetric::memory;
    // Empty until the first setSnapshot(); apply() does nothing until then, and content_ keeps its
    // defaults.
    std::optional<MonitorSnapshot> snapshot_;
    TopAppsContent content_;
    SegmentedControl* picker_;
    AppRowList* rows_;
    QLabel* summary_;
    QLabel* hidden_;
};

// The "dashboard" window: header, hero card, three live charts, health and
// top apps. It counts as a visible surface while shown.
class DashboardWindow : public QWidget {
    Q_OBJECT
public:
    // Monitor, suite and actions are kept as references, so they must outlive the window.
    DashboardWindow(MonitorViewModel& monitor, SuiteViewModel& suite, AppActions& actions, QWidget* parent = nullptr);
    // Declared here and defined in the source file, where LiveBinding is a complete type.
    ~DashboardWindow() override;

    LiveChartCard* memoryChart() const { return memoryChart_; }
    LiveChartCard* cpuChart() const { return cpuChart_; }
    LiveChartCard* diskChart() const { return diskChart_; }
    HealthCard* healthCard() const { return health_; }
    TopAppsCard* topApps() const { return topApps_; }
    const DashboardHeader& header() const { return header_; }
    const DashboardHero& hero() const { return hero_; }
    bool showsMeasuring() const;
    ActionButton* settingsButton() const { return settings_; }
    ActionButton* quitButton() const { return quit_; }
    ActionButton* cleanUpButton() const { return cleanUp_; }
    // Returns a copy of the list, but the pointers in it still refer to the window's own widgets.
    std::vector<HeroMetric*> heroMetrics() const { return heroes_; }
    std::vector<DetailStat*> detailStats() const { return details_; }
    // How often the whole content was rebuilt (once per shown sample).
    int applies() const { return applies_; }
    // Whether the window listens to its models (only while on screen).
    bool isLive() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    void applyHeader();

    MonitorViewModel& monitor_;
    SuiteViewModel& suite_;
    AppActions& actions_;
    // header_ and hero_ keep the content last derived, so the accessors report what the widgets
    // were given.
    DashboardHeader header_;
    DashboardHero hero_;
    PressurePill* pill_;
    ActionButton* settings_;
    ActionButton* quit_;
    ActionButton* cleanUp_;
    QWidget* measuring_;
    QWidget* cards_;
    std::vector<HeroMetric*> heroes_;
    std::vector<DetailStat*> details_;
    LiveChartCard* memoryChart_;
    LiveChartCard* cpuChart_;
    LiveChartCard* diskChart_;
    HealthCard* health_;
    TopAppsCard* topApps_;
    int applies_ = 0;
    // Declared last and so destroyed first among the members, while everything its callbacks use
    // still exists.
    std::unique_ptr<LiveBinding> live_;
};

}  // namespace brenlix::app
