/*
 * Runs DesktopNotifier against a fake notification server in a child process, over a D-Bus daemon
 * private to each test. A test starts the server with the options it needs, posts an alert and
 * turns the event loop until the answer comes. It then reads the line that the server printed to
 * see what really crossed the bus. The server has to own its name before the post, so starting it
 * includes waiting for its "ready" line. The clock is manual, which makes the time inside an
 * alert's identifier predictable.
 */
#include "QuorvelBrenlix/Services/Qt/DesktopNotifier.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

#include "QuorvelBrenlix/Qt/PrivateBus.h"
#include "Support/ChildProcess.h"
#include "Support/ManualClock.h"

namespace brenlix::app {
namespace {

using quorvel::testing::ChildProcess;
using quorvel::testing::helperPath;
using quorvel::testing::ManualClock;
using testing::PrivateBus;
using testing::pumpUntil;

// The quotes, ampersand and angle brackets are there on purpose: escaping would change the body,
// so an exact comparison shows whether it was applied.
const Alert lowDisk{AlertKind::lowDisk, "Disk space is low", "Only 4.2 GB free on \"Home\" & <data>"};

// The answer of one post, waited for.
std::optional<bool> postAndWait(DesktopNotifier& notifier, const Alert& alert) {
    std::optional<bool> delivered;
    int answers = 0;
    notifier.post(alert, [&](bool ok) {
        delivered = ok;
        ++answers;
    });
    EXPECT_FALSE(delivered);  // never answered inside post()
    EXPECT_TRUE(pumpUntil([&] { return delivered.has_value(); }));
    // Catches a callback that ran twice before the pump returned, which the optional alone would
    // hide.
    EXPECT_EQ(answers, 1);
    return delivered;
}

// Splits at tabs and keeps empty fields, so positions stay fixed: "a\t\tb" gives "a", "" and "b".
// A line without a tab comes back as one field.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // For the last field tab is npos, so the length is far too large and substr cuts it at the
        // end of the line.
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

class DesktopNotifierTest : public ::testing::Test {
protected:
    // Belongs to the fixture, so it outlives the server and notifier that a test body creates.
    PrivateBus bus;
    ManualClock clock;

    std::unique_ptr<ChildProcess> startServer(std::vector<std::string> options) {
        options.insert(options.begin(), {"--address", bus.address()});
        auto server = std::make_unique<ChildProcess>(helperPath("fake_notification_server"), options);
        // The server prints this only after registering its name. A post sent earlier could find
        // no owner and answer false.
        EXPECT_EQ(server->readLine(), "ready");
        return server;
    }
};

TEST_F(DesktopNotifierTest, APlainServerGetsTheAlertAsItIs) {
    auto server = startServer({});
    // The 250 ms show up as ".25" in the identifier below, without trailing zeros. A whole second
    // keeps one digit, ".0", as the next test expects.
    clock.setWall(
        std::chrono::system_clock::time_point(std::chrono::seconds(1767225600) + std::chrono::milliseconds(250)));
    DesktopNotifier notifier(bus.connect(), clock);
    EXPECT_EQ(postAndWait(notifier, lowDisk), true);
    // The order is the helper's, not that of the Notify call: the icon is third in the call but
    // printed last. The -1 is the expire timeout, which leaves the duration to the server.
    EXPECT_EQ(fields(server->readLine()),
              (std::vector<std::string>{"notify", "Quorvel Brenlix", "Disk space is low",
                                        "Only 4.2 GB free on \"Home\" & <data>", "com.quorvel.brenlix",
                                        "lowDisk-1767225600.25", "-1", "com.quorvel.brenlix"}));
}

TEST_F(DesktopNotifierTest, AMarkupServerGetsTheBodyEscaped) {
    auto server = startServer({"--markup"});
    clock.setWall(std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)));
    DesktopNotifier notifier(bus.connect(), clock);
    const Alert heavy{AlertKind::heavyApp, "<b>Big</b> app", "Tom & Jerry <i>uses</i> 9.10 GB"};
    EXPECT_EQ(postAndWait(notifier, heavy), true);
    const auto got = fields(server->readLine());
    // Stops here on a short line, since the indexing below would read past the end.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[2], "<b>Big</b> app");  // the summary is plain text by the protocol
    // The ampersand has to be escaped before the brackets. The other way round, "<" would become
    // "&lt;" and then "&amp;lt;".
    EXPECT_EQ(got[3], "Tom &amp; Jerry &lt;i&gt;uses&lt;/i&gt; 9.10 GB");
    EXPECT_EQ(got[5], "heavyApp-1767225600.0");
}

TEST_F(DesktopNotifierTest, AServerThatCannotListCapabilitiesGetsPlainText) {
    // GetCapabilities answers an error here, which must count as "no markup" and not as a failed
    // post.
    auto server = startServer({"--no-capabilities"});
    DesktopNotifier notifier(bus.connect(), clock);
    EXPECT_EQ(postAndWait(notifier, lowDisk), true);
    EXPECT_EQ(fields(server->readLine())[3], lowDisk.body);
}

TEST_F(DesktopNotifierTest, AnErrorReplyAnswersFalse) {
    auto server = startServer({"--fail"});
    DesktopNotifier notifier(bus.connect(), clock);
    EXPECT_EQ(postAndWait(notifier, lowDisk), false);
    // The server prints the line before it sends the error, so the false came from the reply and
    // not from a call that was never made.
    EXPECT_EQ(fields(server->readLine())[0], "notify");  // it was asked
}

TEST_F(DesktopNotifierTest, NoOwnerOfTheServiceAnswersFalse) {
    DesktopNotifier notifier(bus.connect(), clock);
    EXPECT_EQ(postAndWait(notifier, lowDisk), false);
    // The second post shows that a failure does not leave the notifier stuck.
    EXPECT_EQ(postAndWait(notifier, lowDisk), false);
}

TEST_F(DesktopNotifierTest, NoSessionBusAnswersFalse) {
    // Elsewhere bus.connect() creates the application object; this connection is made by hand, so
    // the test asks for it first.
    testing::qtApplication();
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-bus");
    ASSERT_FALSE(none.isConnected());
    DesktopNotifier notifier(none, clock);
    EXPECT_EQ(postAndWait(notifier, lowDisk), false);
    // The fixture's bus disconnects only the names it handed out, so this one is removed here.
    QDBusConnection::disconnectFromBus("no-bus");
}

TEST_F(DesktopNotifierTest, ASilentServerIsGivenUpOnWithinTheBoundAndTheNextAlertStillGoes) {
    auto server = startServer({"--silent"});
    // The manual clock is never advanced in this test, so the 300 ms have to pass in real time.
    DesktopNotifier notifier(bus.connect(), clock, std::chrono::milliseconds(300));
    EXPECT_EQ(postAndWait(notifier, lowDisk), false);
    const Alert pressure{AlertKind::memoryPressure, "Memory pressure is critical", "Close some apps"};
    EXPECT_EQ(postAndWait(notifier, pressure), false);
    // Both lines were printed before the server fell silent, and they wait in order until read
    // here.
    EXPECT_EQ(fields(server->readLine())[2], "Disk space is low");
    EXPECT_EQ(fields(server->readLine())[2], "Memory pressure is critical");
}

TEST_F(DesktopNotifierTest, TwoAlertsInARowGetTheirOwnIdentifiers) {
    auto server = startServer({});
    clock.setWall(
        std::chrono::system_clock::time_point(std::chrono::seconds(1767225600) + std::chrono::milliseconds(500)));
    DesktopNotifier notifier(bus.connect(), clock);
    EXPECT_EQ(postAndWait(notifier, lowDisk), true);
    const Alert heavy{AlertKind::heavyApp, "Heavy app", "An app uses 9 GB"};
    EXPECT_EQ(postAndWait(notifier, heavy), true);
    // The clock stands still between the posts, so the kind alone tells the two identifiers apart.
    EXPECT_EQ(fields(server->readLine())[5], "lowDisk-1767225600.5");
    EXPECT_EQ(fields(server->readLine())[5], "heavyApp-1767225600.5");
}

TEST(DesktopNotifierActivationTest, AServerTheBusStartsOnDemandCounts) {
    // The service entry passes no options, so the server takes its address from the environment
    // the bus gives it. Nobody owns the name at first: the notifier must make the call anyway, as
    // that is what starts the server.
    PrivateBus bus({{"org.freedesktop.Notifications", helperPath("fake_notification_server")}});
    ManualClock clock;
    DesktopNotifier notifier(bus.connect(), clock);
    EXPECT_EQ(postAndWait(notifier, lowDisk), true);
}

}  // namespace
}  // namespace brenlix::app
