#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/Executor.h"
#include "Foundation/Lifetime.h"
#include "Foundation/Log.h"
#include "Foundation/Observable.h"
#include "Foundation/Scheduler.h"
#include "QuorvelSuite/GlanceRecord.h"
#include "QuorvelSuite/PublishSchedule.h"
#include "QuorvelSuite/SuiteFolder.h"
#include "QuorvelSuite/SuiteSettings.h"
#include "QuorvelSuite/SuiteStateMachine.h"
#include "QuorvelUI/Desktop.h"
#include "QuorvelUI/FloatingPanel.h"
#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/KeyValueStore.h"
#include "QuorvelUI/SuiteFormat.h"
#include "QuorvelUI/SuiteHost.h"
#include "QuorvelUI/SuiteStatusItem.h"

namespace quorvel::ui {

// A read-only view of one observable value: read it, follow its changes.
template <class T>
class Watched {
public:
    explicit Watched(Observable<T>& value) : value_(value) {}
    const T& get() const { return value_.get(); }
    Subscription subscribe(std::function<void(const T&)> fn) const { return value_.subscribe(std::move(fn)); }

private:
    Observable<T>& value_;
};

// The desktop pieces a participant works with. References must outlive it.
// Null pointers leave the matching feature out (no watcher: folders are
// read at every tick only; no open requests; no system events; no panels:
// no floating bar; no hot keys).
struct SuiteDesktop {
    Clock& clock;
    Scheduler& scheduler;     // main-thread timers
    Executor& mainThread;     // where the host lock's acquisition is delivered
    KeyValueStore& defaults;  // "QuorvelSuite.showOwnIcon" and the tray position
    SuiteStatusItemFactory statusItems;
    FolderWatcher* watcher = nullptr;
    OpenRequests* openRequests = nullptr;
    SystemEvents* systemEvents = nullptr;
    PanelBackend* panels = nullptr;
    HotKeyRegistry* hotKeys = nullptr;
    AppDirectory* apps = nullptr;
    HostLockFactory hostLocks = realHostLocks();
};

// One app's place in the suite: publishes this app's glance record into
// every suite folder, reads the others', decides hosting and keeps the
// shared suite settings. Main thread only; every timer, watcher and callback
// it installs holds it weakly.
class SuiteParticipant {
public:
    static constexpr const char* showOwnIconKey = "QuorvelSuite.showOwnIcon";
    static constexpr int hostingRechecks = 12;
    static constexpr std::chrono::milliseconds hostingRecheckDelay{250};
    static constexpr std::chrono::milliseconds persistDelay{400};

    struct Options {
        bool observeSystem = true;         // terminate and wake events; the host's hot key
        std::optional<double> staleAfter;  // seconds; nothing: three times the ttl
        std::function<void()> onOpen;      // another member asks this app to open its window
    };

    SuiteParticipant(suite::SuiteApp app, std::vector<suite::SuiteFolder> folders, SuiteDesktop desktop,
                     Options options);
    ~SuiteParticipant();
    SuiteParticipant(const SuiteParticipant&) = delete;
    SuiteParticipant& operator=(const SuiteParticipant&) = delete;

    // Observable surface.
    suite::SuiteApp app() const { return app_; }
    Watched<bool> isActive() const { return Watched<bool>(const_cast<Observable<bool>&>(isActive_)); }
    Watched<bool> isHost() const { return Watched<bool>(const_cast<Observable<bool>&>(isHost_)); }
    Watched<std::vector<suite::SuiteRow>> rows() const {
        return Watched<std::vector<suite::SuiteRow>>(const_cast<Observable<std::vector<suite::SuiteRow>>&>(rows_));
    }
    Watched<suite::GlanceLevel> worstLevel() const {
        return Watched<suite::GlanceLevel>(const_cast<Observable<suite::GlanceLevel>&>(worstLevel_));
    }
    Watched<MenuBarValues> menuBarValues() const {
        return Watched<MenuBarValues>(const_cast<Observable<MenuBarValues>&>(menuBarValues_));
    }
    Watched<suite::SuiteSettings> settingsValue() const {
        return Watched<suite::SuiteSettings>(const_cast<Observable<suite::SuiteSettings>&>(settings_));
    }
    const suite::SuiteSettings& settings() const { return settings_.get(); }
    // Taken only while hosting, and only when different.
    void setSettings(const suite::SuiteSettings& settings);
    bool showsOwnIcon() const;
    void setShowsOwnIcon(bool shows);
    bool showOwnIconSetting() const { return showOwnIcon_.get(); }
    void setShowOwnIconSetting(bool keep);
    std::optional<double> staleAfter() const { return staleAfter_; }
    void setStaleAfter(std::optional<double> seconds) { staleAfter_ = seconds; }
    // Fires after any observable value above changed (views redraw on it).
    Signal0& changed() { return changed_; }

    void publish(suite::GlanceLevel level, std::vector<suite::GlanceMetric> metrics, std::int64_t ttl);
    void shutdown();
    void didWake();
    void floatingBarMoved(Point topLeft);
    bool handleReopen();
    void suspendPublishing();
    void requestOpen(suite::SuiteApp target);
    void openApp(const AppDirectory::Entry& entry);

    // For the host and the tests.
    SuiteHost* host() const { return host_.get(); }
    const std::vector<suite::SuiteFolder>& folders() const { return folders_; }
    const SuiteDesktop& desktop() const { return desktop_; }
    bool observesSystem() const { return observesSystem_; }
    bool isShutDown() const { return didShutdown_; }
    bool lastWriteFailed() const { return lastWriteFailed_; }
    std::chrono::nanoseconds timerInterval() const;
    void logOnce(const std::string& key, const std::string& message);
    static const Logger& log();
    static bool sameValues(const MenuBarValues& a, const MenuBarValues& b);

private:
    struct Published {
        suite::GlanceLevel level;
        std::vector<suite::GlanceMetric> metrics;
        std::int64_t ttl;
    };

    double now() const;
    void prepareFolders();
    bool usable(const suite::SuiteFolder& folder, std::string& why) const;
    void evaluate();
    std::map<suite::SuiteApp, suite::GlanceRecord> readRecords() const;
    std::map<suite::SuiteApp, suite::GlanceRecord> recordsWithSelf(double now) const;
    double gapLimit(std::int64_t ttl) const;
    void writeIfDue(double margin);
    bool write(const suite::GlanceRecord& record);
    bool reprepareIfGone(std::size_t index);
    void startTimer(std::int64_t ttl);
    void armTimer();
    void tick();
    void startWatching();
    void watchFolder(std::size_t index);
    void folderChanged();
    void startSystemObservers();
    void startLocks();
    void lockAcquired();
    void checkLock();
    void startOpenObserver();
    void reconcileHost();
    void updateHostingFlag();
    void persistSoon();
    void persistSettings();
    void syncStatusItemPosition();
    void setIsHost(bool value);
    void notifyIf(bool changed);
    template <class F>
    std::function<void()> weakly(F fn);

    suite::SuiteApp app_;
    std::vector<suite::SuiteFolder> folders_;
    SuiteDesktop desktop_;
    bool observesSystem_;
    std::function<void()> onOpen_;
    std::optional<double> staleAfter_;

    Observable<bool> isActive_{false};
    Observable<bool> isHost_{false};
    Observable<std::vector<suite::SuiteRow>> rows_;
    Observable<suite::GlanceLevel> worstLevel_{suite::GlanceLevel::ok};
    Observable<MenuBarValues> menuBarValues_;
    Observable<suite::SuiteSettings> settings_;
    Observable<bool> showOwnIcon_{false};
    Observable<bool> removedByUser_{false};
    Observable<bool> ownIconByRules_{true};
    Signal0 changed_;

    suite::SuiteStateMachine machine_;
    bool lastWriteFailed_ = false;
    suite::PublishSchedule schedule_;
    std::optional<Published> last_;
    std::optional<double> lastPublishAt_;
    bool sleptSincePublish_ = false;
    std::unique_ptr<HostLockHandle> lock_;
    std::unique_ptr<SuiteHost> host_;
    suite::SuiteSettings settingsBase_;  // the settings as last read or written by this app
    std::vector<std::unique_ptr<Registration>> watchers_;
    TimerHandle timer_ = 0;
    std::int64_t timerTTL_ = 10;
    std::vector<Subscription> tokens_;
    std::unique_ptr<Registration> openObserver_;
    TimerHandle persistTask_ = 0;
    TimerHandle hostingRecheck_ = 0;
    int hostingRechecksLeft_ = 0;
    std::set<std::string> loggedProblems_;
    bool didShutdown_ = false;
    bool publishingSuspended_ = false;
    Lifetime lifetime_;
};

}  // namespace quorvel::ui
