/*
 * Keeps a tray icon in step with the suite's values and level, opens a popup from it, and tracks
 * over D-Bus whether a tray host can show it. StatusNotifierWatch asks asynchronously and stores
 * what it hears, so isVisible() reads the last known state of the watcher. update() stores level
 * and tint, and paintIcon() turns them into a new icon when needed. Clicks reach togglePopup(),
 * which makes the popup on first use and lets placePopup() position it. After withdraw() the icon
 * is gone for good and later calls return early.
 */
#include "QuorvelUI/Qt/TrayStatusItem.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/SuiteHost.h"
#include "QuorvelUI/SuiteParticipant.h"

namespace quorvel::ui {

namespace {

const char* watcherService = "org.kde.StatusNotifierWatcher";
const char* watcherPath = "/StatusNotifierWatcher";
// Milliseconds before an unanswered call finishes as an error, which also takes it off the pending
// count.
constexpr int answerMs = 5000;

// Pixmaps at three scales let Qt choose one near the size the tray asks for, instead of enlarging
// the smallest.
QIcon markIcon(suite::GlanceLevel level, const QColor& colour) {
    QIcon icon;
    for (double scale : {1.0, 2.0, 3.0})
        icon.addPixmap(QPixmap::fromImage(SuiteMarkPainter::image(level, colour, scale)));
    return icon;
}

}  // namespace

// ---- the watcher's state ----

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus) : bus_(std::move(bus)) {
    // Without a bus nothing is subscribed or asked; owner_ stays empty, so hostAvailable() stays
    // false.
    if (!bus_.isConnected()) return;
    // Connected with no sender named: naming one makes Qt ask the bus for its
    // owner there and then, and wait for the answer.
    const QString dbus = QStringLiteral("org.freedesktop.DBus");
    bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus"), dbus, QStringLiteral("NameOwnerChanged"),
                 QStringList{QString::fromLatin1(watcherService)}, QString(), this,
                 SLOT(ownerChanged(QString, QString, QString)));
    for (const char* member : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered",
                               "StatusNotifierItemRegistered", "StatusNotifierItemUnregistered"}) {
        bus_.connect(QString(), QString::fromLatin1(watcherPath), QString::fromLatin1(watcherService),
                     QString::fromLatin1(member), this, SLOT(watcherSignal(QDBusMessage)));
    }
    // Asked after subscribing, so an owner change while the answer is under way still arrives as a
    // signal and outdates that answer.
    askOwner();
}

StatusNotifierWatch& StatusNotifierWatch::session() {
    // Never deleted, so it takes no part in the destruction of statics at exit.
    static StatusNotifierWatch* watch = new StatusNotifierWatch(QDBusConnection::sessionBus());
    return *watch;
}

void StatusNotifierWatch::send(const QDBusMessage& question, std::function<void(QDBusPendingCallWatcher&)> answered) {
    // Each question takes a new number. If question 4 is still open when 5 goes out, the answer to
    // 4 lowers pending_ but its callback is skipped.
    const quint64 asked = ++generation_;
    ++pending_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(question, answerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked, answered = std::move(answered)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                --pending_;
                if (asked == generation_) answered(*call);
            });
}

void StatusNotifierWatch::askOwner() {
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << QString::fromLatin1(watcherService);
    send(ask, [this](QDBusPendingCallWatcher& call) {
        const QDBusMessage reply = call.reply();
        // An error, including a timeout or a name nobody owns, counts as an empty owner.
        const QString owner = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                  ? reply.arguments().first().toString()
                                  : QString();
        if (owner.isEmpty()) {
            // Listeners are told only when something known is lost; at startup with no watcher
            // this stays silent.
            if (!owner_.isEmpty() || hostRegistered_) {
                owner_.clear();
                hostRegistered_ = false;
                items_.clear();
                emit changed();
            }
            return;
        }
        owner_ = owner;
        // Needs owner_ set, as the question is addressed to it. changed() waits for that answer,
        // since an owner alone does not make a host available.
        refresh();
    });
}

void StatusNotifierWatch::ownerChanged(const QString& name, const QString&, const QString& after) {
    if (name != QLatin1String(watcherService)) return;
    // Drops answers still due from the former owner, even when no new owner follows and no new
    // question is sent.
    ++generation_;
    owner_ = after;
    hostRegistered_ = false;
    items_.clear();
    emit changed();
    if (!owner_.isEmpty()) refresh();
}

void StatusNotifierWatch::watcherSignal(const QDBusMessage& message) {
    // Only the watcher's owner speaks for it.
    if (owner_.isEmpty() || message.service() != owner_) return;
    // The signal's content is not used: the whole state is read again, so after a burst of signals
    // only the answer to the last question counts.
    refresh();
}

void StatusNotifierWatch::refresh() {
    QDBusMessage ask =
        QDBusMessage::createMethodCall(owner_, QString::fromLatin1(watcherPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    ask << QString::fromLatin1(watcherService);
    send(ask, [this](QDBusPendingCallWatcher& call) {
        const QDBusPendingReply<QVariantMap> reply = call;
        // No answer in time: what was known stays (a busy watcher is not a
        // gone one; NameOwnerChanged tells of that).
        if (reply.isError()) return;
        const QVariantMap properties = reply.value();
        const bool host = properties.value(QStringLiteral("IsStatusNotifierHostRegistered")).toBool();
        const QStringList items = properties.value(QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
        // An unchanged answer ends here, so changed() is not emitted for it.
        if (host == hostRegistered_ && items == items_) return;
        hostRegistered_ = host;
        items_ = items;
        emit changed();
    });
}

bool StatusNotifierWatch::listsItemOf(qint64 pid, const QString& uniqueName) const {
    if (owner_.isEmpty()) return false;
    // The closing dash keeps pid 12 from matching an item of pid 123. The slash after the unique
    // name does the same for ":1.5" and ":1.52", and an empty name is skipped because it would
    // leave just "/" as the prefix.
    const QString mine = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(pid);
    for (const QString& item : items_)
        if (item.startsWith(mine) || (!uniqueName.isEmpty() && item.startsWith(uniqueName + QLatin1Char('/'))))
            return true;
    return false;
}

bool statusNotifierHostAvailable() {
    return StatusNotifierWatch::session().hostAvailable();
}

// ---- the item ----

TrayStatusItem::TrayStatusItem(SuiteHost& host, KeyValueStore& defaults, PopupFactory popup)
        : host_(host), makePopup_(std::move(popup)) {
    // The tray keeps no place of its own here; the shared position still
    // travels with the settings.
    if (auto position = host.participant().settings().statusItemPosition)
        SuiteStatusItemPosition::write(*position, defaults);
    StatusNotifierWatch::session();  // starts listening before the first question
    icon_ = new QSystemTrayIcon(this);
    paintIcon();
    icon_->setToolTip(QStringLiteral("Quorvel suite"));
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context click opens the popup too; other kinds of activation are ignored.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) togglePopup();
    });
    icon_->show();
    // The tray takes the icon in a moment later; only then can its
    // background be seen and the ink chosen against it.
    for (int ms : {300, 1000, 3000}) QTimer::singleShot(ms, this, [this] { paintIcon(true); });
    // A desktop that turns light or dark usually redraws its panel too.
    if (qApp) qApp->installEventFilter(this);
}

bool TrayStatusItem::eventFilter(QObject* watched, QEvent* event) {
    // The popup's lists can change its size while it is open. Placing only moves it, so this does
    // not set off another resize.
    if (watched == popup_ && event->type() == QEvent::Resize) placePopup();
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // Several looks allow for a panel that repaints later than the palette event; a look that
        // finds the same ink draws nothing.
        for (int ms : {0, 1000, 3000}) QTimer::singleShot(ms, this, [this] { paintIcon(true); });
    }
    return QObject::eventFilter(watched, event);
}

TrayStatusItem::~TrayStatusItem() {
    withdraw();
}

void TrayStatusItem::paintIcon(bool lookAtPanel) {
    if (!icon_) return;
    // A look while tinted still renews panelInk_, so the mark has a current ink when the tint goes
    // away.
    if (lookAtPanel || (!tint_ && !panelInk_.isValid()))
        panelInk_ = trayForeground(icon_->isVisible() ? icon_->geometry() : QRect());
    const QColor colour = tint_ ? toQColor(*tint_) : panelInk_;
    // Only the colour is compared, not the level. update() therefore resets foreground_ to an
    // invalid colour, so that a new badge in the same colour is still drawn.
    if (colour == foreground_ && !icon_->icon().isNull()) return;
    foreground_ = colour;
    icon_->setIcon(markIcon(level_, colour));
}

bool TrayStatusItem::isVisible() const {
    if (withdrawn_ || !icon_ || !QSystemTrayIcon::isSystemTrayAvailable() || !icon_->isVisible()) return false;
    const StatusNotifierWatch& watch = StatusNotifierWatch::session();
    // With a host, the watcher's list decides. Without one, the icon's rectangle must be non-empty
    // and have its centre on a screen.
    if (watch.hostAvailable()) return watch.listsItemOf(::getpid(), QDBusConnection::sessionBus().baseService());
    const QRect where = icon_->geometry();
    return !where.isEmpty() && QGuiApplication::screenAt(where.center()) != nullptr;
}

void TrayStatusItem::update(const MenuBarValues& values, suite::GlanceLevel worst) {
    if (!icon_) return;
    const auto look = StatusItemAppearance::of(values, worst, NumberLocale::current());
    if (worst != level_ || look.tint != tint_) foreground_ = QColor();  // draw again
    level_ = worst;
    tint_ = look.tint;
    paintIcon();
    QString tip = QString::fromStdString(look.accessibilityLabel);
    icon_->setToolTip(plainForMarkup(tip));
}

QString TrayStatusItem::toolTip() const {
    return icon_ ? icon_->toolTip() : QString();
}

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
        // Closing only hides the popup, so the next click reuses the widget instead of calling
        // makePopup_ again.
        popup_->setAttribute(Qt::WA_DeleteOnClose, false);
        popup_->installEventFilter(this);
    }
    if (!popup_) return;
    anchor_ = icon_->geometry();
    // With no known icon geometry the pointer stands in. It is stored, so later resizes keep the
    // popup where it opened even if the pointer moves.
    if (anchor_.isEmpty()) anchor_ = QRect(QCursor::pos(), QSize(1, 1));
    popup_->adjustSize();
    placePopup();
    popup_->show();
}

void TrayStatusItem::placePopup() {
    if (!popup_) return;
    // Anchored at the icon: below it when it sits in a top panel, above it
    // when the panel is at the bottom; kept on the icon's screen.
    QScreen* screen = QGuiApplication::screenAt(anchor_.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    // The size it will really have: a fixed width can exceed the size hint.
    const QSize size = popup_->size().expandedTo(popup_->sizeHint()).expandedTo(popup_->minimumSize());
    int x = anchor_.center().x() - size.width() / 2;
    // In a 900-high area starting at 0, an icon spanning 0 to 23 puts the popup at y 27. An icon
    // with its top at 870 puts a 300-high popup at 566.
    int y = anchor_.center().y() < area.center().y() ? anchor_.bottom() + 4 : anchor_.top() - 4 - size.height();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a popup wider than the area starts at its left edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height()));
    if (QPoint(x, y) != popup_->pos()) popup_->move(x, y);
}

void TrayStatusItem::withdraw() {
    if (withdrawn_) return;
    // Set before the teardown, so a togglePopup() reached while the popup closes returns at once,
    // as does the destructor's second call.
    withdrawn_ = true;
    if (popup_) {
        popup_->close();
        delete popup_.data();
    }
    if (icon_) {
        icon_->hide();
        delete icon_;
        // Timers started for paintIcon() may still fire after this; the null pointer makes them
        // return.
        icon_ = nullptr;
    }
}

SuiteStatusItemFactory TrayStatusItem::factory(KeyValueStore& defaults, PopupFactory popup) {
    // Both lambdas hold this pointer, so the store must outlive the factory and its copies.
    KeyValueStore* store = &defaults;
    return SuiteStatusItemFactory{[store] { return SuiteStatusItemPosition::read(*store); },
                                  [store, popup](SuiteHost& host) -> std::unique_ptr<SuiteStatusItem> {
                                      return std::make_unique<TrayStatusItem>(host, *store, popup);
                                  }};
}

}  // namespace quorvel::ui
