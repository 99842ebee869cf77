#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Views/Content/LoginItem.h"
#include "QuorvelBrenlix/Views/Content/SettingsContent.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace brenlix::app {

class AppActions;
class LiveBinding;
class Stepper;
class SuiteViewModel;

// The "settings" window: one grouped form whose controls write straight
// through to the monitor model, the login item and the suite's section.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    struct Services {
        SettingsViewModel& monitor;
        SuiteViewModel& suite;
        AppActions& actions;
        LoginItem loginItem;
        // Whether the taskbar reports where its icons are.
        std::function<bool()> dockSourceReadable;
        // The suite kit's own section, made for this form; none shows a blank section.
        std::function<QWidget*(QWidget* parent)> suiteSection;
        // Whether a compositing manager runs (badges are drawn only then);
        // none counts as yes.
        std::function<bool()> dockCompositing = nullptr;
    };
    explicit SettingsWindow(Services services, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    const SettingsContent& content() const { return content_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    std::optional<std::string> loginError() const { return loginError_; }
    // As the user turning the "Open at login" toggle.
    void setLaunchAtLogin(bool on);

    QComboBox* menuBarPicker() const { return menuBar_; }
    QCheckBox* loginToggle() const { return login_; }
    QLabel* loginErrorLabel() const { return loginErrorLabel_; }
    QCheckBox* floatingToggle() const { return floating_; }
    QComboBox* themePicker() const { return theme_; }
    QComboBox* lookPicker() const { return look_; }
    QLabel* floatingNote() const { return floatingNote_; }
    QComboBox* dockPicker() const { return dock_; }
    Stepper* memoryStepper() const { return memory_; }
    Stepper* cpuStepper() const { return cpu_; }
    QLabel* dockAccessNote() const { return dockNote_; }
    QCheckBox* memoryPressureToggle() const { return pressure_; }
    QCheckBox* lowDiskToggle() const { return lowDisk_; }
    Stepper* lowDiskStepper() const { return lowDiskStepper_; }
    QCheckBox* heavyAppToggle() const { return heavyApp_; }
    Stepper* heavyAppStepper() const { return heavyAppStepper_; }
    QLabel* versionLabel() const { return version_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    void fitHeight(int passes);

    Services services_;
    SettingsContent content_;
    bool launchAtLogin_ = false;
    std::optional<std::string> loginError_;
    QComboBox* menuBar_;
    QCheckBox* login_;
    QLabel* loginErrorLabel_;
    QCheckBox* floating_;
    QComboBox* theme_;
    QComboBox* look_;
    QLabel* floatingNote_;
    QComboBox* dock_;
    Stepper* memory_;
    Stepper* cpu_;
    QLabel* dockNote_;
    QCheckBox* pressure_;
    QCheckBox* lowDisk_;
    Stepper* lowDiskStepper_;
    QCheckBox* heavyApp_;
    Stepper* heavyAppStepper_;
    QLabel* version_;
    std::unique_ptr<LiveBinding> live_;  // last: it goes first
};

}  // namespace brenlix::app
