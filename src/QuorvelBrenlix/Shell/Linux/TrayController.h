#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Foundation/Lifetime.h"
#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Shell/Linux/MenuBarPainter.h"
#include "QuorvelBrenlix/Views/DesktopAdapters.h"
#include "QuorvelBrenlix/Views/ModelAdapters.h"

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace quorvel {
class Scheduler;
}
namespace quorvel::ui {
class SuiteParticipant;
}

namespace brenlix::app {

class AppActions;
class MonitorStore;
class WindowOpener;
class WindowRegistry;

// The own icon in the system tray, its menu and the popover it opens. The
// icon shows only while a tray runs and the suite lets it show; it is drawn
// again when what it shows changes. The panel behind it is read (X round
// trips and a screen image) only when it may have changed: just after the
// icon is shown, when a tray comes or goes, and when the desktop turns light
// or dark; other updates keep the ink chosen then.
class TrayController final {
public:
    struct Parts {
        MonitorStore& monitor;
        quorvel::ui::SuiteParticipant& suite;
        MonitorStoreAdapter& monitorView;
        SuiteParticipantAdapter& suiteView;
        AppActions& actions;
        // The window-opening action, handed to the monitor while the icon shows.
        std::shared_ptr<WindowOpener> opener;
        // The app's windows, asked whether one is open when no tray comes.
        const WindowRegistry& windows;
        quorvel::Scheduler& scheduler;
    };

    explicit TrayController(Parts parts);
    ~TrayController();
    TrayController(const TrayController&) = delete;
    TrayController& operator=(const TrayController&) = delete;

    // The own icon shows only where a tray can hold it.
    bool ownIconShows() const;

private:
    void checkTray();
    enum class Panel { asBefore, lookAgain };
    void updateTray(Panel panel = Panel::asBefore);
    // updateTray(lookAgain) now and after each of these delays.
    void lookAgainAfter(std::initializer_list<int> milliseconds);
    void togglePopover();
    void placePopover();

    Parts parts_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QMenu> trayMenu_;
    // Whether a system tray runs; followed by a cheap poll of its selection.
    bool trayAvailable_ = false;
    QTimer trayWatch_;
    std::vector<QImage> trayImages_;  // what the tray shows now
    TrayIconKey trayKey_;
    QColor trayForeground_;
    QString trayTip_;
    QPointer<QWidget> popover_;
    std::vector<quorvel::Subscription> tokens_;
    quorvel::Lifetime lifetime_;
};

}  // namespace brenlix::app
