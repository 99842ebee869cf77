#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>

#include "QuorvelUI/Qt/QtTestLoop.h"
#include "QuorvelUI/Qt/TrayStatusItem.h"
#include "Support/ChildProcess.h"

namespace quorvel::ui {
namespace {

using quorvel::testing::ChildProcess;
using testing::app;
using testing::spinUntil;

// A private session bus and a connection of the test's own to it.
class PrivateBus {
public:
    PrivateBus()
            : name_(QStringLiteral("tray-watch-%1").arg(++count_)),
              connection_(QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), name_)) {}
    ~PrivateBus() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection& connection() { return connection_; }

private:
    static inline int count_ = 0;
    testing::SessionBus bus_;
    QString name_;
    QDBusConnection connection_;
};

std::string helper() {
    return std::string(QUORVEL_TEST_HELPER_DIR) + "/fake_tray_watcher";
}

// A watcher that owns its name and never answers: asking whether the tray
// hosts our item must not wait for it. A timer on the asking thread keeps
// firing at its pace while the question is asked over and over, across the
// time the unanswered calls take to fail.
TEST(StatusNotifierWatch, AWatcherThatNeverAnswersDoesNotStallTheAskingThread) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dbus-daemon"))
        << "dbus-daemon is needed (scripts/setup installs dbus)";
    app();
    PrivateBus bus;
    ASSERT_TRUE(bus.connection().isConnected());
    ChildProcess watcher(helper(), {"silent"});
    ASSERT_EQ(watcher.readLine(), "ready");

    StatusNotifierWatch watch(bus.connection());
    int ticks = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    timer.start();
    int asked = 0;
    // Past the watch's own answer time (5 s), so its unanswered question has
    // both been waiting and failed.
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 6000) {
        EXPECT_FALSE(watch.hostAvailable()) << "no answer: no host";
        EXPECT_FALSE(watch.listsItemOf(::getpid(), bus.connection().baseService()));
        ++asked;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // A call that waited would hold the thread for its whole timeout (5 s
    // here, 25 s by Qt's default); a busy machine delays a tick far less.
    EXPECT_GT(ticks, 100) << "the timer went on firing";
    EXPECT_LT(longestGap, 2500) << "no call waited on the watcher";
    EXPECT_GT(asked, 1000);
    EXPECT_TRUE(spinUntil([&] { return watch.pending() == 0; })) << "the unanswered calls ended";
    EXPECT_FALSE(watch.hostAvailable());
}

// The watch follows the watcher from its signals: a host registered, an item
// listed, the watcher gone and back.
TEST(StatusNotifierWatch, FollowsTheWatchersSignalsAndItsComingAndGoing) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dbus-daemon"))
        << "dbus-daemon is needed (scripts/setup installs dbus)";
    app();
    PrivateBus bus;
    ASSERT_TRUE(bus.connection().isConnected());
    StatusNotifierWatch watch(bus.connection());
    int changes = 0;
    QObject::connect(&watch, &StatusNotifierWatch::changed, [&] { ++changes; });
    ASSERT_TRUE(spinUntil([&] { return watch.pending() == 0; }));
    EXPECT_FALSE(watch.hostAvailable()) << "no watcher on the bus";

    {
        ChildProcess watcher(helper(), {"host"});
        ASSERT_EQ(watcher.readLine(), "ready");
        ASSERT_TRUE(spinUntil([&] { return watch.hostAvailable(); }));
        const QString self = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid());
        EXPECT_FALSE(watch.listsItemOf(::getpid(), QString()));
        watcher.send("item " + self.toStdString());
        ASSERT_EQ(watcher.readLine(), "registered");
        ASSERT_TRUE(spinUntil([&] { return watch.listsItemOf(::getpid(), QString()); }));
        EXPECT_FALSE(watch.listsItemOf(::getpid() + 1, QString())) << "another process's item";
        watcher.send("item :1.999/StatusNotifierItem");
        ASSERT_EQ(watcher.readLine(), "registered");
        ASSERT_TRUE(spinUntil([&] { return watch.listsItemOf(::getpid() + 1, QStringLiteral(":1.999")); }));
        watcher.send("quit");
        EXPECT_EQ(watcher.wait(), 0);
    }
    ASSERT_TRUE(spinUntil([&] { return !watch.hostAvailable(); })) << "the watcher left the bus";
    EXPECT_FALSE(watch.listsItemOf(::getpid(), QString()));

    ChildProcess again(helper(), {"host"});
    ASSERT_EQ(again.readLine(), "ready");
    ASSERT_TRUE(spinUntil([&] { return watch.hostAvailable(); })) << "a new watcher is heard of";
    EXPECT_GE(changes, 4);
}

}  // namespace
}  // namespace quorvel::ui
