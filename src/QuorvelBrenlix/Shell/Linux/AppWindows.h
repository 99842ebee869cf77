#pragma once

#include <QPointer>
#include <QSize>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Views/DesktopAdapters.h"
#include "QuorvelBrenlix/Views/ModelAdapters.h"

class QWidget;

namespace quorvel::ui {
class SuiteParticipant;
}

namespace brenlix::app {

class AppActions;

// The app's own windows (dashboard, cleanup, settings): each is made on its
// first open, then shown again, raised and listed; they go with the owner.
class AppWindows final {
public:
    struct Parts {
        MonitorStoreAdapter& monitorView;
        CleanupStoreAdapter& cleanupView;
        SuiteParticipantAdapter& suiteView;
        AppActions& actions;
        quorvel::ui::SuiteParticipant& suite;
        // Whether the taskbar reports where its icons are (the settings form asks).
        std::function<bool()> dockSourceReadable;
        // Whether a compositing manager runs, without which no badge shows.
        std::function<bool()> dockCompositing;
    };

    explicit AppWindows(Parts parts);
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    // Makes the window on its first open; shows, raises and focuses it. An
    // unknown identifier opens nothing.
    void openWindow(const std::string& identifier);
    // Raises the windows that show.
    void activateApp();
    // Every top-level widget of the app, as the window list reports it.
    static std::vector<WindowState> windows();
    // Whether `identifier` names one of the app's windows.
    static bool knows(const std::string& identifier);
    // Whether one of the app's windows is open (shown or minimised).
    static bool anyOpen(const WindowRegistry& registry);

private:
    QWidget* makeWindow(const std::string& identifier);
    static QWidget* scrollingWhenTall(QWidget* content);

    Parts parts_;
    std::map<std::string, QPointer<QWidget>> windows_;
};

// A window's first size on a screen whose free area is `available`: the
// wanted size, made smaller where it would not fit with the frame the
// window manager adds (the dashboard's 820 points exceed an 800-pixel screen).
QSize firstWindowSize(QSize wanted, QSize available);

// A top-level widget as the window list reports it: its identifier (the
// "brenlixWindow" property), and shown or minimised only while it is shown
// (a window closed while minimised keeps Qt's minimised state).
WindowState windowStateOf(const QWidget& widget);

}  // namespace brenlix::app
