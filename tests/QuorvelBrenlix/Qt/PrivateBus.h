#pragma once

// A session bus of the test's own: a dbus-daemon with a configuration in a
// temporary folder, optionally able to start services on demand. Its
// address is what the test's connections use; nothing touches the user's
// session bus.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app::testing {

// The one Qt application object of the test program.
inline QCoreApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "QuorvelBrenlixQtTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until `done` holds or the generous bound passes.
inline bool pumpUntil(const std::function<bool()>& done) {
    qtApplication();
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;  // wakes the loop now and then to look at `done`
    tick.start(10);
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(quorvel::testing::patience).count();
    while (!done()) {
        if (elapsed.elapsed() > bound) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct ActivatableService {
    std::string name;
    std::string exec;
};

class PrivateBus {
public:
    // `serviceFolder`: one more folder of service files the bus reads.
    // `otherUsers`: processes of any user may connect, as a peer of another
    // user would (the bus then listens on an abstract socket, which has no
    // file permissions to pass).
    explicit PrivateBus(const std::vector<ActivatableService>& services = {}, const std::string& serviceFolder = {},
                        bool otherUsers = false) {
        const std::string folder = folder_.path().string();
        const std::string listen =
            otherUsers ? "unix:abstract=" + folder_.path().filename().string() : "unix:dir=" + folder;
        for (const ActivatableService& service : services)
            quorvel::testing::writeFile(folder_.path() / "services" / (service.name + ".service"),
                                        "[D-BUS Service]\nName=" + service.name + "\nExec=" + service.exec + "\n");
        quorvel::testing::writeFile(
            folder_.path() / "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <listen>" +
                listen +
                "</listen>\n"
                "  <auth>EXTERNAL</auth>\n  <servicedir>" +
                folder + "/services</servicedir>\n" +
                (serviceFolder.empty() ? std::string() : "  <servicedir>" + serviceFolder + "</servicedir>\n") +
                "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n" +
                (otherUsers ? "    <allow user=\"*\"/>\n" : "") + "  </policy>\n</busconfig>\n");
        daemon_ = std::make_unique<quorvel::testing::ChildProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"--config-file=" + folder + "/bus.conf", "--nofork", "--print-address=1"});
        address_ = daemon_->readLine();
    }
    ~PrivateBus() {
        for (const std::string& name : connections_) QDBusConnection::disconnectFromBus(QString::fromStdString(name));
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

    // A new connection of this process to the bus, closed with the bus.
    QDBusConnection connect() {
        qtApplication();
        static int count = 0;
        const std::string name = "private-bus-" + std::to_string(++count);
        connections_.push_back(name);
        return QDBusConnection::connectToBus(QString::fromStdString(address_), QString::fromStdString(name));
    }

private:
    quorvel::testing::TemporaryFolder folder_{"quorvel-bus"};
    std::unique_ptr<quorvel::testing::ChildProcess> daemon_;
    std::string address_;
    std::vector<std::string> connections_;
};

}  // namespace brenlix::app::testing
