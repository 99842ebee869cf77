#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/AppGroup.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "QuorvelBrenlix/Views/Content/PieceContent.h"

class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace brenlix::app {

class ActionButton;
class AppActions;
class ElidedLabel;
class CapsuleBar;

// The icons of apps by their desktop entry (the group's bundle path): the
// entry's Icon, loaded once per path and kept for the life of the process.
namespace AppIconCache {
// A null icon when the group has no entry or the entry names no loadable icon.
QIcon icon(const AppGroup& app);
}  // namespace AppIconCache

// One app in an app list: icon, name, process count, value, bar, and a
// Quit button on hover for apps that run as an application.
class AppBarRow : public QWidget {
    Q_OBJECT
public:
    AppBarRow(AppActions& actions, bool compact, QWidget* parent = nullptr);
    void setApp(const AppGroup& app, AppMetric metric, double maxValue);
    const AppGroup& app() const { return app_; }
    const AppRowContent& content() const { return content_; }
    bool hovering() const { return hovering_; }
    bool quitShown() const;
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* valueLabel() const { return value_; }
    // As the pointer entering or leaving the row.
    void setHovering(bool hovering);
    // The confirmation of the Quit button (shown window-modal, not blocking).
    void confirmQuit();
    QMessageBox* confirmation() const { return dialog_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshQuit();

    AppActions& actions_;
    bool compact_;
    AppGroup app_;
    AppRowContent content_;
    bool hovering_ = false;
    QLabel* icon_;
    QString iconKey_;  // what the icon shows: set again only when that changes
    ElidedLabel* name_;
    QLabel* count_;
    ActionButton* quit_;
    QLabel* value_;
    CapsuleBar* bar_;
    // Cleared by Qt when the dialog goes, also while this row is torn down.
    QPointer<QMessageBox> dialog_;
};

// The confirmation before an app list quits `app`: a window-modal box over
// `parent` (not blocking) that replaces the one `dialog` holds and deletes
// itself when it closes; `confirmed` runs on the confirming button.
void openQuitConfirmation(QWidget* parent, QPointer<QMessageBox>& dialog, const AppGroup& app,
                          std::function<void()> confirmed);

// Quits `app` after a confirmation. Looked up again first: the app may be
// gone by now, and this program never quits itself from a row.
void quitIfStillOffered(AppActions& actions, const AppGroup& app);

// A column of app rows keyed by app id, so a row keeps its hover state
// across snapshots.
class AppRowList : public QWidget {
    Q_OBJECT
public:
    AppRowList(AppActions& actions, bool compact, int spacing, QWidget* parent = nullptr);
    void setApps(const std::vector<AppGroup>& apps, AppMetric metric, double maxValue);
    std::vector<AppBarRow*> rows() const { return rows_; }

private:
    AppActions& actions_;
    bool compact_;
    QVBoxLayout* layout_;
    std::vector<AppBarRow*> rows_;
};

}  // namespace brenlix::app
