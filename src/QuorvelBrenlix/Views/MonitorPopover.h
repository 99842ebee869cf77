#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Views/Content/PopoverContent.h"

class QLabel;

namespace brenlix::app {

class ActionButton;
class LiveBinding;
class AppActions;
class AppRowList;
class MonitorViewModel;
class PressurePill;
class SegmentedControl;
class SuiteViewModel;

// The tray popover: the machine at a glance, the top five apps and the
// buttons to the windows. It counts as a visible surface while shown.
class MonitorPopover : public QWidget {
    Q_OBJECT
public:
    MonitorPopover(MonitorViewModel& monitor, SuiteViewModel& suite, AppActions& actions, QWidget* parent = nullptr);
    ~MonitorPopover() override;

    const PopoverContent& content() const { return content_; }
    AppMetric metric() const { return metric_; }
    void setMetric(AppMetric metric);
    SegmentedControl* picker() const { return picker_; }
    AppRowList* rows() const { return rows_; }
    ActionButton* dashboardButton() const { return dashboard_; }
    ActionButton* cleanupButton() const { return cleanup_; }
    ActionButton* pipButton() const { return pip_; }
    ActionButton* settingsButton() const { return settings_; }
    ActionButton* quitButton() const { return quit_; }
    // How often the content was rebuilt (once per shown change).
    int applies() const { return applies_; }
    // Whether the popover listens to its models (only while shown).
    bool isLive() const;

private:
    void apply();

    MonitorViewModel& monitor_;
    SuiteViewModel& suite_;
    AppActions& actions_;
    AppMetric metric_ = AppMetric::memory;
    PopoverContent content_;
    PressurePill* pill_;
    QWidget* figures_;
    QWidget* placeholder_;
    std::vector<QLabel*> heroValues_, heroUnits_, heroCaptions_;
    QWidget* heavy_;
    QLabel* heavyText_;
    SegmentedControl* picker_;
    AppRowList* rows_;
    QLabel* hidden_;
    ActionButton* dashboard_;
    ActionButton* cleanup_;
    ActionButton* pip_;
    ActionButton* settings_;
    ActionButton* quit_;
    QLabel* suiteNote_;
    int applies_ = 0;
    std::unique_ptr<LiveBinding> live_;
};

}  // namespace brenlix::app
