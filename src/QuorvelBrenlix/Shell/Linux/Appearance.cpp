/*
 * Applies a light or dark Fusion palette and follows the desktop's colour scheme through the
 * settings portal. The follower subscribes to change signals, then asks for the portal's owner and
 * the current value without waiting. Both the answer and later signals pass through
 * colorSchemePrefersDark into heard, which applies the result unless a choice was forced. The
 * applied state lives in file-wide variables shared by the free functions and the follower, with
 * no locking, so everything here belongs on the GUI thread.
 */
#include "QuorvelBrenlix/Shell/Linux/Appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

namespace {

QPalette darkPalette() {
    QPalette p;
    const QColor window(37, 36, 48);
    const QColor base(28, 27, 36);
    const QColor text(236, 236, 242);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(107, 92, 232));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 150));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 130));
    return p;
}

}  // namespace

namespace {
// Means something only once appliedOnce is set; until then it reads as light.
bool appliedDark = false;
bool appliedOnce = false;
AppearanceFollower* follower = nullptr;
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
}  // namespace

void applyAppearance(bool dark) {
    // Repeating the same choice costs nothing. appliedOnce lets the very first call through even
    // for light, which equals the initial value.
    if (appliedOnce && dark == appliedDark) return;
    // The style is replaced only when it is not Fusion already. It must come before the palette,
    // since the light palette is taken from the style in use.
    if (!QApplication::style() ||
        QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = dark ? darkPalette() : QApplication::style()->standardPalette();
    // Light keeps the style's own colours except the highlight, which gets the same accent as
    // darkPalette.
    if (!dark) palette.setColor(QPalette::Highlight, QColor(107, 92, 232));
    QApplication::setPalette(palette);
    appliedDark = dark;
    appliedOnce = true;
    // Windows take the new palette through events already posted; the tones
    // derive from theirs, so they follow after those.
    QMetaObject::invokeMethod(
        qApp, [] { theme::retoneLabels(); }, Qt::QueuedConnection);
}

bool appliedAppearanceIsDark() {
    return appliedDark;
}

// Maps 1 to true, 0 and 2 to false, and anything else, such as 3 or a value that is no number, to
// nothing, so that an unknown answer leaves the appearance alone.
std::optional<bool> colorSchemePrefersDark(const QVariant& value) {
    QVariant v = value;
    // The portal's Read wraps the value in a variant twice; the signal once.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok || scheme > 2) return std::nullopt;
    return scheme == 1;
}

AppearanceFollower::AppearanceFollower(QDBusConnection bus) : bus_(std::move(bus)) {
    follower = this;
    // Without a bus the object still serves force() and current(); it just hears nothing.
    if (!bus_.isConnected()) return;
    // No sender named in either match: naming one makes Qt ask the bus for
    // its owner there and then, waiting. The owner is asked without waiting
    // and kept from NameOwnerChanged.
    bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("NameOwnerChanged"), QStringList{portalService}, QString(), this,
                 SLOT(ownerChanged(QString, QString, QString)));
    bus_.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    QDBusMessage owner =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    owner << portalService;
    // The watcher is a child of this object, so destroying the follower also drops a pending call.
    // The call gives up after 5 seconds.
    auto* ownerCall = new QDBusPendingCallWatcher(bus_.asyncCall(owner, 5000), this);
    connect(ownerCall, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // Fills the owner only if it is still empty: one learned from NameOwnerChanged in the
        // meantime is kept.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && portal_.isEmpty())
            portal_ = reply.arguments().first().toString();
    });
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceNamespace << schemeKey;
    // Not started for us: a session without a portal answers at once.
    read.setAutoStartService(false);
    auto* readCall = new QDBusPendingCallWatcher(bus_.asyncCall(read, 5000), this);
    connect(readCall, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // An error reply, as when no portal runs, leaves the appearance as it is.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        // A change heard meanwhile is newer than this answer.
        if (system_) return;
        if (auto dark = colorSchemePrefersDark(reply.arguments().first())) heard(*dark);
    });
}

AppearanceFollower::~AppearanceFollower() {
    // A newer follower may have taken the pointer over; only the one registered clears it.
    if (follower == this) follower = nullptr;
}

AppearanceFollower* AppearanceFollower::current() {
    return follower;
}

void AppearanceFollower::force(bool dark) {
    // Set for good: later system changes are still recorded in system_ but no longer applied.
    forced_ = true;
    applyAppearance(dark);
}

void AppearanceFollower::ownerChanged(const QString& name, const QString&, const QString& after) {
    // The new owner is an empty string when the service leaves the bus; settingChanged then
    // ignores signals until another owner appears.
    if (name == portalService) portal_ = after;
}

void AppearanceFollower::settingChanged(const QDBusMessage& message) {
    // Only the portal speaks for the desktop's settings.
    if (portal_.isEmpty() || message.service() != portal_) return;
    const QVariantList args = message.arguments();
    // The arguments are namespace, key and value. The signal fires for other settings too, and the
    // size test keeps the indexing within bounds.
    if (args.size() < 3 || args[0].toString() != appearanceNamespace || args[1].toString() != schemeKey) return;
    if (auto dark = colorSchemePrefersDark(args[2])) heard(*dark);
}

void AppearanceFollower::heard(bool dark) {
    system_ = dark;
    if (forced_) return;
    // Compared before applying, because applyAppearance overwrites the applied state. A first
    // answer of light therefore sets the palette but does not call onApplied.
    const bool changes = dark != appliedAppearanceIsDark();
    applyAppearance(dark);
    if (changes && onApplied) onApplied(dark);
}

}  // namespace brenlix::app
