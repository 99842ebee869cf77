#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>

#include "QtTestApplication.h"
#include "QuorvelBrenlix/Shell/Linux/Appearance.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "Support/ChildProcess.h"

namespace brenlix::app {
namespace {

using quorvel::testing::ChildProcess;

// Messages and palette changes are delivered by the event loop, so a plain sleep would not see
// them. The condition is tested before each round of at most 20 ms, and the wait gives up after 20
// seconds.
template <class Predicate>
bool spinUntil(Predicate done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop portal's settings as a test double on its own connection: Read
// answers the scheme it holds (wrapped twice, as the portal does), and
// announce() emits SettingChanged.
class FakePortal final : public QDBusVirtualObject {
public:
    explicit FakePortal(QDBusConnection bus, uint scheme) : bus_(std::move(bus)), scheme_(scheme) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false tells QtDBus that the message was not handled here.
        if (message.interface() != settings || message.member() != QLatin1String("Read")) return false;
        ++reads;
        // The number goes into one variant here and into a second one in the reply below, so the
        // reader has to unwrap twice.
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme_)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
    void announce(uint scheme, const QString& key = QStringLiteral("color-scheme")) {
        // The value is stored before the signal goes out, so a Read that follows the signal gives
        // the same answer.
        scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settings, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << key
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        bus_.send(signal);
    }
    int reads = 0;

private:
    QDBusConnection bus_;
    uint scheme_;
};

// A private session bus and named connections to it.
class PrivateBus {
public:
    // The daemon prints its address once it is listening, so reading the line also waits for it.
    // `daemon_` must stay declared before `address_`, which is initialised from its output.
    PrivateBus()
            : daemon_("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1", "--nopidfile"}),
              address_(QString::fromStdString(daemon_.readLine())) {}
    ~PrivateBus() {
        // This runs before the members are destroyed, so the names are given up while the daemon
        // is still running.
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    }
    QDBusConnection connect() {
        // connectToBus returns the existing connection for a name already in use, so each call
        // needs a new one. The object's address separates buses and the list size separates calls:
        // -0, -1, -2.
        names_ << QStringLiteral("appearance-%1-%2").arg(quintptr(this)).arg(names_.size());
        return QDBusConnection::connectToBus(address_, names_.back());
    }

private:
    ChildProcess daemon_;
    QString address_;
    QStringList names_;
};

// A window as the app builds them: a palette of its own from the app's,
// a toned label.
struct OpenWindow {
    QWidget window;
    // The label is a child of the window, which deletes it. The window has to be declared first
    // because its address is used here.
    QLabel* title = theme::label(QStringLiteral("Memory"), 13, QFont::DemiBold, theme::Tone::secondary, &window);
    OpenWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(title);
        window.show();
    }
    // Lightness runs from 0 to 255, so 128 is the middle.
    bool dark() const { return window.palette().color(QPalette::Window).lightness() < 128; }
    bool labelFollows() const {
        // The expected colour is worked out from the window's present palette, so a label still
        // holding its old tone fails.
        return title->palette().color(QPalette::WindowText) == theme::tone(window.palette(), theme::Tone::secondary);
    }
};

TEST(AppearanceFollower, AnOpenWindowFollowsThePortalsColourSchemeWhileNothingForcedOne) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dbus-daemon"))
        << "dbus-daemon is needed (scripts/setup installs dbus)";
    testing::qtTestApplication();
    PrivateBus bus;
    // Each connection has its own sender name on the bus, which is how a signal from the portal
    // can be told from one sent by a stranger.
    QDBusConnection portalBus = bus.connect();
    QDBusConnection appBus = bus.connect();
    QDBusConnection strangerBus = bus.connect();
    ASSERT_TRUE(portalBus.isConnected() && appBus.isConnected() && strangerBus.isConnected());
    FakePortal portal(portalBus, 1);  // prefer dark
    ASSERT_TRUE(portalBus.registerVirtualObject(portalPath, &portal));
    ASSERT_TRUE(portalBus.registerService(portalService));

    // Starting light makes the turn to dark visible as the effect of the first read.
    applyAppearance(false);
    OpenWindow open;
    ASSERT_FALSE(open.dark());
    AppearanceFollower follower(appBus);
    int applied = 0;
    follower.onApplied = [&](bool) { ++applied; };
    ASSERT_TRUE(spinUntil([&] { return open.dark() && open.labelFollows(); }))
        << "the first read, answered later, turns the window and its label dark";
    EXPECT_EQ(follower.systemPrefersDark(), true);
    EXPECT_GT(open.title->palette().color(QPalette::WindowText).lightness(), 128);
    EXPECT_EQ(applied, 1);

    portal.announce(2);  // prefer light
    ASSERT_TRUE(spinUntil([&] { return !open.dark() && open.labelFollows(); }))
        << "SettingChanged turns it light while open, its toned label too";
    EXPECT_LT(open.title->palette().color(QPalette::WindowText).lightness(), 128);
    EXPECT_EQ(applied, 2);

    // Another key, and the same signal from someone who is not the portal:
    // neither changes anything. The portal's own next signal shows they
    // were delivered before it.
    portal.announce(1, QStringLiteral("accent-color"));
    QDBusMessage fake = QDBusMessage::createSignal(portalPath, settings, QStringLiteral("SettingChanged"));
    fake << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
         << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
    strangerBus.send(fake);
    // The bus handles one connection's messages in order, so the reply to this blocking call shows
    // that it has already dealt with the stranger's signal.
    strangerBus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    portal.announce(0);  // no preference: light
    ASSERT_TRUE(spinUntil([&] { return follower.systemPrefersDark() == false && applied == 2; }));
    // Some more rounds let messages that are still queued take effect before the checks. The
    // window is already light, so "no preference" brings no further apply and the count stays at
    // 2.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(open.dark());
    EXPECT_EQ(applied, 2);

    // "--appearance dark": the desktop's later choices no longer apply.
    follower.force(true);
    ASSERT_TRUE(spinUntil([&] { return open.dark() && open.labelFollows(); }));
    portal.announce(2);
    ASSERT_TRUE(spinUntil([&] { return follower.systemPrefersDark() == false; }));
    // Going to dark and back to light makes the tracked preference change both ways, and the run
    // ends with the desktop light while the window stays dark.
    portal.announce(1);
    ASSERT_TRUE(spinUntil([&] { return follower.systemPrefersDark() == true; }));
    portal.announce(2);
    ASSERT_TRUE(spinUntil([&] { return follower.systemPrefersDark() == false; }));
    EXPECT_TRUE(open.dark()) << "forced dark stays";
    EXPECT_EQ(applied, 2);
    // The appearance belongs to the whole application, so it is put back for tests that run later
    // in this process.
    applyAppearance(false);
}

TEST(AppearanceFollower, TheColourSchemeValue) {
    testing::qtTestApplication();
    const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    // An empty result means that the value gives no answer, which differs from false, "not dark".
    // Thus 0 and 2 give false, 1 gives true with zero, one or two wrappers, and 3, a string or an
    // invalid variant gives no answer.
    struct Case {
        QVariant value;
        std::optional<bool> dark;
    } cases[] = {
        {QVariant::fromValue(0u), false},
        {QVariant::fromValue(1u), true},
        {QVariant::fromValue(2u), false},
        {QVariant::fromValue(3u), std::nullopt},
        {wrapped(QVariant::fromValue(1u)), true},
        {wrapped(wrapped(QVariant::fromValue(1u))), true},
        {wrapped(wrapped(QVariant::fromValue(2u))), false},
        {QVariant(QStringLiteral("dark")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(colorSchemePrefersDark(c.value), c.dark) << c.value.toString().toStdString();
}

}  // namespace
}  // namespace brenlix::app
