#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "QuorvelUI/KeyValueStore.h"
#include "QuorvelUI/SuiteStatusItem.h"
#include "QuorvelUI/Theme.h"

class QDBusPendingCallWatcher;
class QSystemTrayIcon;

namespace quorvel::ui {

class SuiteParticipant;

// The shared status item as a tray icon: the suite mark, tinted for notice
// and alert, with the values and the level in its tooltip; a click opens a
// frameless popup (the suite popover) anchored at the icon, which closes when
// the user clicks elsewhere.
class TrayStatusItem final : public QObject, public SuiteStatusItem {
    Q_OBJECT
public:
    using PopupFactory = std::function<QWidget*(SuiteParticipant&)>;

    TrayStatusItem(SuiteHost& host, KeyValueStore& defaults, PopupFactory popup);
    ~TrayStatusItem() override;

    bool isVisible() const override;
    void update(const MenuBarValues& values, suite::GlanceLevel worst) override;
    void withdraw() override;

    void togglePopup();
    QWidget* popup() const { return popup_; }
    QString toolTip() const;

    // A factory for the participant: items over the app's store, popups made
    // by `popup` (the widgets layer's SuitePopover).
    static SuiteStatusItemFactory factory(KeyValueStore& defaults, PopupFactory popup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Draws the mark when its colour or level changed. The panel behind the
    // icon is read only with `lookAtPanel` (or before the first look): just
    // after the icon shows and when the desktop's palette changes.
    void paintIcon(bool lookAtPanel = false);
    // Anchors the popup at the icon, again whenever its size changes (its
    // lists fill in after it shows).
    void placePopup();

    SuiteHost& host_;
    PopupFactory makePopup_;
    QSystemTrayIcon* icon_ = nullptr;
    QPointer<QWidget> popup_;
    QRect anchor_;  // the icon, or the pointer, when the popup opened
    bool withdrawn_ = false;
    suite::GlanceLevel level_ = suite::GlanceLevel::ok;
    std::optional<Rgb> tint_;
    QColor foreground_;  // the colour the mark was last drawn in
    QColor panelInk_;    // the ink chosen against the panel at the last look
};

// What the session's StatusNotifierWatcher (org.kde.StatusNotifierWatcher)
// last told: whether it runs, whether a tray host is registered with it and
// which items it lists. Kept from the bus's NameOwnerChanged, the watcher's
// own signals and answers that arrive later: asking never waits on the bus,
// so a watcher that hangs cannot stall the thread that asks.
class StatusNotifierWatch final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierWatch(QDBusConnection bus);
    // The one of this process's session bus, made on first use.
    static StatusNotifierWatch& session();

    // A watcher runs and a host has registered with it; false until its
    // first answer has come.
    bool hostAvailable() const { return !owner_.isEmpty() && hostRegistered_; }
    // Whether the watcher lists an item of this process (by its pid in the
    // item's service name, or its unique bus name).
    bool listsItemOf(qint64 pid, const QString& uniqueName) const;
    // Answers asked for and not yet come (tests wait on it).
    int pending() const { return pending_; }

signals:
    void changed();

private slots:
    void ownerChanged(const QString& name, const QString& before, const QString& after);
    void watcherSignal(const QDBusMessage& message);

private:
    // Asks without waiting; `answered` runs unless a newer question or a
    // change of owner came first.
    void send(const QDBusMessage& question, std::function<void(QDBusPendingCallWatcher&)> answered);
    void askOwner();
    void refresh();

    QDBusConnection bus_;
    QString owner_;  // the watcher's unique name; empty while none runs
    bool hostRegistered_ = false;
    QStringList items_;
    quint64 generation_ = 0;  // answers to an older question are dropped
    int pending_ = 0;
};

// Whether the session's tray is a StatusNotifierItem host (else XEmbed), as
// the watch last heard.
bool statusNotifierHostAvailable();

}  // namespace quorvel::ui
