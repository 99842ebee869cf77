#pragma once

// The Qt side of the kit's Qt tests: the one application object of the
// test program, its event loop run until a condition holds, and a private
// session bus.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <string>

#include "Support/ChildProcess.h"
#include "Support/ScopedEnvironment.h"

namespace quorvel::ui::testing {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "QuorvelUIQtTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// Runs the event loop until `done` holds, within the shared bound.
template <class Predicate>
bool spinUntil(Predicate done) {
    app();
    QElapsedTimer timer;
    timer.start();
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(quorvel::testing::patience).count();
    while (!done()) {
        if (timer.elapsed() > bound) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A private session bus for one test, its address in the environment of
// the helpers the test starts.
class SessionBus {
public:
    SessionBus()
            : daemon_("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1", "--nopidfile"}),
              address_(daemon_.readLine()),
              environment_("DBUS_SESSION_BUS_ADDRESS", address_.c_str()) {}
    bool ok() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    quorvel::testing::ChildProcess daemon_;
    std::string address_;
    quorvel::testing::ScopedEnvironment environment_;
};

}  // namespace quorvel::ui::testing
