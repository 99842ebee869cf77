/*
 * Offers the desktop actions over D-Bus and answers a call only after checking who sent it. A call
 * passes from handleMessage, which filters it and queues it to this object's thread, to dispatch,
 * which looks up the caller's uid, and then to answer, which runs the action and replies. start()
 * has to succeed before clients can reach the service by name. Lookups and actions finish through
 * callbacks that use this object, so these are wrapped by lifetime_, which the destructor ends
 * first.
 */
#include "QuorvelBrenlix/Services/Qt/ActionsBusService.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QStringList>

#include "Foundation/Log.h"

namespace brenlix::app {
namespace {

const quorvel::Logger& log() {
    static const quorvel::Logger logger("com.quorvel.brenlix", "actions");
    return logger;
}

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void BusCallerUidLookup::lookup(const QDBusConnection& bus, const QString& sender,
                                std::function<void(std::optional<uid_t>)> done) {
    QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetConnectionUnixUser");
    ask << sender;
    // The watcher has no parent and deletes itself once finished, so it does not depend on the
    // lookup object staying alive. After 3000 ms without an answer the call ends as an error, and
    // `done` gets nothing.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 3000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* call) {
                         // The typed reply also checks the signature: an answer that is not a uint
                         // counts as an error.
                         QDBusPendingReply<uint> answer = *call;
                         call->deleteLater();
                         if (answer.isError())
                             done(std::nullopt);
                         else
                             done(static_cast<uid_t>(answer.value()));
                     });
}

ActionsBusService::ActionsBusService(DesktopActions& actions, QDBusConnection bus,
                                     std::unique_ptr<CallerUidLookup> lookup, uid_t ourUid)
        : actions_(actions),
          bus_(std::move(bus)),
          lookup_(lookup ? std::move(lookup) : std::make_unique<BusCallerUidLookup>()),
          ourUid_(ourUid) {}

ActionsBusService::~ActionsBusService() {
    lifetime_.end();
    // Gives back only what start() obtained, and the name before the object, so the name does not
    // point to an object already removed.
    if (ownsName_) bus_.unregisterService(q(ActionCatalog::busName));
    if (registered_) bus_.unregisterObject(q(ActionCatalog::objectPath));
}

bool ActionsBusService::start() {
    if (!bus_.isConnected()) {
        log().error("No session bus: the desktop actions are not offered");
        return false;
    }
    // The object comes before the name, so a client that sees the name appear already finds the
    // object. SingleNode covers this path alone, not paths below it.
    registered_ = bus_.registerVirtualObject(q(ActionCatalog::objectPath), this, QDBusConnection::SingleNode);
    if (!registered_) {
        log().error("Cannot register the desktop actions object on the session bus");
        return false;
    }
    ownsName_ = bus_.registerService(q(ActionCatalog::busName));
    // The object stays registered here; registered_ is still true, so the destructor removes it.
    if (!ownsName_) {
        log().error("Cannot own com.quorvel.brenlix on the session bus: " + bus_.lastError().message().toStdString());
        return false;
    }
    return true;
}

QString ActionsBusService::introspect(const QString&) const {
    return q(ActionCatalog::introspectionXml());
}

bool ActionsBusService::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // False leaves the message to Qt, which does its own handling of calls that no one has
    // claimed.
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface();
    // D-Bus lets a method call leave out its interface; the member name alone then decides.
    if (!interface.isEmpty() && interface != q(ActionCatalog::interfaceName)) return false;
    bool known = false;
    for (const ActionInfo& action : ActionCatalog::all) known = known || message.member() == q(action.method);
    if (!known) return false;

    // The bus may hand messages over on a thread of its own; the actions
    // and the models live on the main thread.
    QDBusMessage call = message;
    // The lambda holds its own copy of the message, because the reference passed in need not
    // outlive this function.
    QMetaObject::invokeMethod(
        this, [this, call] { dispatch(call); }, Qt::QueuedConnection);
    // True claims the call before it has run, so the later steps must send the reply themselves;
    // without one the caller waits until its own timeout.
    return true;
}

void ActionsBusService::dispatch(const QDBusMessage& call) {
    if (!call.arguments().isEmpty()) {
        reply(call.createErrorReply(QDBusError::InvalidArgs, "The actions take no arguments"));
        return;
    }
    // For a received message, service() is the sender's unique bus name, the one the daemon can
    // map to a uid.
    lookup_->lookup(bus_, call.service(), lifetime_.guard([this, call](std::optional<uid_t> caller) {
        if (!ActionAccess::allows(caller, ourUid_)) {
            log().info("Refused a desktop action from " + call.service().toStdString() + " (another user)");
            reply(call.createErrorReply(q(ActionAccess::deniedError), q(ActionAccess::deniedMessage)));
            return;
        }
        answer(call);
    }));
}

void ActionsBusService::answer(const QDBusMessage& call) {
    const QString member = call.member();
    if (member == q(ActionCatalog::memoryInUse.method)) {
        actions_.memoryInUse(lifetime_.guard([this, call](int percent, std::string dialog) {
            // The list becomes the reply's arguments in order, here an int and a string; changing
            // it means changing the introspection data as well.
            reply(call.createReply(QVariantList{percent, QString::fromStdString(dialog)}));
        }));
    } else if (member == q(ActionCatalog::topMemoryApps.method)) {
        actions_.topMemoryApps(lifetime_.guard([this, call](std::vector<std::string> names, std::string dialog) {
            QStringList list;
            for (const std::string& name : names) list << QString::fromStdString(name);
            reply(call.createReply(QVariantList{list, QString::fromStdString(dialog)}));
        }));
    } else {
        // This branch takes whichever catalogue action is not named above, so a new action needs a
        // branch of its own. The empty reply goes out as soon as openCleanup returns and carries
        // no result.
        actions_.openCleanup();
        reply(call.createReply());
    }
}

void ActionsBusService::reply(const QDBusMessage& message) {
    bus_.send(message);
}

}  // namespace brenlix::app
