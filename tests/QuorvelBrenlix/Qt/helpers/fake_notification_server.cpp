// A small org.freedesktop.Notifications server for the notifier's tests.
// Options: --address ADDRESS (else the starter's or the session bus),
// --markup (announces body-markup), --fail (Notify answers an error),
// --silent (Notify is never answered), --no-capabilities (GetCapabilities
// fails). Prints "ready" once it owns the name, then one tab-separated line
// per Notify: app name, summary, body, desktop-entry hint, identifier hint,
// expire timeout, app icon. Ends with its parent or its bus.
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

struct Options {
    QString address;
    bool markup = false;
    bool fail = false;
    bool silent = false;
    bool noCapabilities = false;
};

class Server final : public QDBusVirtualObject {
public:
    Server(const Options& options, QDBusConnection bus) : options_(options), bus_(bus) {}

    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.Notifications\">"
               "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
               "<method name=\"Notify\"><arg type=\"s\"/><arg type=\"u\"/><arg type=\"s\"/><arg type=\"s\"/>"
               "<arg type=\"s\"/><arg type=\"as\"/><arg type=\"a{sv}\"/><arg type=\"i\"/>"
               "<arg type=\"u\" direction=\"out\"/></method></interface>";
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.member() == "GetCapabilities") {
            if (options_.noCapabilities) {
                bus_.send(message.createErrorReply("org.freedesktop.DBus.Error.Failed", "no capabilities"));
                return true;
            }
            QStringList caps{"body", "actions"};
            if (options_.markup) caps << "body-markup";
            bus_.send(message.createReply(QVariant(caps)));
            return true;
        }
        if (message.member() != "Notify") return false;
        const QVariantList args = message.arguments();
        if (args.size() != 8) {
            bus_.send(message.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs", "eight arguments"));
            return true;
        }
        const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
        const QString line = QStringList{"notify",
                                         args[0].toString(),
                                         args[3].toString(),
                                         args[4].toString(),
                                         hints.value("desktop-entry").toString(),
                                         hints.value("x-quorvel-identifier").toString(),
                                         QString::number(args[7].toInt()),
                                         args[2].toString()}
                                 .join('\t');
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        if (options_.silent) return true;
        if (options_.fail)
            bus_.send(message.createErrorReply("org.freedesktop.DBus.Error.Failed", "refused"));
        else
            bus_.send(message.createReply(QVariant::fromValue(uint(++lastId_))));
        return true;
    }

private:
    Options options_;
    QDBusConnection bus_;
    uint lastId_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Started by the test: die with it. Started by the bus, the parent is a
    // short-lived spawner; the lost connection ends the server instead.
    if (!std::getenv("DBUS_STARTER_ADDRESS")) ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--address" && i + 1 < args.size())
            options.address = args[++i];
        else if (args[i] == "--markup")
            options.markup = true;
        else if (args[i] == "--fail")
            options.fail = true;
        else if (args[i] == "--silent")
            options.silent = true;
        else if (args[i] == "--no-capabilities")
            options.noCapabilities = true;
    }
    if (options.address.isEmpty()) options.address = qEnvironmentVariable("DBUS_STARTER_ADDRESS");
    if (options.address.isEmpty()) options.address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = QDBusConnection::connectToBus(options.address, "server");
    if (!bus.isConnected()) return 2;
    Server server(options, bus);
    if (!bus.registerVirtualObject("/org/freedesktop/Notifications", &server)) return 3;
    if (!bus.registerService("org.freedesktop.Notifications")) return 4;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!bus.isConnected()) app.quit();
    });
    watch.start(100);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
