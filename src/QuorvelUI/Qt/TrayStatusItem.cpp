/*
 * Puts the suite's status item in the desktop tray through QSystemTrayIcon and opens a popup
 * window beside it. The constructor shows the icon at level ok; update() later replaces picture
 * and tooltip, and a click leads to togglePopup(), which builds the popup on first use and then
 * reuses it. isVisible() asks the StatusNotifier watcher over D-Bus about this process, or looks
 * at the icon's geometry where no such host runs. withdraw() ends the item for good: withdrawn_
 * and the null icon_ turn later calls into no-ops.
 */
#include "QuorvelUI/Qt/TrayStatusItem.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/SuiteHost.h"
#include "QuorvelUI/SuiteParticipant.h"

namespace quorvel::ui {

namespace {

const char* watcherService = "org.kde.StatusNotifierWatcher";

QIcon markIcon(suite::GlanceLevel level, const std::optional<Rgb>& tint) {
    const QColor colour = tint ? toQColor(*tint) : trayForeground();
    QIcon icon;
    // One pixmap per scale lets Qt pick a sharp one for the screen's pixel ratio instead of
    // stretching the smallest.
    for (double scale : {1.0, 2.0, 3.0}) icon.addPixmap(QPixmap::fromImage(SuiteMarkPainter::image(level, colour, scale)));
    return icon;
}

}  // namespace

bool statusNotifierHostAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcherService).value()) return false;
    QDBusInterface watcher(watcherService, "/StatusNotifierWatcher", watcherService, bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

TrayStatusItem::TrayStatusItem(SuiteHost& host, KeyValueStore& defaults, PopupFactory popup)
    : host_(host), makePopup_(std::move(popup)) {
    // The tray keeps no place of its own here; the shared position still
    // travels with the settings.
    if (auto position = host.participant().settings().statusItemPosition)
        SuiteStatusItemPosition::write(*position, defaults);
    icon_ = new QSystemTrayIcon(this);
    icon_->setIcon(markIcon(suite::GlanceLevel::ok, std::nullopt));
    icon_->setToolTip(QStringLiteral("Quorvel suite"));
    // A context click opens the same popup as a plain one, since the icon has no menu of its own.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) togglePopup();
    });
    icon_->show();
}

TrayStatusItem::~TrayStatusItem() { withdraw(); }

bool TrayStatusItem::registeredWithWatcher() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface watcher(watcherService, "/StatusNotifierWatcher", watcherService, bus);
    const QStringList items = watcher.property("RegisteredStatusNotifierItems").toStringList();
    // For process 4242 the prefix is "org.kde.StatusNotifierItem-4242-"; the closing dash keeps
    // 424 from matching 4242. Items may also be listed under the connection's unique bus name,
    // where the slash does the same job.
    const QString mine = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(::getpid());
    for (const QString& item : items)
        if (item.startsWith(mine) || item.startsWith(bus.baseService() + QLatin1Char('/'))) return true;
    return false;
}

// With a StatusNotifier host, registration is the proof of being shown and the geometry is not
// consulted. Otherwise the icon needs a non-empty rectangle whose centre lies on some screen.
bool TrayStatusItem::isVisible() const {
    if (withdrawn_ || !icon_ || !QSystemTrayIcon::isSystemTrayAvailable() || !icon_->isVisible()) return false;
    if (statusNotifierHostAvailable()) return registeredWithWatcher();
    const QRect where = icon_->geometry();
    return !where.isEmpty() && QGuiApplication::screenAt(where.center()) != nullptr;
}

void TrayStatusItem::update(const MenuBarValues& values, suite::GlanceLevel worst) {
    if (!icon_) return;
    const auto look = StatusItemAppearance::of(values, worst, NumberLocale::current());
    icon_->setIcon(markIcon(worst, look.tint));
    QString tip = QString::fromStdString(look.accessibilityLabel);
    icon_->setToolTip(plainForMarkup(tip));
}

QString TrayStatusItem::toolTip() const { return icon_ ? icon_->toolTip() : QString(); }

void TrayStatusItem::togglePopup() {
    if (!icon_ || withdrawn_) return;
    if (popup_ && popup_->isVisible()) {
        popup_->close();
        return;
    }
    if (!popup_ && makePopup_) {
        popup_ = makePopup_(host_.participant());
        if (!popup_) return;
        popup_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        popup_->setWindowTitle(QStringLiteral("Quorvel Suite"));
        popup_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    if (!popup_) return;
    popup_->adjustSize();
    // Anchored at the icon: below it when it sits in a top panel, above it
    // when the panel is at the bottom; kept on the icon's screen.
    QRect anchor = icon_->geometry();
    // Without a known icon position the popup is anchored at the pointer, which is at the icon
    // after a click.
    if (anchor.isEmpty()) anchor = QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    // The size it will really have: a fixed width can exceed the size hint.
    const QSize size = popup_->size().expandedTo(popup_->sizeHint()).expandedTo(popup_->minimumSize());
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.center().y() < area.center().y() ? anchor.bottom() + 4 : anchor.top() - 4 - size.height();
    // Example: a 24 pixel icon at x 1800 has its centre at 1811, so a popup 320 wide would start
    // at 1651; on an area from 0 to 1919 it is pulled back to 1599. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp does not allow, when the popup is
    // larger than the area.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height()));
    popup_->move(x, y);
    popup_->show();
}

void TrayStatusItem::withdraw() {
    if (withdrawn_) return;
    // Set before anything is closed, so that a call coming back in during the teardown stops at
    // the check above. The destructor's call also ends there if the item was withdrawn earlier.
    withdrawn_ = true;
    if (popup_) {
        popup_->close();
        // The QPointer turns null by itself when the widget is deleted, here or elsewhere.
        delete popup_.data();
    }
    if (icon_) {
        icon_->hide();
        delete icon_;
        icon_ = nullptr;
    }
}

SuiteStatusItemFactory TrayStatusItem::factory(KeyValueStore& defaults, PopupFactory popup) {
    // Both lambdas hold this pointer, so the store must outlive the returned factory.
    KeyValueStore* store = &defaults;
    return SuiteStatusItemFactory{[store] { return SuiteStatusItemPosition::read(*store); },
                                  [store, popup](SuiteHost& host) -> std::unique_ptr<SuiteStatusItem> {
                                      return std::make_unique<TrayStatusItem>(host, *store, popup);
                                  }};
}

}  // namespace quorvel::ui
