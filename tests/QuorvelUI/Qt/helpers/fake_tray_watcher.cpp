// A StatusNotifierWatcher on the session bus for the tray tests.
//
//   fake_tray_watcher silent   owns the watcher's name and never answers a call
//   fake_tray_watcher host     answers for a registered host; reads commands:
//                              "item <service>" registers an item (and says so),
//                              "quit" ends
//
// Prints "ready" once it owns the name.

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>
#include <iostream>
#include <string>

namespace {

const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString path = QStringLiteral("/StatusNotifierWatcher");

class Watcher final : public QDBusVirtualObject {
public:
    explicit Watcher(bool answers) : answers_(answers) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (!answers_) return true;  // taken, and left without a reply
        if (message.member() == QLatin1String("GetAll")) {
            QVariantMap properties;
            properties.insert(QStringLiteral("IsStatusNotifierHostRegistered"), true);
            properties.insert(QStringLiteral("RegisteredStatusNotifierItems"), items_);
            properties.insert(QStringLiteral("ProtocolVersion"), 0);
            connection.send(message.createReply(QVariant::fromValue(properties)));
            return true;
        }
        return false;
    }
    void addItem(const QString& item) {
        items_ << item;
        QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("StatusNotifierItemRegistered"));
        signal << item;
        QDBusConnection::sessionBus().send(signal);
    }

private:
    bool answers_;
    QStringList items_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool answers = argc > 1 && std::string(argv[1]) == "host";
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher(answers);
    if (!bus.registerVirtualObject(path, &watcher) || !bus.registerService(service)) {
        std::cerr << "cannot own " << service.toStdString() << "\n";
        return 1;
    }
    if (answers) {
        QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("StatusNotifierHostRegistered"));
        bus.send(signal);
    }
    std::cout << "ready" << std::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            app.quit();
            return;
        }
        if (line.rfind("item ", 0) == 0) {
            watcher.addItem(QString::fromStdString(line.substr(5)));
            std::cout << "registered" << std::endl;
        }
    });
    return app.exec();
}
