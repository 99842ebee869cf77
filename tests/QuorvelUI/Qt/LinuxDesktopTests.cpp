/*
 * Checks the Qt and Linux side of the desktop against real folders, a private D-Bus daemon and
 * desktop entry files. Folder changes and bus messages arrive through the Qt event loop, so app()
 * is called before the objects are made and spinUntil turns the loop until an effect shows. The
 * wake test instead uses a manual clock and calls the check itself.
 */
#include "QuorvelUI/Qt/LinuxDesktop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdlib>
#include <filesystem>

#include "QuorvelUI/Qt/QtTestLoop.h"
#include "Support/Files.h"
#include "Support/ManualClock.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"

namespace quorvel::ui {
namespace {

using testing::app;
using testing::SessionBus;
using testing::spinUntil;

TEST(QtFolderWatcher, TellsOfEntriesAddedAndRenamedAndStopsWhenDropped) {
    app();
    quorvel::testing::TemporaryFolder folder("quorvel-watch");
    QtFolderWatcher watcher;
    int changes = 0;
    // The returned object is the watch: dropping it ends the notices, and a folder that doesn't
    // exist gives null.
    auto watch = watcher.watch(folder.path().string(), [&] { ++changes; });
    ASSERT_NE(watch, nullptr);
    // Writing under a temporary name and renaming gives several directory changes. The test asks
    // for at least one notice, because the number may vary when changes are reported together.
    quorvel::testing::writeFile(folder.path() / "kesmar.json.tmp", "{}");
    std::filesystem::rename(folder.path() / "kesmar.json.tmp", folder.path() / "kesmar.json");
    ASSERT_TRUE(spinUntil([&] { return changes > 0; }));
    watch.reset();
    const int before = changes;
    quorvel::testing::writeFile(folder.path() / "other.json", "{}");
    // There is no condition to wait for when nothing should happen, so a fixed number of loop
    // turns gives a stray notice the chance to arrive.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(watcher.watch((folder.path() / "missing").string(), [] {}), nullptr);
}

TEST(SessionBusOpenRequests, AnOpenRequestReachesOnlyTheNamedApp) {
    if (!std::filesystem::exists("/usr/bin/dbus-daemon")) QUORVEL_SKIP_OR_FAIL_IN_CI("no dbus-daemon");
    // The bus must be started before the first use of sessionBus(): Qt reads the address from the
    // environment at that point and keeps the connection.
    SessionBus bus;
    ASSERT_TRUE(bus.ok());
    app();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    SessionBusOpenRequests requests;
    int kesmar = 0, fulbo = 0;
    auto a = requests.listen(suite::SuiteApp::kesmar, [&] { ++kesmar; });
    auto b = requests.listen(suite::SuiteApp::fulbo, [&] { ++fulbo; });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    requests.requestOpen(suite::SuiteApp::kesmar);
    ASSERT_TRUE(spinUntil([&] { return kesmar == 1; }));
    // Let anything still on the way arrive before counting the other app.
    requests.requestOpen(suite::SuiteApp::kesmar);
    ASSERT_TRUE(spinUntil([&] { return kesmar == 2; }));
    EXPECT_EQ(fulbo, 0);
    a.reset();
    requests.requestOpen(suite::SuiteApp::fulbo);
    ASSERT_TRUE(spinUntil([&] { return fulbo == 1; }));
    EXPECT_EQ(kesmar, 2) << "a dropped listener hears nothing";
}

TEST(LinuxSystemEvents, WithoutLogindABootTimeJumpIsAWake) {
    app();
    quorvel::testing::ManualClock clock;
    LinuxSystemEvents events(clock, false, false);
    EXPECT_FALSE(events.usesLogind());
    int wakes = 0;
    auto subscription = events.onDidWake([&] { ++wakes; });
    // An ordinary advance moves both clocks together, so no gap opens between them and no wake is
    // reported.
    clock.advance(std::chrono::seconds(5));
    events.checkForWake();
    EXPECT_EQ(wakes, 0);
    // Boot time goes on during sleep while the monotonic clock stands still. A lead of 30 minutes
    // in boot time alone is therefore taken as a sleep that has ended.
    clock.setBoot(clock.bootNow() + std::chrono::minutes(30));  // asleep: boot time went on alone
    events.checkForWake();
    EXPECT_EQ(wakes, 1);
}

TEST(LinuxSystemEvents, AboutToQuitIsWillTerminateOnce) {
    app();
    LinuxSystemEvents events(systemClock(), false, false);
    int ends = 0;
    auto subscription = events.onWillTerminate([&] { ++ends; });
    // Invoking the signal by name raises it without ending the shared application, which other
    // tests still need. The second call shows that the listener is told once.
    QMetaObject::invokeMethod(&app(), "aboutToQuit");  // what quit() emits
    QMetaObject::invokeMethod(&app(), "aboutToQuit");
    EXPECT_EQ(ends, 1);
}

TEST(DesktopEntryDirectory, InstalledSuiteAppsInCatalogOrder) {
    quorvel::testing::TemporaryFolder root("quorvel-apps");
    const auto user = root.path() / "user";
    const auto system = root.path() / "system";
    quorvel::testing::writeFile(system / "com.quorvel.kesmar.desktop", "[Desktop Entry]\nName=K\nExec=/bin/true %U\n");
    quorvel::testing::writeFile(system / "com.quorvel.brenlix.desktop", "[Desktop Entry]\nExec=/bin/true\n");
    // This entry has the same file name as the system one. As the user folder comes first in the
    // list, its Hidden=true removes brenlix although the system entry has an Exec line.
    quorvel::testing::writeFile(user / "com.quorvel.brenlix.desktop", "[Desktop Entry]\nHidden=true\n");
    quorvel::testing::writeFile(system / "com.quorvel.pellin.desktop", "[Desktop Entry]\nName=no exec\n");
    DesktopEntryDirectory apps({user.string(), system.string()});
    const auto installed = apps.installed();
    ASSERT_EQ(installed.size(), 1u) << "brenlix is hidden by the user, pellin has no Exec";
    EXPECT_EQ(installed[0].app, suite::SuiteApp::kesmar);
    EXPECT_EQ(installed[0].location, (system / "com.quorvel.kesmar.desktop").string());
}

}  // namespace
}  // namespace quorvel::ui
