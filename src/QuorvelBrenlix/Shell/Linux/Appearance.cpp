/*
 * Sets the application's Qt style and palette, and asks the desktop portal over the session bus
 * whether the user prefers dark. The two functions are independent: the caller passes the answer
 * on and picks a default when there is none.
 */
#include "QuorvelBrenlix/Shell/Linux/Appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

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
    // These follow the calls without a group, which set the colour for all groups and would
    // overwrite the dimmed ones.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 130));
    return p;
}

}  // namespace

void applyAppearance(bool dark) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The light palette comes from the style just installed, so setStyle has to run first. Light
    // keeps the standard colours except the highlight, which matches the dark one.
    QPalette palette = dark ? darkPalette() : QApplication::style()->standardPalette();
    if (!dark) palette.setColor(QPalette::Highlight, QColor(107, 92, 232));
    QApplication::setPalette(palette);
}

std::optional<bool> portalPrefersDark() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Not auto-started: a session without a portal answers at once.
    call.setAutoStartService(false);
    // Blocks the calling thread for at most 1000 ms; a timeout arrives as an error message and
    // gives nothing below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    QVariant value = reply.arguments().first();
    // The value arrives wrapped once or twice in a variant.
    for (int i = 0; i < 2 && value.canConvert<QDBusVariant>(); ++i) value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // A value that is not a number counts as no answer, while the numbers 0 and 2 both give false.
    if (!ok) return std::nullopt;
    return scheme == 1;
}

}  // namespace brenlix::app
