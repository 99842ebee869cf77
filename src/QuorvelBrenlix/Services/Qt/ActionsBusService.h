#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Foundation/Lifetime.h"
#include "QuorvelBrenlix/Services/DesktopActions.h"

namespace brenlix::app {

// Finds the uid of the process behind a bus name.
class CallerUidLookup {
public:
    virtual ~CallerUidLookup() = default;
    // `done` runs on the main thread, with nothing when the bus cannot tell.
    virtual void lookup(const QDBusConnection& bus, const QString& sender,
                        std::function<void(std::optional<uid_t>)> done) = 0;
};

// The bus daemon's answer (org.freedesktop.DBus.GetConnectionUnixUser),
// asked without blocking.
class BusCallerUidLookup final : public CallerUidLookup {
public:
    void lookup(const QDBusConnection& bus, const QString& sender,
                std::function<void(std::optional<uid_t>)> done) override;
};

// The desktop actions as methods of com.quorvel.brenlix.Actions at
// /com/quorvel/brenlix, owned under the name com.quorvel.brenlix. Every
// call is answered only after the caller's uid has been found to be ours;
// any other caller gets org.freedesktop.DBus.Error.AccessDenied.
class ActionsBusService final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // `lookup` null: the bus daemon's answer.
    ActionsBusService(DesktopActions& actions, QDBusConnection bus, std::unique_ptr<CallerUidLookup> lookup = {},
                      uid_t ourUid = ::getuid());
    ~ActionsBusService() override;

    // Registers the object, then the name; false (and a log line) when
    // either cannot be had.
    bool start();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void dispatch(const QDBusMessage& call);
    void answer(const QDBusMessage& call);
    void reply(const QDBusMessage& message);

    DesktopActions& actions_;
    QDBusConnection bus_;
    std::unique_ptr<CallerUidLookup> lookup_;
    uid_t ourUid_;
    bool registered_ = false;
    bool ownsName_ = false;
    quorvel::Lifetime lifetime_;
};

}  // namespace brenlix::app
