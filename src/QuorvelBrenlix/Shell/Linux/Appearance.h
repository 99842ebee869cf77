#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QDBusMessage;
class QDBusVariant;

namespace brenlix::app {

// Fusion with a light or dark palette for the whole app; open windows, the
// floating monitor and toned labels take the new colours at once.
void applyAppearance(bool dark);
bool appliedAppearanceIsDark();

// The portal's color-scheme value (uint, possibly wrapped in variants):
// true for 1 "prefer dark", false for 0 "no preference" and 2 "prefer
// light"; nothing for anything else.
std::optional<bool> colorSchemePrefersDark(const QVariant& value);

// Follows the desktop's light or dark choice: the settings portal's
// org.freedesktop.appearance color-scheme, read once without waiting for the
// answer and then from the portal's SettingChanged signal, and applied while
// no look was forced ("--appearance"). Qt 6.4 has no colour-scheme signal of
// its own (QStyleHints::colorSchemeChanged came with Qt 6.5); the portal is
// what desktops publish the choice through.
class AppearanceFollower final : public QObject {
    Q_OBJECT
public:
    explicit AppearanceFollower(QDBusConnection bus);
    ~AppearanceFollower() override;

    // The follower of this process, while one lives.
    static AppearanceFollower* current();

    // "--appearance": this look from now on, whatever the desktop says.
    void force(bool dark);
    bool forced() const { return forced_; }
    // What the desktop prefers, once it has said.
    std::optional<bool> systemPrefersDark() const { return system_; }
    // Called after the desktop's choice changed the look (the tray redraws).
    std::function<void(bool dark)> onApplied;

private slots:
    void settingChanged(const QDBusMessage& message);
    void ownerChanged(const QString& name, const QString& before, const QString& after);

private:
    void heard(bool dark);

    QDBusConnection bus_;
    QString portal_;  // the portal's unique name: only it speaks for the desktop
    std::optional<bool> system_;
    bool forced_ = false;
};

}  // namespace brenlix::app
