/*
 * Puts an ActionsBusService on a private D-Bus daemon and calls it as a client would, checking the
 * replies, who may call and who owns the name. A call passes from the service, once the caller's
 * uid is accepted, to DesktopActions, which uses the router, the sampler and the monitor; the last
 * two are fakes with fixed answers. Most calls come from a second connection in this process, so
 * the tests pump events while they wait. Others come from real command line tools run as child
 * processes.
 */
#include "QuorvelBrenlix/Services/Qt/ActionsBusService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include "BrenlixCore/Support/CommandGroup.h"
#include "QuorvelBrenlix/Qt/PrivateBus.h"
#include "Support/ChildProcess.h"
#include "Support/ManualClock.h"
#include "Support/Requirement.h"

namespace brenlix::app {
namespace {

using quorvel::testing::ChildProcess;
using quorvel::testing::ManualClock;
using testing::PrivateBus;
using testing::pumpUntil;

// Answers with whatever the test stored. The value is copied when the call is made, so changing
// nextGlance or nextSnapshot afterwards does not alter an answer already posted.
class FakeSampler final : public ActionSampler {
public:
    SystemGlance nextGlance;
    MonitorSnapshot nextSnapshot;
    void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) override {
        deliverOn.post([done, g = nextGlance] { done(g); });
    }
    void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) override {
        deliverOn.post([done, s = nextSnapshot] { done(s); });
    }
};

// Has no snapshot of its own, so the figures the tests expect are those of the sampler. Requests
// to open a window are only recorded.
class FakeMonitor final : public IntentMonitor {
public:
    bool windowsReady = true;
    std::vector<std::string> opened;
    std::optional<MonitorSnapshot> latestSnapshot() const override { return std::nullopt; }
    bool canOpenWindows() const override { return windowsReady; }
    // Stores a string of its own, because the view need not outlive the call.
    void openWindow(std::string_view id) override { opened.emplace_back(id); }
    void activateApp() override {}
};

// Answers a chosen uid for every caller, as the bus would for a peer of
// another user.
class FixedUidLookup final : public CallerUidLookup {
public:
    explicit FixedUidLookup(std::optional<uid_t> uid) : uid_(uid) {}
    // Answers before returning and ignores which caller was asked about. An empty value stands for
    // a caller whose uid could not be found out.
    void lookup(const QDBusConnection&, const QString&, std::function<void(std::optional<uid_t>)> done) override {
        done(uid_);
    }

private:
    std::optional<uid_t> uid_;
};

using brenlix::testing::commandGroup;

// The order of the members matters: the actions refer to the router, the sampler and the executor,
// which must be built before them and destroyed after them.
class ActionsBusServiceTest : public ::testing::Test {
protected:
    PrivateBus bus;
    ManualClock clock;
    IntentRouter router{clock, [](std::string_view) { return false; }};
    FakeSampler sampler;
    quorvel::InlineExecutor main;
    DesktopActions actions{router, sampler, main};
    std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();

    void SetUp() override {
        router.setMonitor(monitor);
        // 5 of 8 is 62.5 percent, which the replies show rounded up as 63.
        sampler.nextGlance.memoryUsed = 5;
        sampler.nextGlance.memoryTotal = 8;
        // 1073741824 bytes is 1024 to the third power and reads as "1.00 GB"; 1048576 is 1024
        // squared and reads as "1 MB".
        sampler.nextSnapshot.apps = {commandGroup("Browser", 1073741824), commandGroup("Editor", 1048576)};
    }

    // Calls `method` from a connection of its own and waits for the answer.
    QDBusMessage call(const QString& method, const QVariantList& args = {},
                      const QString& interface = "com.quorvel.brenlix.Actions") {
        QDBusConnection client = bus.connect();
        QDBusMessage message =
            QDBusMessage::createMethodCall("com.quorvel.brenlix", "/com/quorvel/brenlix", interface, method);
        message.setArguments(args);
        // Asynchronous because the service answers from this same process: a blocking call could
        // keep it from ever handling the message. The limit is 20 seconds.
        QDBusPendingCall pending = client.asyncCall(message, 20000);
        EXPECT_TRUE(pumpUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
};

TEST_F(ActionsBusServiceTest, OurOwnUserGetsEachActionsAnswer) {
    ActionsBusService service(actions, bus.connect());
    ASSERT_TRUE(service.start());

    QDBusMessage memory = call("MemoryInUse");
    ASSERT_EQ(memory.type(), QDBusMessage::ReplyMessage) << memory.errorMessage().toStdString();
    // One 32-bit integer followed by a string.
    EXPECT_EQ(memory.signature(), "is");
    EXPECT_EQ(memory.arguments().value(0).toInt(), 63);
    EXPECT_EQ(memory.arguments().value(1).toString(), "Memory in use: 63%");

    QDBusMessage top = call("TopMemoryApps");
    ASSERT_EQ(top.type(), QDBusMessage::ReplyMessage) << top.errorMessage().toStdString();
    // Reads as an array of strings ("as") followed by a single string ("s").
    EXPECT_EQ(top.signature(), "ass");
    EXPECT_EQ(top.arguments().value(0).toStringList(), (QStringList{"Browser", "Editor"}));
    EXPECT_EQ(top.arguments().value(1).toString(), "Most memory: Browser 1.00 GB, Editor 1 MB");

    QDBusMessage open = call("OpenCleanup");
    ASSERT_EQ(open.type(), QDBusMessage::ReplyMessage) << open.errorMessage().toStdString();
    // An empty signature: the action succeeds without returning anything.
    EXPECT_EQ(open.signature(), "");
    EXPECT_EQ(monitor->opened, (std::vector<std::string>{"cleanup"}));
}

TEST_F(ActionsBusServiceTest, AnotherUserIsDeniedAndNothingRuns) {
    // Covers a uid that is known and differs from ours, and one that could not be determined. Both
    // must be denied, so a failed lookup never counts as permission.
    for (const std::optional<uid_t> other : {std::optional<uid_t>(::getuid() + 1), std::optional<uid_t>()}) {
        // Built anew in each round. The name is free again for the second start() only because the
        // first service is destroyed at the end of its round.
        ActionsBusService service(actions, bus.connect(), std::make_unique<FixedUidLookup>(other));
        ASSERT_TRUE(service.start());
        for (const char* method : {"MemoryInUse", "TopMemoryApps", "OpenCleanup"}) {
            QDBusMessage answer = call(method);
            ASSERT_EQ(answer.type(), QDBusMessage::ErrorMessage) << method;
            EXPECT_EQ(answer.errorName(), "org.freedesktop.DBus.Error.AccessDenied") << method;
        }
        // An error reply alone would not prove that nothing ran, so the monitor and the router are
        // checked for traces of the request too.
        EXPECT_TRUE(monitor->opened.empty());
        EXPECT_FALSE(router.pending());
        EXPECT_FALSE(router.reopen().lastRequest);
    }
}

// A real peer of another user: this test program, run as root, starts gdbus
// as the user nobody on a bus that lets other users connect.
TEST(ActionsBusServiceOtherUserTest, APeerOfAnotherUserIsDenied) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 || ::access("/usr/bin/gdbus", X_OK) != 0)
        QUORVEL_SKIP_OR_FAIL_IN_CI("needs root, setpriv and gdbus");
    // The last argument opens the bus to other users. Otherwise the peer might be turned away by
    // the bus and the service's own check would not be reached.
    PrivateBus bus({}, {}, true);
    ManualClock clock;
    IntentRouter router{clock, [](std::string_view) { return false; }};
    FakeSampler sampler;
    quorvel::InlineExecutor main;
    DesktopActions actions{router, sampler, main};
    ActionsBusService service(actions, bus.connect());
    ASSERT_TRUE(service.start());

    // exec replaces the shell, so the exit status is that of gdbus. Its error text goes to stderr
    // and is joined to stdout, where the test reads it.
    const std::string command = "exec /usr/bin/gdbus call --address '" + bus.address() +
                                "' --dest com.quorvel.brenlix --object-path /com/quorvel/brenlix"
                                " --method com.quorvel.brenlix.Actions.OpenCleanup 2>&1";
    // Clears the supplementary groups as well as the uid and gid, so the peer keeps none of root's
    // group rights.
    ChildProcess peer("/usr/bin/setpriv",
                      {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", command});
    ASSERT_TRUE(pumpUntil([&] { return peer.hasOutput(); }));
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(peer.readLine().rfind("Error: GDBus.Error:org.freedesktop.DBus.Error.AccessDenied:", 0), 0u);
    EXPECT_NE(peer.wait(), 0);
    EXPECT_FALSE(router.pending());
    EXPECT_FALSE(router.reopen().lastRequest);
}

TEST_F(ActionsBusServiceTest, TheInjectedLookupSeesOurUidAsAllowed) {
    // The counterpart to the denied cases: the same fake lookup, now with our uid, shows that the
    // refusals come from the uid and not from the lookup being injected.
    ActionsBusService service(actions, bus.connect(), std::make_unique<FixedUidLookup>(::getuid()));
    ASSERT_TRUE(service.start());
    EXPECT_EQ(call("MemoryInUse").type(), QDBusMessage::ReplyMessage);
}

TEST_F(ActionsBusServiceTest, WrongCallsGetErrors) {
    ActionsBusService service(actions, bus.connect());
    ASSERT_TRUE(service.start());
    // An argument too many is an error and is not silently ignored.
    EXPECT_EQ(call("MemoryInUse", {QVariant(1)}).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(call("Shutdown").type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(call("MemoryInUse", {}, "org.example.Other").type(), QDBusMessage::ErrorMessage);
    // Without an interface the method is still found.
    EXPECT_EQ(call("MemoryInUse", {}, QString()).type(), QDBusMessage::ReplyMessage);
}

TEST_F(ActionsBusServiceTest, IntrospectionCarriesTheActionTitles) {
    ActionsBusService service(actions, bus.connect());
    ASSERT_TRUE(service.start());
    QDBusMessage answer = call("Introspect", {}, "org.freedesktop.DBus.Introspectable");
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    const QString xml = answer.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains("<interface name=\"com.quorvel.brenlix.Actions\">")) << xml.toStdString();
    // Both a description and a short title must be in the XML, so tools that browse the bus can
    // show readable names.
    EXPECT_TRUE(xml.contains("value=\"What uses the most memory (Quorvel Brenlix)\""));
    EXPECT_TRUE(xml.contains("value=\"Top memory apps\""));
}

TEST_F(ActionsBusServiceTest, OnlyOneServiceOwnsTheName) {
    ActionsBusService first(actions, bus.connect());
    ASSERT_TRUE(first.start());
    ActionsBusService second(actions, bus.connect());
    EXPECT_FALSE(second.start());
    // The failed second start must not disturb the first service, which still has to answer.
    EXPECT_EQ(call("MemoryInUse").type(), QDBusMessage::ReplyMessage);
}

TEST_F(ActionsBusServiceTest, TheReadmeCommandsWork) {
    ActionsBusService service(actions, bus.connect());
    ASSERT_TRUE(service.start());
    // The expected texts are in each tool's own format: gdbus prints a tuple, while busctl prints
    // the signature, then the array length 2 and its items, then the last string.
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::string output;
    } commands[] = {
        {"/usr/bin/gdbus",
         {"call", "--address", bus.address(), "--dest", "com.quorvel.brenlix", "--object-path", "/com/quorvel/brenlix",
          "--method", "com.quorvel.brenlix.Actions.MemoryInUse"},
         "(63, 'Memory in use: 63%')"},
        {"/usr/bin/busctl",
         {"--address=" + bus.address(), "call", "com.quorvel.brenlix", "/com/quorvel/brenlix",
          "com.quorvel.brenlix.Actions", "TopMemoryApps"},
         "ass 2 \"Browser\" \"Editor\" \"Most memory: Browser 1.00 GB, Editor 1 MB\""},
    };
    for (const auto& command : commands) {
        // A tool that is not installed is passed over, so the test also succeeds on a machine that
        // has neither.
        if (::access(command.program.c_str(), X_OK) != 0) continue;
        ChildProcess child(command.program, command.args);
        ASSERT_TRUE(pumpUntil([&] { return child.hasOutput(); })) << command.program;
        EXPECT_EQ(child.readLine(), command.output);
        EXPECT_EQ(child.wait(), 0);
    }
}

}  // namespace
}  // namespace brenlix::app
