// The desktop portal's settings on the session bus, for the appearance
// tests: owns org.freedesktop.portal.Desktop, answers Read for
// org.freedesktop.appearance color-scheme with the scheme it holds, and reads
// commands from its input: "scheme <0|1|2>" sets the scheme and emits
// SettingChanged (then prints "changed"); "quit" ends.
//
//   fake_portal <first scheme>
//
// Prints "ready" once it owns the name.

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <iostream>
#include <string>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
// Used both to register the object and to send the signal, so that a client listening on the path
// it reads from also hears the changes.
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");

class Portal final : public QDBusVirtualObject {
public:
    explicit Portal(uint scheme) : scheme_(scheme) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves the message unhandled, and Qt answers the caller with an error.
        // The NotFound branch below returns true because it has sent its own reply.
        if (message.interface() != settings || message.member() != QLatin1String("Read")) return false;
        const QVariantList args = message.arguments();
        if (args.size() != 2 || args[0].toString() != QLatin1String("org.freedesktop.appearance") ||
            args[1].toString() != QLatin1String("color-scheme")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // Read answers with a variant inside a variant, as the real portal's Read does, while
        // SettingChanged carries a single one. The value has to stay a uint to travel as the D-Bus
        // type that clients expect.
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme_)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
    void set(uint scheme) {
        // Stored before the signal goes out, so a client that answers the signal with a Read gets
        // the new scheme.
        scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(path, settings, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        QDBusConnection::sessionBus().send(signal);
    }

private:
    uint scheme_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Portal portal(argc > 1 ? static_cast<uint>(std::stoul(argv[1])) : 0u);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name: a client that sees the name appear can call Read
    // at once and find it there.
    if (!bus.registerVirtualObject(path, &portal) || !bus.registerService(service)) {
        std::cerr << "cannot own " << service.toStdString() << "\n";
        return 1;
    }
    // std::endl flushes, which matters when the output is a pipe: a parent waiting for this line
    // would otherwise not get it. The same holds for "changed".
    std::cout << "ready" << std::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        // End of input counts as "quit", so the helper does not outlive a parent that closes the
        // pipe. One line is taken per activation, and lines that are no known command are ignored.
        if (!std::getline(std::cin, line) || line == "quit") {
            app.quit();
            return;
        }
        if (line.rfind("scheme ", 0) == 0) {
            portal.set(static_cast<uint>(std::stoul(line.substr(7))));
            std::cout << "changed" << std::endl;
        }
    });
    return app.exec();
}
