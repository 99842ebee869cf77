#include "QuorvelBrenlix/Shell/Linux/DesktopApp.h"

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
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
#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "QuorvelBrenlix/Models/IntentBridges.h"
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
#include "QuorvelBrenlix/Shell/ReopenChannel.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"
#include "QuorvelBrenlix/Views/DashboardWindow.h"
#include "QuorvelBrenlix/Views/DesktopAdapters.h"
#include "QuorvelBrenlix/Views/ModelAdapters.h"
#include "QuorvelBrenlix/Views/MonitorPopover.h"
#include "QuorvelBrenlix/Views/ReportSaveDialog.h"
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
    void setDarkAppearance(bool dark) override {
        if (auto* appearance = AppearanceFollower::current()) {
            appearance->force(dark);
        } else {
            applyAppearance(dark);
        }
    }
    // WindowRegistry
    std::vector<WindowState> windows() const override;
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
    // The own icon shows only where a tray can hold it.
    bool ownIconShows() const { return trayAvailable_ && suite_ && suite_->showsOwnIcon(); }
    void checkTray();
    void updateTray();
    void togglePopover();
    void placePopover();
    QWidget* makeWindow(const std::string& identifier);
    static QWidget* scrollingWhenTall(QWidget* content);
    std::optional<std::string> bundlePathOf(std::int32_t pid) const;

    // Seams of the main thread and the desktop.
    quorvel::ui::QtMainExecutor main_;
    quorvel::ui::QtScheduler scheduler_;
    const quorvel::Clock& clock_ = quorvel::systemClock();
    std::shared_ptr<UserDefaults> defaults_;             // the monitor's: the standard domain
    std::shared_ptr<UserDefaults> participantDefaults_;  // the suite participant's: QA under "--suite-folder"
    DefaultsKeyValues keyValues_{participantDefaults_};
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
    std::function<void(const std::string&)> onReopen_;
    IntentWiring intents_;
    std::unique_ptr<ParticipantDesktopSuite> desktopSuite_;
    QtFloatingBackend floatingBackend_;
    std::unique_ptr<X11DockDesktop> dockDesktop_;
    std::unique_ptr<DesktopController> desktop_;

    // The surfaces and services over them.
    std::unique_ptr<MonitorStoreAdapter> monitorView_;
    std::unique_ptr<CleanupStoreAdapter> cleanupView_;
    std::unique_ptr<SuiteParticipantAdapter> suiteView_;
    ProcRunningApps runningApps_{[this](std::int32_t pid) { return bundlePathOf(pid); }};
    X11WindowCloser windowCloser_;
    AppQuitter quitter_{runningApps_, &windowCloser_};
    // The rows' Quit: only apps the quitter may ask (never this program or pid 1).
    DesktopAppActions rowQuit_{quitter_, nullptr, nullptr};
    std::unique_ptr<QuitRule> quitRule_;
    LiveActionSampler actionSampler_;
    std::unique_ptr<DesktopActions> actions_;
    std::unique_ptr<ActionsBusService> busService_;
    std::map<std::string, QPointer<QWidget>> windows_;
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
    std::unique_ptr<QSocketNotifier> quitNotifier_;
    std::unique_ptr<ReopenServer> reopenServer_;
    bool quitting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

DesktopApp::DesktopApp(const SuiteLaunch& launch, std::vector<std::string> arguments, std::string reopenPath)
        : defaults_(launch.monitorDefaults),
          participantDefaults_(launch.defaults),
          notifier_(std::make_shared<DesktopNotifier>(QDBusConnection::sessionBus(), quorvel::systemClock())),
          router_(quorvel::systemClock(), windowOpenTest(*this)),
          opener_(std::shared_ptr<WindowOpener>(std::shared_ptr<WindowOpener>{}, this)),
          floatingBackend_([this] { return dockDesktop_ && dockDesktop_->isCompositing(); }, this) {
    // 1. The monitor model.
    monitor_ = std::make_unique<MonitorStore>(
        MonitorStoreServices{main_, scheduler_, clock_, defaults_, nullptr, notifier_, std::move(arguments)});
    tokens_.push_back(systemEvents_.onDidWake([this] { monitor_->didWake(); }));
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
    onReopen_ = [this, alive](const std::string& window) {
        if (alive.lock()) reopen(window);
    };
    // 5. The intent router's references.
    intents_ = connectIntents(router_, *monitor_, *cleanup_);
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
    monitorView_ = std::make_unique<MonitorStoreAdapter>(*monitor_);
    cleanupView_ = std::make_unique<CleanupStoreAdapter>(*cleanup_);
    suiteView_ = std::make_unique<SuiteParticipantAdapter>(*suite_);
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
    trayAvailable_ = QSystemTrayIcon::isSystemTrayAvailable();
    updateTray();
    QObject::connect(&trayWatch_, &QTimer::timeout, [this] { checkTray(); });
    trayWatch_.start(std::chrono::seconds(2));
    // A desktop that turns light or dark usually redraws its panel too: the
    // tray's ink is chosen again once the panel has changed.
    if (auto* appearance = AppearanceFollower::current()) {
        std::weak_ptr<bool> alive = alive_;
        appearance->onApplied = [this, alive](bool) {
            if (!alive.lock()) return;
            for (int ms : {0, 1000, 3000})
                scheduler_.after(std::chrono::milliseconds(ms), [this, alive] {
                    if (alive.lock()) updateTray();
                });
        };
    }

    // The window-opening action: once now, so reopen, the suite's open
    // request and "--open" work even while the own icon is hidden.
    main_.post([this, alive] {
        if (alive.lock()) monitor_->adoptOpenWindow(opener_);
    });
    // Without a tray nothing else would lead to the app. A panel started
    // with the session may still be coming: give it a moment first.
    if (!trayAvailable_) {
        scheduler_.after(std::chrono::milliseconds(1500), [this, alive] {
            if (!alive.lock()) return;
            checkTray();
            if (trayAvailable_) return;
            log().info("No system tray: the own icon counts as hidden, so the dashboard opens at start and on reopen");
            // A window that "--open" asked for is already a way in.
            for (const auto& [id, spec] : windowSpecs())
                if (BrenlixWindows::isOpen(*this, id)) return;
            monitor_->openDashboard();
        });
    }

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

    reopenServer_ = std::make_unique<ReopenServer>(std::move(reopenPath), [this, alive](const std::string& window) {
        if (alive.lock() && onReopen_) onReopen_(window);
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

void DesktopApp::reopen(const std::string& window) {
    if (!window.empty()) {
        // The start asked for this window by name: open it whatever the icon.
        if (windowSpecs().count(window)) openWindow(window);
        return;
    }
    const double arrivedAt = router_.uptime();
    std::weak_ptr<bool> alive = alive_;
    scheduler_.after(std::chrono::milliseconds(500), [this, alive, arrivedAt] {
        if (!alive.lock()) return;
        if (!router_.reopenOpensDashboard(arrivedAt)) return;
        if (!suite_ || ownIconShows()) return;
        if (monitor_) monitor_->openDashboard();
    });
}

void DesktopApp::checkTray() {
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (available == trayAvailable_) return;
    trayAvailable_ = available;
    log().info(available ? "A system tray is available: the own icon shows as usual"
                         : "The system tray went away: the own icon counts as hidden");
    updateTray();
}

void DesktopApp::updateTray() {
    if (!tray_) return;
    const bool shows = ownIconShows();
    if (shows) {
        // Trays give square slots; Qt picks the size that fits. Most glances
        // change nothing visible: they are neither drawn again nor handed to
        // the tray, which would repaint it and resend it to the panel.
        const auto& glance = monitor_->glance.get();
        const MenuBarDisplay display = monitor_->menuBarDisplay.get();
        const bool badge = monitor_->hasUndeliveredAlert.get();
        const QColor foreground = quorvel::ui::trayForeground(tray_->isVisible() ? tray_->geometry() : QRect());
        const TrayIconKey key = trayIconKey(glance, display, badge);
        if (trayImages_.empty() || key != trayKey_ || foreground != trayForeground_) {
            const MenuBarLabelContent content = MenuBarLabel::content(glance, display, badge);
            std::vector<QImage> images;
            for (int side : trayIconSides) images.push_back(trayIconImage(content, side, foreground));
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
        // The tray takes the icon in a moment later; only then can its
        // background be seen and the foreground chosen against it.
        if (shows) {
            std::weak_ptr<bool> alive = alive_;
            for (int ms : {300, 1000, 3000})
                scheduler_.after(std::chrono::milliseconds(ms), [this, alive] {
                    if (alive.lock()) updateTray();
                });
        }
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
            // The dialog belongs to the cleanup window, which it raises first.
            [this](const CleanupReport& report, ReportExporter::Format format) {
                reportExport(windows_["cleanup"].data())(report, format);
            },
            [] {});
    } else if (identifier == "settings") {
        auto* form = new SettingsWindow(SettingsWindow::Services{
            *monitorView_, *suiteView_, *this, LoginItem::forThisProgram(),
            [this] { return dockDesktop_ && dockDesktop_->canReadDock(); }, kitSuiteSection(*suite_),
            [this] { return dockDesktop_ && dockDesktop_->isCompositing(); }});
        form->adjustSize();
        window = scrollingWhenTall(form);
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
    }
    return window;
}

// A window as large as its content, which scrolls where the content is
// taller than the screen's free area (the settings form on an 800-row
// screen) instead of running under the panel.
QWidget* DesktopApp::scrollingWhenTall(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's own controls take the focus, not the area.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    auto fit = [area, content] {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        const QSize wanted = content->size();
        const QSize room = screen ? firstWindowSize(wanted, screen->availableGeometry().size()) : wanted;
        const bool scrolls = room.height() < wanted.height();
        const int bar = scrolls ? area->verticalScrollBar()->sizeHint().width() : 0;
        area->setFixedSize(wanted.width() + bar, room.height());
    };
    content->installEventFilter(new ResizeWatcher(area, fit));
    fit();
    return area;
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
    for (QWidget* widget : QApplication::topLevelWidgets()) list.push_back(windowStateOf(*widget));
    return list;
}

WindowState windowStateOf(const QWidget& widget) {
    WindowState state;
    const QVariant id = widget.property("brenlixWindow");
    if (id.isValid()) state.identifier = id.toString().toStdString();
    state.visible = widget.isVisible() && !widget.isMinimized();
    state.miniaturized = widget.isVisible() && widget.isMinimized();
    return state;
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

namespace {

// The window "--open" names, as a second start hands it on.
std::string openOption(const std::vector<std::string>& arguments) {
    const auto it = std::find(arguments.begin(), arguments.end(), "--open");
    if (it == arguments.end() || std::next(it) == arguments.end()) return {};
    return ReopenChannel::knownWindow(*std::next(it));
}

// The journal (or standard error) for the whole start, also for the lines
// of a start that ends early.
struct JournalForThisRun {
    JournalForThisRun() { installJournalLog(); }
    ~JournalForThisRun() { quorvel::setLogSink(nullptr); }
};

}  // namespace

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
    JournalForThisRun journal;
    const Environment environment = processEnvironment();
    std::string domain;
    if (auto* file = dynamic_cast<FileUserDefaults*>(launch.defaults.get())) domain = file->file().string();
    const std::string folder = launch.folders.empty() ? std::string() : launch.folders.front().url().string();
    const std::optional<std::string> reopenPath =
        ReopenChannel::socketPath(environmentValue(environment, "XDG_RUNTIME_DIR").value_or(""), ::getuid(), domain,
                                  folder, environmentValue(environment, "TMPDIR").value_or(""));
    // A running instance of this user takes this start as its reopen event.
    if (reopenPath && sendReopen(*reopenPath, openOption(arguments))) return 0;

    static int argc = 1;
    static std::string program = arguments.empty() ? std::string("quorvel-brenlix") : arguments.front();
    static char* argv[] = {program.data(), nullptr};
    QApplication application(argc, argv);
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
    QApplication::setQuitOnLastWindowClosed(false);
    applyLaunchRole(environment);
    // Light until the desktop's choice arrives (it is not waited for).
    applyAppearance(false);
    AppearanceFollower appearance(QDBusConnection::sessionBus());
    int status = 0;
    {
        DesktopApp app(launch, arguments, reopenPath.value_or(std::string()));
        status = application.exec();
    }
    return status;
}

}  // namespace brenlix::app
