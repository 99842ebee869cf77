#include "QuorvelBrenlix/Shell/Linux/TrayController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>

#include "Foundation/Log.h"
#include "Foundation/Scheduler.h"
#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Models/WindowOpener.h"
#include "QuorvelBrenlix/Shell/Linux/AppWindows.h"
#include "QuorvelBrenlix/Shell/Linux/Appearance.h"
#include "QuorvelBrenlix/Shell/Linux/ResizeWatcher.h"
#include "QuorvelBrenlix/Views/Content/MenuBarLabel.h"
#include "QuorvelBrenlix/Views/MonitorPopover.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/SuiteParticipant.h"

namespace brenlix::app {

namespace {

const quorvel::Logger& log() {
    static const quorvel::Logger logger("com.quorvel.brenlix", "shell");
    return logger;
}

}  // namespace

TrayController::TrayController(Parts parts) : parts_(std::move(parts)) {
    tray_ = std::make_unique<QSystemTrayIcon>();
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->addAction(QStringLiteral("Open Dashboard"), [this] { parts_.opener->openWindow("dashboard"); });
    trayMenu_->addAction(QStringLiteral("Settings"), [this] { parts_.opener->openWindow("settings"); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Quit Quorvel Brenlix"), [this] { parts_.actions.quitProgram(); });
    tray_->setContextMenu(trayMenu_.get());
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePopover();
    });
    auto trayChange = [this](const auto&) { updateTray(); };
    tokens_.push_back(parts_.monitor.glance.subscribe(trayChange));
    tokens_.push_back(parts_.monitor.menuBarDisplay.subscribe(trayChange));
    tokens_.push_back(parts_.monitor.hasUndeliveredAlert.subscribe(trayChange));
    tokens_.push_back(parts_.suite.changed().subscribe([this] { updateTray(); }));
    trayAvailable_ = QSystemTrayIcon::isSystemTrayAvailable();
    updateTray();
    QObject::connect(&trayWatch_, &QTimer::timeout, [this] { checkTray(); });
    trayWatch_.start(std::chrono::seconds(2));
    // A desktop that turns light or dark usually redraws its panel too: the
    // tray's ink is chosen again once the panel has changed.
    if (auto* appearance = AppearanceFollower::current()) {
        appearance->onApplied = lifetime_.guard([this](bool) { lookAgainAfter({0, 1000, 3000}); });
    }

    // Without a tray nothing else would lead to the app. A panel started
    // with the session may still be coming: give it a moment first.
    if (!trayAvailable_) {
        parts_.scheduler.after(std::chrono::milliseconds(1500), lifetime_.guard([this] {
            checkTray();
            if (trayAvailable_) return;
            log().info("No system tray: the own icon counts as hidden, so the dashboard opens at start and on reopen");
            // A window that "--open" asked for is already a way in.
            if (AppWindows::anyOpen(parts_.windows)) return;
            parts_.monitor.openDashboard();
        }));
    }
}

TrayController::~TrayController() {
    lifetime_.end();
    tokens_.clear();
    delete popover_.data();
    tray_.reset();
}

bool TrayController::ownIconShows() const {
    return trayAvailable_ && parts_.suite.showsOwnIcon();
}

void TrayController::checkTray() {
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (available == trayAvailable_) return;
    trayAvailable_ = available;
    log().info(available ? "A system tray is available: the own icon shows as usual"
                         : "The system tray went away: the own icon counts as hidden");
    updateTray(Panel::lookAgain);
}

void TrayController::lookAgainAfter(std::initializer_list<int> milliseconds) {
    for (int ms : milliseconds) {
        if (ms == 0) {
            updateTray(Panel::lookAgain);
            continue;
        }
        parts_.scheduler.after(std::chrono::milliseconds(ms),
                               lifetime_.guard([this] { updateTray(Panel::lookAgain); }));
    }
}

void TrayController::updateTray(Panel panel) {
    if (!tray_) return;
    const bool shows = ownIconShows();
    if (shows) {
        // Trays give square slots; Qt picks the size that fits. Most glances
        // change nothing visible: they are neither drawn again nor handed to
        // the tray, which would repaint it and resend it to the panel.
        const auto& glance = parts_.monitor.glance.get();
        const MenuBarDisplay display = parts_.monitor.menuBarDisplay.get();
        const bool badge = parts_.monitor.hasUndeliveredAlert.get();
        const QColor foreground = panel == Panel::lookAgain || !trayForeground_.isValid()
                                      ? quorvel::ui::trayForeground(tray_->isVisible() ? tray_->geometry() : QRect())
                                      : trayForeground_;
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
        const QString tip = QString::fromStdString(MenuBarLabel::accessibilityText(parts_.monitor.glance.get()));
        if (tip != trayTip_) {
            tray_->setToolTip(tip);
            trayTip_ = tip;
        }
    }
    if (shows != tray_->isVisible()) {
        tray_->setVisible(shows);
        // Shown again: hand the window-opening action over once more.
        if (shows) parts_.monitor.adoptOpenWindow(parts_.opener);
        if (!shows && popover_) popover_->hide();
        // The tray takes the icon in a moment later; only then can its
        // background be seen and the foreground chosen against it.
        if (shows) lookAgainAfter({300, 1000, 3000});
    }
}

void TrayController::togglePopover() {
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
        layout->addWidget(new MonitorPopover(parts_.monitorView, parts_.suiteView, parts_.actions, frame));
        frame->installEventFilter(new ResizeWatcher(frame, [this] { placePopover(); }));
        popover_ = frame;
    }
    popover_->show();
    placePopover();
}

void TrayController::placePopover() {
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
    frame.moveLeft(
        std::clamp(frame.left(), area.left() + 4, std::max(area.left() + 4, area.right() - 4 - frame.width())));
    frame.moveTop(
        std::clamp(frame.top(), area.top() + 4, std::max(area.top() + 4, area.bottom() - 4 - frame.height())));
    if (frame.topLeft() != popover_->pos()) popover_->move(frame.topLeft());
}

}  // namespace brenlix::app
