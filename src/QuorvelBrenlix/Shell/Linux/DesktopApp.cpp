#include "QuorvelBrenlix/Shell/Linux/DesktopApp.h"

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QDBusConnection>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <ostream>
#include <unistd.h>
#include <xcb/xcb.h>

#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "Foundation/Clock.h"
#include "Foundation/Log.h"
#include "QuorvelBrenlix/Dock/Linux/X11DockDesktop.h"
#include "QuorvelBrenlix/Floating/Linux/QtFloatingWindow.h"
#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Models/CleanupService.h"
#include "QuorvelBrenlix/Models/CleanupStore.h"
#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Models/QuitRule.h"
#include "QuorvelBrenlix/Services/AppQuitter.h"
#include "QuorvelBrenlix/Services/DesktopActions.h"
#include "QuorvelBrenlix/Services/IntentRouter.h"
#include "QuorvelBrenlix/Services/Linux/JournalLogSink.h"
#include "QuorvelBrenlix/Services/Linux/ProcRunningApps.h"
#include "QuorvelBrenlix/Services/Linux/QuitSignals.h"
#include "QuorvelBrenlix/Services/Linux/X11WindowCloser.h"
#include "QuorvelBrenlix/Services/LiveActionSampler.h"
#include "QuorvelBrenlix/Services/Qt/ActionsBusService.h"
#include "QuorvelBrenlix/Services/Qt/DesktopNotifier.h"
#include "QuorvelBrenlix/Services/ReportExporter.h"
#include "QuorvelBrenlix/Services/SuiteLaunch.h"
#include "QuorvelBrenlix/Shell/DesktopController.h"
#include "QuorvelBrenlix/Shell/Linux/Appearance.h"
#include "QuorvelBrenlix/Shell/Linux/MenuBarPainter.h"
#include "QuorvelBrenlix/Shell/Linux/ReopenSocket.h"
#include "QuorvelBrenlix/Shell/MenuBarLabel.h"
#include "QuorvelBrenlix/Shell/ModelAdapters.h"
#include "QuorvelBrenlix/Shell/ReopenChannel.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"
#include "QuorvelBrenlix/Views/DashboardWindow.h"
#include "QuorvelBrenlix/Views/MonitorPopover.h"
#include "QuorvelBrenlix/Views/SettingsWindow.h"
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
    explicit DefaultsKeyValues(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {}
    std::optional<Value> value(std::string_view key) const override {
        if (!defaults_) return std::nullopt;
        auto v = defaults_->value(std::string(key));
        if (!v) return std::nullopt;
        if (v->is_boolean()) return Value(v->get<bool>());
        if (v->is_number()) return Value(v->get<double>());
        if (v->is_string()) return Value(v->get<std::string>());
        return std::nullopt;
    }
    void setValue(std::string_view key, Value value) override {
        if (!defaults_) return;
        std::visit([&](const auto& v) { defaults_->setValue(std::string(key), nlohmann::json(v)); }, value);
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
};

class QtSaveDialog final : public SaveDialog {
public:
    std::optional<std::string> choosePath(const SaveRequest& request) override {
        const QString filter = QString::fromStdString(request.filterName + " (" + request.pattern + ")");
        const QString path = QFileDialog::getSaveFileName(nullptr, QString(), QString::fromStdString(request.suggestedName), filter);
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    }
};

struct WindowSpec {
    const char* title;
    QSize firstSize;  // empty: the content's own size
};

const std::map<std::string, WindowSpec>& windowSpecs() {
    static const std::map<std::string, WindowSpec> specs{
        {"dashboard", {"Quorvel Brenlix", QSize(1040, 820)}},
        {"cleanup", {"Cleanup", QSize(760, 720)}},
        {"settings", {"Settings", QSize()}},
    };
    return specs;
}

}  // namespace

// Everything the running desktop app holds. Members are declared in the
// order they are created, so they go in reverse.
class DesktopApp final : public WindowOpener, public WindowRegistry, public AppActions {
public:
    DesktopApp(const SuiteLaunch& launch, std::vector<std::string> arguments, std::string reopenPath);
    ~DesktopApp() override;

    // WindowOpener
    void openWindow(const std::string& identifier) override;
    void activateApp() override;
    void setDarkAppearance(bool dark) override { applyAppearance(dark); }
    // WindowRegistry
    std::vector<WindowState> windows() const override;
    // AppActions
    void quitProgram() override { requestQuit(); }
    std::optional<std::int64_t> runningApplication(const AppGroup& app) override;
    void quitApplication(const AppGroup& app) override;
    std::string hotKeyDisplayName() const override { return std::string(quorvel::ui::GlobalHotKey::displayName); }

private:
    void requestQuit();
    void reopen();
    void updateTray();
    void togglePopover();
    void placePopover();
    QWidget* makeWindow(const std::string& identifier);
    std::optional<std::string> bundlePathOf(std::int32_t pid) const;

    // Seams of the main thread and the desktop.
    quorvel::ui::QtMainExecutor main_;
    quorvel::ui::QtScheduler scheduler_;
    const quorvel::Clock& clock_ = quorvel::systemClock();
    std::shared_ptr<UserDefaults> defaults_;
    DefaultsKeyValues keyValues_{defaults_};
    quorvel::ui::LinuxSystemEvents systemEvents_{quorvel::systemClock(), false};
    quorvel::ui::QtFolderWatcher watcher_;
    quorvel::ui::SessionBusOpenRequests openRequests_;
    quorvel::ui::XcbHotKeyBackend hotKeyBackend_;
    quorvel::ui::HotKeyRegistry hotKeys_{hotKeyBackend_, main_};
    quorvel::ui::DesktopEntryDirectory appDirectory_;
    // The suite's own floating bar, shown while this app hosts the suite.
    quorvel::ui::WidgetPanelBackend suitePanels_;
    std::shared_ptr<DesktopNotifier> notifier_;
    IntentRouter router_;
    std::shared_ptr<WindowOpener> opener_;

    // The long-lived objects, in this order.
    std::unique_ptr<MonitorStore> monitor_;
    std::unique_ptr<quorvel::ui::SuiteParticipant> suite_;
    std::shared_ptr<CleanupStore> cleanup_;
    std::function<void()> onReopen_;
    std::shared_ptr<IntentMonitorAdapter> intentMonitor_;
    std::shared_ptr<IntentCleanupAdapter> intentCleanup_;
    std::unique_ptr<ParticipantDesktopSuite> desktopSuite_;
    QtFloatingBackend floatingBackend_;
    std::unique_ptr<X11DockDesktop> dockDesktop_;
    std::unique_ptr<DesktopController> desktop_;

    // The surfaces and services over them.
    std::unique_ptr<MonitorModelAdapter> monitorView_;
    std::unique_ptr<CleanupModelAdapter> cleanupView_;
    std::unique_ptr<SuiteModelAdapter> suiteView_;
    ProcRunningApps runningApps_{[this](std::int32_t pid) { return bundlePathOf(pid); }};
    X11WindowCloser windowCloser_;
    AppQuitter quitter_{runningApps_, &windowCloser_};
    // The rows' Quit: only apps the quitter may ask (never this program or pid 1).
    DesktopAppActions rowQuit_{quitter_, nullptr, nullptr};
    QtSaveDialog saveDialog_;
    std::unique_ptr<QuitRule> quitRule_;
    LiveActionSampler actionSampler_;
    std::unique_ptr<DesktopActions> actions_;
    std::unique_ptr<ActionsBusService> busService_;
    std::map<std::string, QPointer<QWidget>> windows_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QMenu> trayMenu_;
    std::vector<QImage> trayImages_;  // what the tray shows now
    SquareImageKey trayKey_;
    QColor trayForeground_;
    QString trayTip_;
    QPointer<QWidget> popover_;
    std::vector<quorvel::Subscription> tokens_;
    std::unique_ptr<QSocketNotifier> quitNotifier_;
    std::unique_ptr<ReopenServer> reopenServer_;
    bool quitting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

DesktopApp::DesktopApp(const SuiteLaunch& launch, std::vector<std::string> arguments, std::string reopenPath)
        : defaults_(launch.defaults),
          notifier_(std::make_shared<DesktopNotifier>(QDBusConnection::sessionBus(), quorvel::systemClock())),
          router_(quorvel::systemClock(), [this](std::string_view id) { return BrenlixWindows::isOpen(*this, id); }),
          opener_(std::shared_ptr<WindowOpener>(std::shared_ptr<WindowOpener>{}, this)),
          floatingBackend_([this] { return dockDesktop_ && dockDesktop_->isCompositing(); }, this) {
    // 1. The monitor model.
    monitor_ = std::make_unique<MonitorStore>(
        MonitorStoreServices{main_, scheduler_, clock_, defaults_, nullptr, notifier_, std::move(arguments)});
    // 2. The suite participant, whose open handler opens the dashboard.
    quorvel::ui::SuiteDesktop desktop{quorvel::systemClock(),
                                      scheduler_,
                                      main_,
                                      keyValues_,
                                      quorvel::ui::TrayStatusItem::factory(
                                          keyValues_,
                                          [](quorvel::ui::SuiteParticipant& participant) -> QWidget* {
                                              return new quorvel::ui::SuitePopover(participant);
                                          }),
                                      &watcher_,
                                      &openRequests_,
                                      &systemEvents_,
                                      &suitePanels_,
                                      &hotKeys_,
                                      &appDirectory_};
    std::weak_ptr<bool> alive = alive_;
    MonitorStore* monitor = monitor_.get();
    quorvel::ui::SuiteParticipant::Options options;
    options.observeSystem = true;
    options.onOpen = [monitor, alive] {
        if (alive.lock()) monitor->openDashboard();
    };
    suite_ = std::make_unique<quorvel::ui::SuiteParticipant>(quorvel::suite::SuiteApp::brenlix, launch.folders,
                                                             desktop, std::move(options));
    // 3. The cleanup model.
    cleanup_ = std::make_shared<CleanupStore>(main_, makeSessionCleanupService());
    // 4. The reopen hook.
    onReopen_ = [this, alive] {
        if (alive.lock()) reopen();
    };
    // 5. The intent router's references.
    intentMonitor_ = std::make_shared<IntentMonitorAdapter>(*monitor_);
    intentCleanup_ = std::make_shared<IntentCleanupAdapter>(*cleanup_);
    router_.setMonitor(intentMonitor_);
    router_.setCleanup(intentCleanup_);
    monitor_->servePendingWindowRequest = [this, alive] {
        if (alive.lock()) router_.servePending();
    };
    // 6. The desktop controller.
    desktopSuite_ = std::make_unique<ParticipantDesktopSuite>(*suite_);
    dockDesktop_ = std::make_unique<X11DockDesktop>([this](std::int32_t pid) { return bundlePathOf(pid); });
    desktop_ = std::make_unique<DesktopController>(
        *monitor_, *desktopSuite_,
        DesktopControllerParts{main_, hotKeys_,
                               std::make_unique<FloatingMonitorController>(*monitor_, floatingBackend_, defaults_,
                                                                           scheduler_),
                               std::make_unique<DockBadgeController>(*monitor_, *dockDesktop_)});
    dockDesktop_->onPointer = [this, alive](Point p) {
        if (alive.lock() && desktop_) desktop_->dock().pointerMoved(p);
    };

    quitRule_ = std::make_unique<QuitRule>(*this, cleanup_);

    // Surfaces.
    monitorView_ = std::make_unique<MonitorModelAdapter>(*monitor_);
    cleanupView_ = std::make_unique<CleanupModelAdapter>(*cleanup_);
    suiteView_ = std::make_unique<SuiteModelAdapter>(*suite_);
    actions_ = std::make_unique<DesktopActions>(router_, actionSampler_, main_);
    busService_ = std::make_unique<ActionsBusService>(*actions_, QDBusConnection::sessionBus());
    if (!busService_->start()) log().error("The desktop actions are not on the session bus");

    tray_ = std::make_unique<QSystemTrayIcon>();
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->addAction(QStringLiteral("Open Dashboard"), [this] { openWindow("dashboard"); });
    trayMenu_->addAction(QStringLiteral("Settings"), [this] { openWindow("settings"); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Quit Quorvel Brenlix"), [this] { requestQuit(); });
    tray_->setContextMenu(trayMenu_.get());
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePopover();
    });
    auto trayChange = [this](const auto&) { updateTray(); };
    tokens_.push_back(monitor_->glance.subscribe(trayChange));
    tokens_.push_back(monitor_->menuBarDisplay.subscribe(trayChange));
    tokens_.push_back(monitor_->hasUndeliveredAlert.subscribe(trayChange));
    tokens_.push_back(suite_->changed().subscribe([this] { updateTray(); }));
    updateTray();

    // The window-opening action: once now, so reopen, the suite's open
    // request and "--open" work even while the own icon is hidden.
    main_.post([this, alive] {
        if (alive.lock()) monitor_->adoptOpenWindow(opener_);
    });

    // Quit requests: signals through a pipe, the session manager, our menus.
    if (QuitSignals* quitSignals = QuitSignals::install()) {
        quitNotifier_ = std::make_unique<QSocketNotifier>(quitSignals->fd(), QSocketNotifier::Read);
        QObject::connect(quitNotifier_.get(), &QSocketNotifier::activated, [this, quitSignals] {
            bool any = false;
            while (quitSignals->take()) any = true;
            if (any) requestQuit();
        });
    }
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [this](QSessionManager&) { requestQuit(); });

    reopenServer_ = std::make_unique<ReopenServer>(std::move(reopenPath), [this, alive] {
        if (alive.lock() && onReopen_) onReopen_();
    });
    if (!reopenServer_->listen()) reopenServer_.reset();
}

DesktopApp::~DesktopApp() {
    *alive_ = false;
    reopenServer_.reset();
    quitNotifier_.reset();
    QuitSignals::uninstall();
    tokens_.clear();
    delete popover_.data();
    for (auto& [id, window] : windows_) delete window.data();
    windows_.clear();
    tray_.reset();
}

void DesktopApp::requestQuit() {
    if (quitting_) return;
    const auto reply = quitRule_->quit(scheduler_, [] { QCoreApplication::quit(); });
    quitting_ = reply == QuitRule::Reply::terminateNow;
}

void DesktopApp::reopen() {
    const double arrivedAt = router_.uptime();
    std::weak_ptr<bool> alive = alive_;
    scheduler_.after(std::chrono::milliseconds(500), [this, alive, arrivedAt] {
        if (!alive.lock()) return;
        if (!router_.reopenOpensDashboard(arrivedAt)) return;
        if (!suite_ || suite_->showsOwnIcon()) return;
        if (monitor_) monitor_->openDashboard();
    });
}

void DesktopApp::updateTray() {
    if (!tray_) return;
    const bool shows = suite_->showsOwnIcon();
    if (shows) {
        // Trays give square slots; Qt picks the size that fits. Most glances
        // change nothing visible: they are neither drawn again nor handed to
        // the tray, which would repaint it and resend it to the panel.
        const auto& glance = monitor_->glance.get();
        const MenuBarDisplay display = monitor_->menuBarDisplay.get();
        const bool badge = monitor_->hasUndeliveredAlert.get();
        const QColor foreground = quorvel::ui::trayForeground();
        const SquareImageKey key = squareImageKey(glance, display, badge);
        if (trayImages_.empty() || key != trayKey_ || foreground != trayForeground_) {
            std::vector<QImage> images;
            for (int side : {16, 24, 48}) images.push_back(squareMenuBarImage(glance, display, badge, side, foreground));
            if (images != trayImages_) {
                QIcon icon;
                for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
                tray_->setIcon(icon);
                trayImages_ = std::move(images);
            }
            trayKey_ = key;
            trayForeground_ = foreground;
        }
        const QString tip = QString::fromStdString(MenuBarLabel::accessibilityText(monitor_->glance.get()));
        if (tip != trayTip_) {
            tray_->setToolTip(tip);
            trayTip_ = tip;
        }
    }
    if (shows != tray_->isVisible()) {
        tray_->setVisible(shows);
        // Shown again: hand the window-opening action over once more.
        if (shows) monitor_->adoptOpenWindow(opener_);
        if (!shows && popover_) popover_->hide();
    }
}

// Calls `fn` whenever the watched widget changes size.
class ResizeWatcher final : public QObject {
public:
    ResizeWatcher(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) fn_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fn_;
};

void DesktopApp::togglePopover() {
    if (popover_ && popover_->isVisible()) {
        popover_->hide();
        return;
    }
    if (!popover_) {
        auto* frame = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        frame->setObjectName(QStringLiteral("popover"));
        frame->setWindowTitle(QStringLiteral("Quorvel Brenlix Popover"));
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        // The popup follows its content's height (the lists fill in later).
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new MonitorPopover(*monitorView_, *suiteView_, *this, frame));
        frame->installEventFilter(new ResizeWatcher(frame, [this] { placePopover(); }));
        popover_ = frame;
    }
    popover_->show();
    placePopover();
}

void DesktopApp::placePopover() {
    if (!popover_ || !tray_) return;
    const QRect icon = tray_->geometry();
    const QPoint anchor = icon.isValid() ? icon.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QSize size = popover_->size();
    const bool upper = anchor.y() < area.center().y();
    // Below an icon in the upper half of the screen, above one in the lower.
    QRect frame(QPoint(anchor.x() - size.width() / 2, 0), size);
    if (upper) {
        frame.moveTop(icon.isValid() ? icon.bottom() + 4 : anchor.y());
    } else {
        frame.moveBottom(icon.isValid() ? icon.top() - 4 : anchor.y());
    }
    frame.moveLeft(std::clamp(frame.left(), area.left() + 4, std::max(area.left() + 4, area.right() - 4 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top() + 4, std::max(area.top() + 4, area.bottom() - 4 - frame.height())));
    if (frame.topLeft() != popover_->pos()) popover_->move(frame.topLeft());
}

QWidget* DesktopApp::makeWindow(const std::string& identifier) {
    QWidget* window = nullptr;
    if (identifier == "dashboard") {
        window = new DashboardWindow(*monitorView_, *suiteView_, *this);
    } else if (identifier == "cleanup") {
        window = new CleanupWindow(
            *cleanupView_, HomeFolder::fromPasswordDatabase().value_or(std::filesystem::path()).string(),
            [this](const CleanupReport& report, ReportFormat format) {
                ReportExporter::exportReport(report,
                                             format == ReportFormat::markdown ? ReportExporter::Format::markdown
                                                                              : ReportExporter::Format::json,
                                             saveDialog_);
            },
            [] {});
    } else if (identifier == "settings") {
        window = new SettingsWindow(SettingsWindow::Services{
            *monitorView_, *suiteView_, *this, LoginItem::forThisProgram(),
            [this] { return dockDesktop_ && dockDesktop_->canReadDock(); }, nullptr,
            [this] { return dockDesktop_ && dockDesktop_->isCompositing(); }});
    } else {
        return nullptr;
    }
    const WindowSpec& spec = windowSpecs().at(identifier);
    window->setObjectName(QString::fromStdString(identifier));
    window->setProperty("brenlixWindow", QString::fromStdString(identifier));
    window->setWindowTitle(QString::fromUtf8(spec.title));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (spec.firstSize.isValid()) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        window->resize(screen ? firstWindowSize(spec.firstSize, screen->availableGeometry().size()) : spec.firstSize);
    } else {
        window->adjustSize();
        window->setFixedSize(window->sizeHint());
    }
    return window;
}

QSize firstWindowSize(QSize wanted, QSize available) {
    // Room for a title bar and borders, which are not known before mapping.
    const QSize frame(16, 48);
    if (available.isEmpty()) return wanted;
    return wanted.boundedTo((available - frame).expandedTo(QSize(1, 1)));
}

void DesktopApp::openWindow(const std::string& identifier) {
    QPointer<QWidget>& slot = windows_[identifier];
    if (!slot) slot = makeWindow(identifier);
    if (!slot) {
        windows_.erase(identifier);
        return;
    }
    if (slot->isMinimized()) slot->showNormal();
    slot->show();
    slot->raise();
    slot->activateWindow();
}

void DesktopApp::activateApp() {
    for (auto& [id, window] : windows_) {
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}

std::vector<WindowState> DesktopApp::windows() const {
    std::vector<WindowState> list;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const QVariant id = widget->property("brenlixWindow");
        WindowState state;
        if (id.isValid()) state.identifier = id.toString().toStdString();
        state.visible = widget->isVisible() && !widget->isMinimized();
        state.miniaturized = widget->isMinimized();
        list.push_back(std::move(state));
    }
    return list;
}

std::optional<std::int64_t> DesktopApp::runningApplication(const AppGroup& app) {
    return rowQuit_.runningApplication(app);
}

void DesktopApp::quitApplication(const AppGroup& app) { rowQuit_.quitApplication(app); }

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

int runDesktopApp(const SuiteLaunch& launch, const std::vector<std::string>& arguments, std::ostream& err) {
    if (!quorvel::ui::preferX11()) {
        err << "QuorvelBrenlix: no display: the desktop app needs an X11 display (set DISPLAY)\n";
        return 2;
    }
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        // Qt would abort with several lines of its own on a display it cannot open.
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        const bool usable = connection && xcb_connection_has_error(connection) == 0;
        if (connection) xcb_disconnect(connection);
        if (!usable) {
            err << "QuorvelBrenlix: cannot open the display " << display << "\n";
            return 2;
        }
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string domain;
    if (auto* file = dynamic_cast<FileUserDefaults*>(launch.defaults.get())) domain = file->file().string();
    const std::string folder = launch.folders.empty() ? std::string() : launch.folders.front().url().string();
    const std::optional<std::string> reopenPath =
        ReopenChannel::socketPath(runtime ? runtime : "", ::getuid(), domain, folder);
    // A running instance takes this start as its reopen event.
    if (reopenPath && sendReopen(*reopenPath)) return 0;

    static int argc = 1;
    static std::string program = arguments.empty() ? std::string("quorvel-brenlix") : arguments.front();
    static char* argv[] = {program.data(), nullptr};
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb") &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        err << "QuorvelBrenlix: no X11 display: the desktop app needs one\n";
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Quorvel Brenlix"));
    QApplication::setDesktopFileName(QStringLiteral("com.quorvel.brenlix"));
    QApplication::setQuitOnLastWindowClosed(false);
    installJournalLog();
    applyAppearance(portalPrefersDark().value_or(false));
    int status = 0;
    {
        DesktopApp app(launch, arguments, reopenPath.value_or(std::string()));
        status = application.exec();
    }
    quorvel::setLogSink(nullptr);
    return status;
}

}  // namespace brenlix::app
