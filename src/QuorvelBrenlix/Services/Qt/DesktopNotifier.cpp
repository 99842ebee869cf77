/*
 * Delivers alerts to the desktop's notification server through a chain of asynchronous D-Bus
 * calls. post() makes a shared Request with a deadline; the chain then asks whether the server is
 * running or can be started, which capabilities it has, and finally sends the notification. The
 * steps draw on the one deadline, and both success and failure end in finish(), which reports to
 * the caller. Nothing here blocks, so several requests can be under way at once, each with its own
 * state.
 */
#include "QuorvelBrenlix/Services/Qt/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <QStringList>
#include <QVariantMap>

#include "QuorvelBrenlix/Services/NotificationRequest.h"

namespace brenlix::app {
namespace {

// Serves as both the bus name and the interface name in the calls below.
const QString notifications = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDBusMessage busDaemonCall(const QString& member) {
    return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          member);
}

}  // namespace

// Held by shared_ptr in the callback of the step under way, so it lives as long as some step can
// still need it.
struct DesktopNotifier::Request {
    Alert alert;
    std::function<void(bool)> done;
    // On the steady clock, so setting the system time neither shortens nor stretches the wait.
    std::chrono::steady_clock::time_point deadline;
    bool finished = false;
};

DesktopNotifier::DesktopNotifier(QDBusConnection bus, const quorvel::Clock& clock, std::chrono::milliseconds bound)
        : bus_(std::move(bus)), clock_(clock), bound_(bound) {}

DesktopNotifier::~DesktopNotifier() = default;

// Whole milliseconds, rounded down: 0.9 ms left gives 0, and so does a deadline already past. It
// must not go negative, because Qt reads a timeout of -1 as its own default.
int DesktopNotifier::remainingMs(const Request& request) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

void DesktopNotifier::finish(const std::shared_ptr<Request>& request, bool delivered) {
    // Lets `done` run at most once. The flag is set and the callback moved out before the call, so
    // a nested finish() returns here and the captured state is freed afterwards.
    if (request->finished) return;
    request->finished = true;
    auto done = std::move(request->done);
    if (done) done(delivered);
}

void DesktopNotifier::post(const Alert& alert, std::function<void(bool)> done) {
    auto request =
        std::make_shared<Request>(Request{alert, std::move(done), std::chrono::steady_clock::now() + bound_});
    if (!bus_.isConnected()) {
        // Answer on a later turn all the same, as callers expect.
        QMetaObject::invokeMethod(
            this, [this, request] { finish(request, false); }, Qt::QueuedConnection);
        return;
    }
    askOwner(std::move(request));
}

// Each step below is a call with the time left as its timeout, so the whole
// request ends within the bound: a call that times out answers an error.
// Watchers are children of the notifier, so nothing answers after it is gone.
void DesktopNotifier::askOwner(std::shared_ptr<Request> request) {
    QDBusMessage ask = busDaemonCall("NameHasOwner");
    ask << notifications;
    // At least 1 ms, so the question is still sent when the time has just run out; the later steps
    // give up at 0 instead.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, std::max(remainingMs(*request), 1)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<bool> answer = *call;
        // deleteLater, because the watcher is still emitting the signal that runs this callback.
        call->deleteLater();
        if (answer.isError())
            finish(request, false);
        else if (answer.value())
            askCapabilities(request);
        else
            askActivatable(request);
    });
}

// A server that the bus starts on demand (dunst, xfce4-notifyd and others)
// owns no name until its first call; it counts as present.
void DesktopNotifier::askActivatable(std::shared_ptr<Request> request) {
    QDBusMessage ask = busDaemonCall("ListActivatableNames");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, std::max(remainingMs(*request), 1)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<QStringList> answer = *call;
        call->deleteLater();
        // Neither running nor startable, or the bus gave no answer: there is no server to show the
        // alert.
        if (answer.isError() || !answer.value().contains(notifications))
            finish(request, false);
        else
            askCapabilities(request);
    });
}

void DesktopNotifier::askCapabilities(std::shared_ptr<Request> request) {
    const int left = remainingMs(*request);
    // The earlier answers may have used up the time; with none left the request fails without
    // contacting the server.
    if (left <= 0) {
        finish(request, false);
        return;
    }
    // The first call to the server itself, on which the bus starts one that is not yet running.
    // The start-up time counts against the deadline too.
    QDBusMessage ask =
        QDBusMessage::createMethodCall(notifications, notificationsPath, notifications, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, left), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<QStringList> answer = *call;
        call->deleteLater();
        // A server that cannot list its capabilities gets plain text.
        notify(request, !answer.isError() && answer.value().contains(QStringLiteral("body-markup")));
    });
}

void DesktopNotifier::notify(std::shared_ptr<Request> request, bool markup) {
    const int left = remainingMs(*request);
    if (left <= 0) {
        finish(request, false);
        return;
    }
    // Built only now, since the escaping of the body depends on the markup answer. The identifier
    // takes the wall time of this step, not of post().
    const NotificationRequest content = makeNotificationRequest(request->alert, clock_.wallNow(), markup);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), q(NotificationRequest::desktopEntry));
    hints.insert(q(NotificationRequest::identifierHint), QString::fromStdString(content.identifier));

    QDBusMessage call = QDBusMessage::createMethodCall(notifications, notificationsPath, notifications, "Notify");
    // Order and types must match the signature of Notify, hence the explicit uint and int. The 0
    // replaces no earlier notification, the empty list offers no buttons, and -1 leaves the
    // display time to the server.
    call << q(NotificationRequest::appName) << uint(0) << q(NotificationRequest::appIcon)
         << QString::fromStdString(content.summary) << QString::fromStdString(content.body) << QStringList() << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, left), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* answer) {
        // The uint is the notification's id, which is not kept. Success means that the server
        // accepted the notification, not that anyone saw it.
        QDBusPendingReply<uint> reply = *answer;
        answer->deleteLater();
        finish(request, !reply.isError());
    });
}

}  // namespace brenlix::app
