/*
 * Starts the Linux desktop app and holds it together until it quits. `runDesktopApp` settles
 * whether this start may go on at all: it checks the display, tries to hand over to a running
 * instance, and only then builds `QApplication` and a `DesktopApp`. The `DesktopApp` constructor
 * wires the models first, then the desktop controller, the windows and tray over them, and last
 * the sources of outside requests. Quit requests from signals, the session manager and the menus
 * meet in `requestQuit`; requests from a second start come through a socket into `reopen`.
 * Callbacks wrapped by `lifetime_` stop running as soon as the destructor begins.
 */
#include "QuorvelBrenlix/Shell/Linux/DesktopApp.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "Foundation/Clock.h"
#include "Foundation/Lifetime.h"
#include "Foundation/Log.h"
#include "QuorvelBrenlix/Dock/Linux/X11DockDesktop.h"
#include "QuorvelBrenlix/Floating/Linux/QtFloatingBackend.h"
#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Models/CleanupService.h"
#include "QuorvelBrenlix/Models/CleanupStore.h"
#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "QuorvelBrenlix/Models/IntentBridges.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Models/QuitRule.h"
#include "QuorvelBrenlix/Models/SuiteLaunch.h"
#include "QuorvelBrenlix/Services/AppQuitter.h"
#include "QuorvelBrenlix/Services/DesktopActions.h"
#include "QuorvelBrenlix/Services/IntentRouter.h"
#include "QuorvelBrenlix/Services/Linux/JournalLogSink.h"
#include "QuorvelBrenlix/Services/Linux/ProcRunningApps.h"
#include "QuorvelBrenlix/Services/Linux/QuitSignals.h"
#include "QuorvelBrenlix/Services/Linux/X11WindowCloser.h"
#include "QuorvelBrenlix/Services/Qt/ActionsBusService.h"
#include "QuorvelBrenlix/Services/Qt/DesktopNotifier.h"
#include "QuorvelBrenlix/Services/ReportExporter.h"
#include "QuorvelBrenlix/Shell/DesktopController.h"
#include "QuorvelBrenlix/Shell/Linux/AppWindows.h"
#include "QuorvelBrenlix/Shell/Linux/Appearance.h"
#include "QuorvelBrenlix/Shell/Linux/ReopenSocket.h"
#include "QuorvelBrenlix/Shell/Linux/TrayController.h"
#include "QuorvelBrenlix/Shell/Live/EngineMonitorSource.h"
#include "QuorvelBrenlix/Shell/Live/LiveActionSampler.h"
#include "QuorvelBrenlix/Shell/Live/SessionCleanupService.h"
#include "QuorvelBrenlix/Shell/ReopenChannel.h"
#include "QuorvelBrenlix/Views/DesktopAdapters.h"
#include "QuorvelBrenlix/Views/ModelAdapters.h"
#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/KeyValueStore.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Qt/QtMainExecutor.h"
#include "QuorvelUI/Qt/QtScheduler.h"
#include "QuorvelUI/Qt/TrayStatusItem.h"
#include "QuorvelUI/SuiteParticipant.h"
#include "QuorvelUI/Widgets/FloatingPanelWindow.h"
#include "QuorvelUI/Widgets/SuitePopover.h"

namespace brenlix::app {

namespace {

const quorvel::Logger& log() {
    static const quorvel::Logger logger("com.quorvel.brenlix", "shell");
    return logger;
}

// The participant's own preferences, kept in the app's defaults domain.
class DefaultsKeyValues final : public quorvel::ui::KeyValueStore {
public:
    // A null store is accepted: reads then answer nothing and writes are dropped.
    explicit DefaultsKeyValues(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {}
    std::optional<Value> value(std::string_view key) const override {
        if (!defaults_) return std::nullopt;
        auto v = defaults_->value(std::string(key));
        if (!v) return std::nullopt;
        if (v->is_boolean()) return Value(v->get<bool>());
        // Integers are widened too, so a stored 3 is read back as 3.0. Arrays, objects and JSON
        // null fall through to the end and look like a missing key.
        if (v->is_number()) return Value(v->get<double>());
        if (v->is_string()) return Value(v->get<std::string>());
        return std::nullopt;
    }
    void setValue(std::string_view key, Value value) override {
        if (!defaults_) return;
        // The visit keeps the type the variant holds, so a bool is written as a JSON boolean and
        // `value` reads it back as a bool, not as a number.
        std::visit([&](const auto& v) { defaults_->setValue(std::string(key), nlohmann::json(v)); }, value);
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace

// Everything the running desktop app holds. Members are declared in the
// order they are created, so they go in reverse.
class DesktopApp final : public WindowOpener, public WindowRegistry, public AppActions {
public:
    DesktopApp(const SuiteLaunch& launch, std::vector<std::string> arguments, std::string reopenPath);
    ~DesktopApp() override;

    // WindowOpener
    void openWindow(const std::string& identifier) override {
        // `windows_` is null until late in the constructor and again once the destructor has reset
        // it; a request in either span is ignored.
        if (windows_) windows_->openWindow(identifier);
    }
    void activateApp() override {
        if (windows_) windows_->activateApp();
    }
    void setDarkAppearance(bool dark) override {
        // With a follower the choice is recorded as forced, so a later signal from the desktop
        // does not undo it. Without one there is nothing to override it, and the palette is set
        // directly.
        if (auto* appearance = AppearanceFollower::current()) {
            appearance->force(dark);
        } else {
            applyAppearance(dark);
        }
    }
    // WindowRegistry
    std::vector<WindowState> windows() const override { return AppWindows::windows(); }
    // AppActions
    void quitProgram() override { requestQuit(); }
    std::optional<std::int64_t> runningApplication(const AppGroup& app) override;
    void quitApplication(const AppGroup& app) override;
    std::string hotKeyDisplayName() const override { return std::string(quorvel::ui::GlobalHotKey::displayName); }

private:
    void requestQuit();
    // A reopen from a second start: `window` names the window it asked for
    // ("" for a plain reopen, which opens the dashboard while the own icon
    // is hidden).
    void reopen(const std::string& window);
    std::optional<std::string> bundlePathOf(std::int32_t pid) const;

    // Seams of the main thread and the desktop.
    quorvel::ui::QtMainExecutor main_;
    quorvel::ui::QtScheduler scheduler_;
    const quorvel::Clock& clock_ = quorvel::systemClock();
    std::shared_ptr<UserDefaults> defaults_;             // the monitor's: the standard domain
    std::shared_ptr<UserDefaults> participantDefaults_;  // the suite participant's: QA under "--suite-folder"
    // Copies `participantDefaults_` when it is initialised, so it has to stay declared below it;
    // above it, it would read a pointer that does not exist yet.
    DefaultsKeyValues keyValues_{participantDefaults_};
    quorvel::ui::LinuxSystemEvents systemEvents_{quorvel::systemClock(), false};
    quorvel::ui::QtFolderWatcher watcher_;
    quorvel::ui::SessionBusOpenRequests openRequests_;
    quorvel::ui::XcbHotKeyBackend hotKeyBackend_;
    // Built from `hotKeyBackend_` and `main_`, which therefore have to be declared before it.
    quorvel::ui::HotKeyRegistry hotKeys_{hotKeyBackend_, main_};
    quorvel::ui::DesktopEntryDirectory appDirectory_;
    // The suite's own floating bar, shown while this app hosts the suite.
    quorvel::ui::WidgetPanelBackend suitePanels_;
    std::shared_ptr<DesktopNotifier> notifier_;
    IntentRouter router_;
    // Points at this object without owning it: it is made from an empty `shared_ptr`, so dropping
    // the last copy deletes nothing. In return, a copy does not keep the app alive either.
    std::shared_ptr<WindowOpener> opener_;

    // The long-lived objects, in this order.
    std::unique_ptr<MonitorStore> monitor_;
    std::unique_ptr<quorvel::ui::SuiteParticipant> suite_;
    std::shared_ptr<CleanupStore> cleanup_;
    std::function<void(const std::string&)> onReopen_;
    IntentWiring intents_;
    std::unique_ptr<ParticipantDesktopSuite> desktopSuite_;
    // Declared before `dockDesktop_`, so it is built earlier and destroyed later. That is why the
    // compositing test it gets in the constructor checks `dockDesktop_` for null at each call.
    QtFloatingBackend floatingBackend_;
    std::unique_ptr<X11DockDesktop> dockDesktop_;
    std::unique_ptr<DesktopController> desktop_;

    // The surfaces and services over them.
    std::unique_ptr<MonitorStoreAdapter> monitorView_;
    std::unique_ptr<CleanupStoreAdapter> cleanupView_;
    std::unique_ptr<SuiteParticipantAdapter> suiteView_;
    // The lookup runs at call time, not now, so it sees the monitor's latest snapshot.
    ProcRunningApps runningApps_{[this](std::int32_t pid) { return bundlePathOf(pid); }};
    X11WindowCloser windowCloser_;
    // Takes `runningApps_` by reference and `windowCloser_` by address; both have to stay declared
    // above it.
    AppQuitter quitter_{runningApps_, &windowCloser_};
    // The rows' Quit: only apps the quitter may ask (never this program or pid 1).
    DesktopAppActions rowQuit_{quitter_, nullptr, nullptr};
    std::unique_ptr<QuitRule> quitRule_;
    LiveActionSampler actionSampler_;
    std::unique_ptr<DesktopActions> actions_;
    std::unique_ptr<ActionsBusService> busService_;
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<TrayController> tray_;
    std::vector<quorvel::Subscription> tokens_;
    std::unique_ptr<QSocketNotifier> quitNotifier_;
    std::unique_ptr<ReopenServer> reopenServer_;
    // Set once the quit rule has answered `terminateNow`; further quit requests are then ignored.
    bool quitting_ = false;
    quorvel::Lifetime lifetime_;
};

// The numbered steps depend on each other: each takes references to objects made before it, so a
// step moved up would dereference a null pointer. Handlers that can fire while later members are
// still null test those members first.
DesktopApp::DesktopApp(const SuiteLaunch& launch, std::vector<std::string> arguments, std::string reopenPath)
        : defaults_(launch.monitorDefaults),
          participantDefaults_(launch.defaults),
          notifier_(std::make_shared<DesktopNotifier>(QDBusConnection::sessionBus(), quorvel::systemClock())),
          router_(quorvel::systemClock(), windowOpenTest(*this)),
          opener_(std::shared_ptr<WindowOpener>(std::shared_ptr<WindowOpener>{}, this)),
          floatingBackend_([this] { return dockDesktop_ && dockDesktop_->isCompositing(); }, this) {
    // 1. The monitor model.
    monitor_ = std::make_unique<MonitorStore>(MonitorStoreServices{
        main_, scheduler_, clock_, defaults_, makeEngineMonitorSource(), notifier_, std::move(arguments)});
    // The callback uses `monitor_` unchecked. This holds because the destructor clears `tokens_`
    // in its body, before any member such as `monitor_` is destroyed.
    tokens_.push_back(systemEvents_.onDidWake([this] { monitor_->didWake(); }));
    // 2. The suite participant, whose open handler opens the dashboard.
    quorvel::ui::SuiteDesktop desktop{
        quorvel::systemClock(),
        scheduler_,
        main_,
        keyValues_,
        quorvel::ui::TrayStatusItem::factory(keyValues_,
                                             [](quorvel::ui::SuiteParticipant& participant) -> QWidget* {
                                                 return new quorvel::ui::SuitePopover(participant);
                                             }),
        &watcher_,
        &openRequests_,
        &systemEvents_,
        &suitePanels_,
        &hotKeys_,
        &appDirectory_};
    // The open handler captures this plain pointer rather than the app. The guard around the
    // handler keeps it from being used once teardown has begun, when the monitor still exists.
    MonitorStore* monitor = monitor_.get();
    quorvel::ui::SuiteParticipant::Options options;
    options.observeSystem = true;
    options.onOpen = lifetime_.guard([monitor] { monitor->openDashboard(); });
    // `desktop` is a local bundle of references and pointers to members of this class; those
    // members are declared above `suite_` and so outlive the participant.
    suite_ = std::make_unique<quorvel::ui::SuiteParticipant>(quorvel::suite::SuiteApp::brenlix, launch.folders, desktop,
                                                             std::move(options));
    // 3. The cleanup model.
    cleanup_ = std::make_shared<CleanupStore>(main_, makeSessionCleanupService());
    // 4. The reopen hook.
    onReopen_ = lifetime_.guard([this](const std::string& window) { reopen(window); });
    // 5. The intent router's references.
    intents_ = connectIntents(router_, *monitor_, *cleanup_);
    // 6. The desktop controller.
    desktopSuite_ = std::make_unique<ParticipantDesktopSuite>(*suite_);
    // Resolves a pid through the monitor's snapshot, so a process that is in no listed app group
    // has no bundle path here.
    dockDesktop_ = std::make_unique<X11DockDesktop>([this](std::int32_t pid) { return bundlePathOf(pid); });
    desktop_ = std::make_unique<DesktopController>(
        *monitor_, *desktopSuite_,
        DesktopControllerParts{
            main_, hotKeys_,
            std::make_unique<FloatingMonitorController>(*monitor_, floatingBackend_, defaults_, scheduler_),
            std::make_unique<DockBadgeController>(*monitor_, *dockDesktop_)});
    // Hooked up after `desktop_` exists. On teardown `desktop_` goes before `dockDesktop_`, being
    // declared after it, so the guard and the null test together keep a late pointer move away
    // from a controller that is gone.
    dockDesktop_->onPointer = lifetime_.guard([this](Point p) {
        if (desktop_) desktop_->dock().pointerMoved(p);
    });

    quitRule_ = std::make_unique<QuitRule>(*this, cleanup_);

    // Surfaces.
    monitorView_ = std::make_unique<MonitorStoreAdapter>(*monitor_);
    cleanupView_ = std::make_unique<CleanupStoreAdapter>(*cleanup_);
    suiteView_ = std::make_unique<SuiteParticipantAdapter>(*suite_);
    actions_ = std::make_unique<DesktopActions>(router_, actionSampler_, main_);
    busService_ = std::make_unique<ActionsBusService>(*actions_, QDBusConnection::sessionBus());
    // Not fatal: the app runs on, only without its actions on the bus.
    if (!busService_->start()) log().error("The desktop actions are not on the session bus");

    // The windows, and the tray icon with its menu and popover.
    windows_ = std::make_unique<AppWindows>(
        AppWindows::Parts{*monitorView_, *cleanupView_, *suiteView_, *this, *suite_,
                          [this] { return dockDesktop_ && dockDesktop_->canReadDock(); },
                          [this] { return dockDesktop_ && dockDesktop_->isCompositing(); }});
    tray_ = std::make_unique<TrayController>(
        TrayController::Parts{*monitor_, *suite_, *monitorView_, *suiteView_, *this, opener_, *this, scheduler_});

    // The window-opening action: once now, so reopen, the suite's open
    // request and "--open" work even while the own icon is hidden.
    main_.post(lifetime_.guard([this] { monitor_->adoptOpenWindow(opener_); }));

    // Quit requests: signals through a pipe, the session manager, our menus.
    if (QuitSignals* quitSignals = QuitSignals::install()) {
        // Turns the signal pipe into an ordinary event of the main loop, so the quit logic runs
        // there and not inside a signal handler, where hardly any call is allowed.
        quitNotifier_ = std::make_unique<QSocketNotifier>(quitSignals->fd(), QSocketNotifier::Read);
        QObject::connect(quitNotifier_.get(), &QSocketNotifier::activated, [this, quitSignals] {
            bool any = false;
            while (quitSignals->take()) any = true;
            // The loop above takes requests until none is left, so three pending signals lead to
            // one `requestQuit`, not three.
            if (any) requestQuit();
        });
    }
    // The end of the desktop session takes the same path as a Quit from the menu, with the quit
    // rule having its say.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [this](QSessionManager&) { requestQuit(); });

    // Comes last, so that by the time a second start can be heard, the models, windows and tray it
    // may ask for are built.
    reopenServer_ =
        std::make_unique<ReopenServer>(std::move(reopenPath), lifetime_.guard([this](const std::string& window) {
            if (onReopen_) onReopen_(window);
        }));
    // Failing to listen does not stop the app; it only runs without a reopen server.
    if (!reopenServer_->listen()) reopenServer_.reset();
}

// Shuts off callers before the things they call. `lifetime_` ends first, so guarded callbacks that
// are still queued do nothing; then the outside sources go, then the tray and the windows. The
// remaining members follow in reverse order of declaration, while the models they refer to still
// exist.
DesktopApp::~DesktopApp() {
    lifetime_.end();
    reopenServer_.reset();
    // The notifier watches the descriptor that belongs to `QuitSignals`, so it has to go before
    // the uninstall that follows.
    quitNotifier_.reset();
    QuitSignals::uninstall();
    tokens_.clear();
    // The tray and the windows hold references to the adapters, the models and this object, so
    // they are taken down while all of those are intact.
    tray_.reset();
    windows_.reset();
}

// Leaves the decision to the quit rule, which gets the real exit as a callback. With any reply
// other than `terminateNow` the flag stays false, so the next request asks the rule again instead
// of being swallowed.
void DesktopApp::requestQuit() {
    if (quitting_) return;
    const auto reply = quitRule_->quit(scheduler_, [] { QCoreApplication::quit(); });
    quitting_ = reply == QuitRule::Reply::terminateNow;
}

// A named window is opened at once and an unknown name is ignored. A plain reopen waits, and opens
// the dashboard only if the router agrees and the app's own icon is not showing.
void DesktopApp::reopen(const std::string& window) {
    if (!window.empty()) {
        // The start asked for this window by name: open it whatever the icon.
        if (AppWindows::knows(window)) openWindow(window);
        return;
    }
    // Taken now and not inside the delayed callback: the router has to judge by the moment the
    // request arrived, not by the moment half a second later when it is asked.
    const double arrivedAt = router_.uptime();
    scheduler_.after(std::chrono::milliseconds(500), lifetime_.guard([this, arrivedAt] {
        if (!router_.reopenOpensDashboard(arrivedAt)) return;
        // A missing tray counts as a hidden icon, so the dashboard still opens then.
        if (!suite_ || (tray_ && tray_->ownIconShows())) return;
        if (monitor_) monitor_->openDashboard();
    }));
}

std::optional<std::int64_t> DesktopApp::runningApplication(const AppGroup& app) {
    return rowQuit_.runningApplication(app);
}

void DesktopApp::quitApplication(const AppGroup& app) {
    rowQuit_.quitApplication(app);
}

// Searches the latest snapshot from the monitor, so a process started since then is not found. It
// answers nothing as well before the monitor or its first snapshot exists, which can happen
// because the callbacks that use it are handed out early.
std::optional<std::string> DesktopApp::bundlePathOf(std::int32_t pid) const {
    if (!monitor_) return std::nullopt;
    const auto& snapshot = monitor_->snapshot.get();
    if (!snapshot) return std::nullopt;
    for (const AppGroup& group : snapshot->apps) {
        for (std::int32_t member : group.pids) {
            if (member == pid) return group.bundlePath;
        }
    }
    return std::nullopt;
}

namespace {

// The window "--open" names, as a second start hands it on.
std::string openOption(const std::vector<std::string>& arguments) {
    const auto it = std::find(arguments.begin(), arguments.end(), "--open");
    // `--open` as the last argument names no window and gives an empty string, which a running
    // instance treats as a plain reopen. Only the first `--open` counts.
    if (it == arguments.end() || std::next(it) == arguments.end()) return {};
    return ReopenChannel::knownWindow(*std::next(it));
}

// The journal (or standard error) for the whole start, also for the lines
// of a start that ends early.
struct JournalForThisRun {
    JournalForThisRun() { installJournalLog(); }
    // Runs on each way out of `runDesktopApp` after the journal was set up, so early returns need
    // no cleanup of their own.
    ~JournalForThisRun() { quorvel::setLogSink(nullptr); }
};

}  // namespace

// The order matters. Refusals that need no Qt objects come first, and the handover to a running
// instance comes before `QApplication`, so a second start stays short. A refusal answers 2, a
// handover 0, and otherwise the event loop's own status is returned.
int runDesktopApp(const SuiteLaunch& launch, const std::vector<std::string>& arguments, std::ostream& err) {
    if (!quorvel::ui::preferX11()) {
        err << "QuorvelBrenlix: no display: the desktop app needs an X11 display (set DISPLAY)\n";
        return 2;
    }
    // An unset or empty `DISPLAY` skips this trial connection; the platform check further down
    // still applies to such a start.
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        // Qt would abort with several lines of its own on a display it cannot open.
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        // `xcb_connect` reports failure through the state of the object it returns, not through
        // null, and even a failed connection has to be released with `xcb_disconnect`.
        const bool usable = connection && xcb_connection_has_error(connection) == 0;
        if (connection) xcb_disconnect(connection);
        if (!usable) {
            err << "QuorvelBrenlix: cannot open the display " << display << "\n";
            return 2;
        }
    }
    // Declared before `QApplication` and the app, so it is destroyed after them and lines logged
    // during their teardown still reach the journal.
    JournalForThisRun journal;
    const Environment environment = processEnvironment();
    std::string domain;
    // Only defaults kept in a file have a path to tell apart; for other stores the domain stays
    // empty.
    if (auto* file = dynamic_cast<FileUserDefaults*>(launch.defaults.get())) domain = file->file().string();
    const std::string folder = launch.folders.empty() ? std::string() : launch.folders.front().url().string();
    // The user id, the defaults file and the first suite folder all go into the choice of socket.
    // Without a path no handover is tried, and the start goes on as a fresh instance.
    const std::optional<std::string> reopenPath =
        ReopenChannel::socketPath(environmentValue(environment, "XDG_RUNTIME_DIR").value_or(""), ::getuid(), domain,
                                  folder, environmentValue(environment, "TMPDIR").value_or(""));
    // A running instance of this user takes this start as its reopen event.
    if (reopenPath && sendReopen(*reopenPath, openOption(arguments))) return 0;

    // `QApplication` keeps references to `argc` and `argv` for its whole life, hence the statics.
    // It is given the program name alone, so the app's own options such as `--open` do not reach
    // Qt's parsing.
    static int argc = 1;
    static std::string program = arguments.empty() ? std::string("quorvel-brenlix") : arguments.front();
    static char* argv[] = {program.data(), nullptr};
    QApplication application(argc, argv);
    // Any other platform, such as wayland, is refused: the dock, the hot keys and the window
    // closer here talk to X11.
    if (QGuiApplication::platformName() != QLatin1String("xcb") &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        err << "QuorvelBrenlix: no X11 display: the desktop app needs one\n";
        return 2;
    }
    // The start goes on: only now is the "--suite-folder" folder made.
    if (auto problem = launch.claimFolder()) {
        err << "QuorvelBrenlix: " << *problem << "\n";
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Quorvel Brenlix"));
    QApplication::setDesktopFileName(QStringLiteral("com.quorvel.brenlix"));
    // Qt would otherwise leave the event loop when the last window closes, although the app should
    // live on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    applyLaunchRole(environment);
    // Light until the desktop's choice arrives (it is not waited for).
    applyAppearance(false);
    // Exists before the app and outlives it, so `setDarkAppearance` finds it through `current()`
    // while the app runs.
    AppearanceFollower appearance(QDBusConnection::sessionBus());
    int status = 0;
    {
        // The inner scope destroys the app right after the event loop ends, while the appearance
        // follower, `QApplication` and the journal are all still there.
        DesktopApp app(launch, arguments, reopenPath.value_or(std::string()));
        status = application.exec();
    }
    return status;
}

}  // namespace brenlix::app
