#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "QuorvelUI/KeyValueStore.h"
#include "QuorvelUI/SuiteStatusItem.h"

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

private:
    bool registeredWithWatcher() const;

    SuiteHost& host_;
    PopupFactory makePopup_;
    QSystemTrayIcon* icon_ = nullptr;
    QPointer<QWidget> popup_;
    bool withdrawn_ = false;
};

// Whether the session's tray is a StatusNotifierItem host (else XEmbed).
bool statusNotifierHostAvailable();

}  // namespace quorvel::ui
