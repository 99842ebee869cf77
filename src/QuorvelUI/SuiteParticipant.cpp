/*
 * Runs one app's membership in the suite: it writes the app's glance record, reads the records of
 * all members, and hosts the shared tray item while it holds the host lock. Timer ticks, folder
 * changes, wake-ups and lock acquisition lead to evaluate(), which feeds the records to the state
 * machine, updates the observables and then creates, updates or drops the host. Writing goes
 * through writeIfDue(), which skips a record that has not changed and is still young. Settings
 * flow from the host's user actions into settings_ and, after a short delay, into the folders.
 * shutdown() must run before destruction if the others are to see a stopped record.
 */
#include "QuorvelUI/SuiteParticipant.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "QuorvelSuite/GlanceCodec.h"
#include "QuorvelSuite/GlanceStore.h"

namespace quorvel::ui {

using suite::GlanceLevel;
using suite::GlanceMetric;
using suite::GlanceRecord;
using suite::GlanceState;
using suite::SuiteApp;
using suite::SuiteFolder;
using suite::SuiteSettings;

namespace {

// Cuts the fraction off instead of rounding: 31.9 gives "31".
std::string wholeSeconds(double seconds) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(seconds));
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::chrono::nanoseconds secondsToNanos(double seconds) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

// Seconds between ticks: half a second less than half the ttl, and at most 5. If the limits leave
// them unchanged, a ttl of 10 gives 4.5 and a ttl of 60 gives 5.
double intervalFor(std::int64_t ttl) {
    const double clamped =
        static_cast<double>(std::clamp<std::int64_t>(ttl, GlanceRecord::ttlMin, GlanceRecord::ttlMax));
    return std::min(5.0, clamped / 2.0 - 0.5);
}

// Whether some folder above `path` lets other users create entries (a shared
// /tmp): then a folder there may have been made by someone else.
bool underSharedFolder(const std::filesystem::path& path) {
    // For /tmp/x/suite this looks at /tmp/x, /tmp and /. The root is its own parent, so without
    // the break the loop would not end; a relative path ends when p becomes empty.
    for (std::filesystem::path p = path.parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWOTH)) return true;
        if (p == p.root_path()) break;
    }
    return false;
}

// Ours, a real directory (no link), not writable by group or others.
bool privateDirectory(const std::filesystem::path& path, std::string& why) {
    // lstat() describes a link itself, not its target, so a link to a directory fails the S_ISDIR
    // test below.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        why = path.string() + ": " + std::generic_category().message(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = path.string() + ": not a directory";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        why = path.string() + ": belongs to another user";
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        why = path.string() + ": writable by other users";
        return false;
    }
    return true;
}

}  // namespace

const Logger& SuiteParticipant::log() {
    static const Logger logger("com.quorvel.suite", "participant");
    return logger;
}

// Compares position by position, so the same values in another order count as a change.
bool SuiteParticipant::sameValues(const MenuBarValues& a, const MenuBarValues& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first.app != b[i].first.app || a[i].first.metric != b[i].first.metric || !(a[i].second == b[i].second))
            return false;
    return true;
}

// Wraps a callback so that it does nothing once lifetime_ has ended; timers and watchers can then
// hold it without keeping this object alive.
template <class F>
std::function<void()> SuiteParticipant::weakly(F fn) {
    return lifetime_.guard(std::move(fn));
}

// The order matters: folders are made before they are read and watched, and the first evaluate()
// runs without a lock, so it cannot create a host. The ttl of 10 drives the timer until publish()
// brings another one.
SuiteParticipant::SuiteParticipant(SuiteApp app, std::vector<SuiteFolder> folders, SuiteDesktop desktop,
                                   Options options)
        : app_(app),
          folders_(std::move(folders)),
          desktop_(std::move(desktop)),
          observesSystem_(options.observeSystem),
          onOpen_(std::move(options.onOpen)),
          staleAfter_(options.staleAfter) {
    showOwnIcon_.set(desktop_.defaults.boolean(showOwnIconKey).value_or(false));
    prepareFolders();
    evaluate();
    startLocks();
    startWatching();
    startTimer(10);
    startOpenObserver();
    if (observesSystem_) startSystemObservers();
}

// Ends lifetime_ first, so that nothing torn down below can call back in. Settings still waiting
// for persistTask_ are dropped here, and no stopped record is written; shutdown() does both.
SuiteParticipant::~SuiteParticipant() {
    lifetime_.end();
    if (timer_) desktop_.scheduler.cancel(timer_);
    if (persistTask_) desktop_.scheduler.cancel(persistTask_);
    if (hostingRecheck_) desktop_.scheduler.cancel(hostingRecheck_);
    // No tray item, panel or grab may outlive the object they call back into.
    if (host_) host_->tearDown();
    host_.reset();
    watchers_.clear();
    tokens_.clear();
    openObserver_.reset();
    lock_.reset();
}

// Wall-clock seconds since the epoch, because the times in the records are compared between
// processes. This clock can jump back, which writeIfDue() allows for.
double SuiteParticipant::now() const {
    return std::chrono::duration<double>(desktop_.clock.wallNow().time_since_epoch()).count();
}

// Ownership and mode are checked only below a folder that others can write to. There both the
// suite folder and its glances folder must pass.
bool SuiteParticipant::usable(const SuiteFolder& folder, std::string& why) const {
    if (!underSharedFolder(folder.url())) return true;
    return privateDirectory(folder.url(), why) && privateDirectory(folder.glancesURL(), why);
}

// A folder that fails is only logged and stays in folders_, so later reads and writes test it
// again.
void SuiteParticipant::prepareFolders() {
    for (const SuiteFolder& folder : folders_) {
        std::string why;
        try {
            folder.prepare();
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (why.empty() && usable(folder, why)) continue;
        log().error("suite folder not usable: " + why);
    }
}

// Keys are remembered for the life of this object: the first message under a key is logged, and
// later ones are dropped even if their text differs.
void SuiteParticipant::logOnce(const std::string& key, const std::string& message) {
    if (loggedProblems_.insert(key).second) log().error(message);
}

std::chrono::nanoseconds SuiteParticipant::timerInterval() const {
    return secondsToNanos(intervalFor(timerTTL_));
}

// ---- evaluation ----

std::map<SuiteApp, GlanceRecord> SuiteParticipant::readRecords() const {
    std::map<SuiteApp, GlanceRecord> records;
    for (const SuiteFolder& folder : folders_) {
        std::string why;
        if (!usable(folder, why)) continue;  // someone else's folder: its files are not trusted
        for (const auto& [app, result] : suite::GlanceStore(folder).readAll()) {
            const GlanceRecord* record = result.record();
            if (!record) continue;
            // The same app may have a record in several folders. The newest wins; with equal times
            // the one from the earlier folder stays.
            auto it = records.find(app);
            if (it == records.end())
                records.emplace(app, *record);
            else if (record->at > it->second.at)
                it->second = *record;
        }
    }
    return records;
}

// Adds a plain running record for this app when its own is absent or no longer fresh, so the state
// machine counts the app before its first write. This is not done after a failed write, when the
// other members may not see this app either.
std::map<SuiteApp, GlanceRecord> SuiteParticipant::recordsWithSelf(double at) const {
    auto records = readRecords();
    if (suite::participates(app_) && !publishingSuspended_ && !didShutdown_ && !lastWriteFailed_) {
        auto it = records.find(app_);
        if (it == records.end() || !it->second.isFresh(at)) {
            const std::int64_t ttl = last_ ? last_->ttl : 10;
            records.insert_or_assign(app_,
                                     GlanceRecord(app_, false, GlanceState::running, at, ttl, GlanceLevel::ok, {}, 1));
        }
    }
    return records;
}

void SuiteParticipant::evaluate() {
    // One time serves both the freshness test and the state machine, so the two cannot disagree
    // about a record at its limit.
    const double at = now();
    machine_.update(recordsWithSelf(at), at);
    bool changedAny = false;
    // Set before the host is reconciled, so that the app lets go of its own
    // Ctrl+Alt+M before the host asks for it.
    changedAny |= isActive_.set(machine_.isActive());
    changedAny |= rows_.set(machine_.rows());
    changedAny |= worstLevel_.set(machine_.worstLevel());
    changedAny |= ownIconByRules_.set(machine_.showsOwnIcon(false));
    auto values = machine_.menuBarValues(settings_.get().menuBarValues);
    if (!sameValues(values, menuBarValues_.get())) changedAny |= menuBarValues_.set(std::move(values));
    // Listeners hear of all the changes above in one signal, with every value already set.
    if (changedAny) changed_.notify();
    reconcileHost();
}

// ---- publishing ----

double SuiteParticipant::gapLimit(std::int64_t ttl) const {
    const double t = static_cast<double>(ttl);
    return std::max(t, staleAfter_.value_or(3 * t));
}

void SuiteParticipant::publish(GlanceLevel level, std::vector<GlanceMetric> metrics, std::int64_t ttl) {
    if (didShutdown_) return;
    const bool hadPublish = last_.has_value();
    const double at = now();
    GlanceRecord record(app_, false, GlanceState::running, at, ttl, level, metrics, 1);
    // An invalid record is refused before last_ changes, so the previous values remain the ones
    // that get written.
    if (auto problem = suite::GlanceCodec::problem(record)) {
        logOnce("invalid:" + *problem, "glance record not written: " + *problem);
        lastWriteFailed_ = true;
        return;
    }
    if (lastPublishAt_) {
        const double gap = at - *lastPublishAt_;
        const double limit = gapLimit(ttl);
        // A gap that spans a sleep is expected and not reported.
        if (gap > limit && !sleptSincePublish_)
            logOnce("expired", "the interval between two publishes (" + wholeSeconds(gap) +
                                   " s) is longer than staleAfter (" + wholeSeconds(limit) + " s): the numbers blink");
    }
    sleptSincePublish_ = false;
    last_ = Published{level, std::move(metrics), ttl};
    lastPublishAt_ = at;
    if (ttl != timerTTL_) startTimer(ttl);
    // Runs after last_ is set, because evaluate() can change the host flag and so write a record,
    // which needs the new values. The call below then finds that record just written and skips it.
    if (!hadPublish) evaluate();
    writeIfDue(0);
}

// margin is the time until the next chance to write; a record that would pass half its ttl by then
// is written now. With a ttl of 10, ticks come every 4.5 seconds with a margin of 4.95: right
// after a write 4.95 is below 5 and nothing happens, while at age 4.5 the sum is 9.45 and the
// record is written. Callers with margin 0 write changed content at once.
void SuiteParticipant::writeIfDue(double margin) {
    if (didShutdown_ || publishingSuspended_ || !last_) return;
    const double at = now();
    // When the app has stopped publishing, the record still goes out to show that it runs, but
    // without its outdated metrics.
    const bool stale = lastPublishAt_ && at - *lastPublishAt_ > gapLimit(last_->ttl);
    GlanceRecord record(app_, isHost_.get(), GlanceState::running, at, last_->ttl, last_->level,
                        stale ? std::vector<GlanceMetric>{} : last_->metrics, 1);
    if (auto problem = suite::GlanceCodec::problem(record)) {
        logOnce("invalid:" + *problem, "glance record not written: " + *problem);
        lastWriteFailed_ = true;
        return;
    }
    if (const auto& previous = schedule_.lastWritten) {
        const double age = at - previous->at;
        // A clock that went back makes the record due at once.
        if (record.sameContent(*previous) && age >= 0 && margin + age < static_cast<double>(last_->ttl) * 0.5) return;
    }
    const bool ok = write(record);
    lastWriteFailed_ = !ok;
    // Only a successful write counts for the schedule; after a failure the record is not taken as
    // written.
    if (ok) schedule_.didWrite(record);
}

// Returns true only when the folder was missing and has been made and watched again.
bool SuiteParticipant::reprepareIfGone(std::size_t index) {
    const SuiteFolder& folder = folders_[index];
    std::error_code ignored;
    if (std::filesystem::is_directory(folder.glancesURL(), ignored)) return false;
    // A folder deleted while the app runs is made again, and watched again,
    // so the app does not silently leave the suite until a restart.
    try {
        folder.prepare();
    } catch (const std::exception&) {
        return false;
    }
    watchFolder(index);
    return true;
}

// Tries all folders even if one fails, and reports success when at least one took the record.
bool SuiteParticipant::write(const GlanceRecord& record) {
    bool any = false;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        const SuiteFolder& folder = folders_[i];
        reprepareIfGone(i);
        std::string why;
        if (!usable(folder, why)) {
            logOnce("write:" + folder.url().string(), "glance record not written: " + why);
            continue;
        }
        try {
            suite::GlanceStore(folder).write(record);
            any = true;
        } catch (const std::exception& e) {
            logOnce("write:" + folder.url().string(), std::string("glance record not written: ") + e.what());
        }
    }
    return any;
}

// ---- timer, watchers, system events ----

void SuiteParticipant::startTimer(std::int64_t ttl) {
    if (timer_) desktop_.scheduler.cancel(timer_);
    timer_ = 0;
    timerTTL_ = ttl;
    armTimer();
}

void SuiteParticipant::armTimer() {
    timer_ = desktop_.scheduler.after(timerInterval(), weakly([this] { tick(); }));
}

void SuiteParticipant::tick() {
    // The timer is one-shot and has just fired, so its handle is no longer valid.
    timer_ = 0;
    if (didShutdown_) return;
    // Armed before the work below: if a listener publishes with a new ttl, startTimer() cancels
    // this timer. Arming last would leave two timers running.
    armTimer();
    // Comes before evaluate(), so that a lost lock takes the host down in this same tick.
    checkLock();
    evaluate();
    syncStatusItemPosition();
    writeIfDue(intervalFor(timerTTL_) * 1.1);
}

void SuiteParticipant::startWatching() {
    watchers_.clear();
    // watchFolder() ignores an index beyond this size, so the slots must exist first. After
    // shutdown() has cleared them, a folder made again is not watched.
    watchers_.resize(folders_.size());
    for (std::size_t i = 0; i < folders_.size(); ++i) watchFolder(i);
}

void SuiteParticipant::watchFolder(std::size_t index) {
    if (!desktop_.watcher || index >= watchers_.size()) return;
    watchers_[index].reset();
    watchers_[index] =
        desktop_.watcher->watch(folders_[index].glancesURL().string(), weakly([this] { folderChanged(); }));
}

// The app's own write may lead here too. writeIfDue() then finds unchanged, fresh content, which
// keeps the write from causing another one.
void SuiteParticipant::folderChanged() {
    if (didShutdown_) return;
    evaluate();
    syncStatusItemPosition();
    writeIfDue(0);
}

void SuiteParticipant::startSystemObservers() {
    if (!desktop_.systemEvents) return;
    tokens_.push_back(desktop_.systemEvents->onWillTerminate(weakly([this] { shutdown(); })));
    tokens_.push_back(desktop_.systemEvents->onDidWake(weakly([this] { didWake(); })));
}

void SuiteParticipant::didWake() {
    if (didShutdown_) return;
    // Set before anything is written, so that the next publish() does not report the sleep as a
    // gap.
    sleptSincePublish_ = true;
    machine_.didWake(now());
    // Makes the record due although its content may be the same. If the sleep outlasted
    // gapLimit(), it goes out without metrics until the next publish().
    schedule_.forceNext();
    evaluate();
    syncStatusItemPosition();
    writeIfDue(0);
}

void SuiteParticipant::shutdown() {
    if (didShutdown_) return;
    // Set first: from here on writeIfDue() and evaluate()'s host handling return early, so
    // clearing the host flag below cannot write another running record.
    didShutdown_ = true;
    if (timer_) desktop_.scheduler.cancel(timer_);
    timer_ = 0;
    watchers_.clear();
    tokens_.clear();
    openObserver_.reset();
    if (hostingRecheck_) desktop_.scheduler.cancel(hostingRecheck_);
    hostingRecheck_ = 0;
    if (host_) {
        host_->tearDown();
        host_.reset();
    }
    setIsHost(false);
    // A delayed save is carried out now, while the lock is still held.
    if (persistTask_) persistSettings();
    // Calls write() directly, so the stopped record goes out even when publishing is suspended.
    // The lock is released only afterwards, so an app that takes over can already read that this
    // one stopped.
    write(GlanceRecord(app_, false, GlanceState::stopped, now(), last_ ? last_->ttl : 10, GlanceLevel::ok, {}, 1));
    if (lock_) lock_->release();
}

// Lasts for the life of this object. The record already written is left to age, and
// recordsWithSelf() no longer fills in for it.
void SuiteParticipant::suspendPublishing() {
    publishingSuspended_ = true;
}

// ---- hosting ----

void SuiteParticipant::startLocks() {
    // One lock object covers the lock files of all folders. Without a lock, reconcileHost() never
    // creates a host.
    if (!suite::canHost(app_) || folders_.empty()) return;
    std::vector<std::string> files;
    for (const SuiteFolder& folder : folders_) files.push_back(folder.lockURL().string());
    lock_ = desktop_.hostLocks(std::move(files));
    if (!lock_) return;
    Executor* mainThread = &desktop_.mainThread;
    // Guarded here, on the main thread; the lock's thread only hands it over.
    std::function<void()> acquired = lifetime_.guard([this] { lockAcquired(); });
    lock_->start([mainThread, acquired] { mainThread->post(acquired); });
}

void SuiteParticipant::lockAcquired() {
    if (didShutdown_) return;
    // The lock is now held, so the reconcileHost() at the end of evaluate() can create the host if
    // the suite is active.
    evaluate();
    syncStatusItemPosition();
    writeIfDue(0);
}

void SuiteParticipant::checkLock() {
    if (!lock_ || !lock_->isHeld()) return;
    if (lock_->check()) return;
    // The lock file was deleted or replaced: someone else may now lock the
    // new file, so this app competes again from the start.
    logOnce("lock-replaced", "the host lock file was replaced; competing for hosting again");
    lock_.reset();
    startLocks();
}

void SuiteParticipant::reconcileHost() {
    if (didShutdown_) return;
    if (suite::canHost(app_) && lock_ && lock_->isHeld() && machine_.isActive()) {
        if (!host_) {
            if (!folders_.empty()) {
                // A new host takes over the settings stored in the first folder. They must be in
                // place before SuiteHost is made, because its constructor already reads them.
                SuiteSettings read = SuiteSettings::read(folders_.front());
                // The base for later saves, so that only what changes from here on is written.
                settingsBase_ = read;
                if (settings_.set(std::move(read))) changed_.notify();
            }
            hostingRechecksLeft_ = hostingRechecks;
            host_ = std::make_unique<SuiteHost>(*this, desktop_.statusItems, desktop_.panels,
                                                observesSystem_ ? desktop_.hotKeys : nullptr);
        } else {
            host_->update();
        }
    } else if (host_) {
        host_->tearDown();
        host_.reset();
    }
    updateHostingFlag();
}

// The app counts as host only while its tray item is visible. An item that is not visible yet is
// checked up to 12 times, 250 ms apart, so for about 3 seconds; after that, evaluate() still comes
// here on its own.
void SuiteParticipant::updateHostingFlag() {
    const bool visible = host_ && host_->statusItem() && host_->statusItem()->isVisible();
    if (host_ && !visible && !hostingRecheck_ && hostingRechecksLeft_ >= 1) {
        --hostingRechecksLeft_;
        hostingRecheck_ = desktop_.scheduler.after(hostingRecheckDelay, weakly([this] {
                                                       hostingRecheck_ = 0;
                                                       updateHostingFlag();
                                                   }));
    }
    setIsHost(visible);
}

void SuiteParticipant::setIsHost(bool value) {
    if (!isHost_.set(value)) return;
    changed_.notify();
    // The record carries the host flag, so it is offered for writing at once.
    writeIfDue(0);
}

// ---- own icon ----

bool SuiteParticipant::showsOwnIcon() const {
    return (ownIconByRules_.get() || showOwnIcon_.get()) && !removedByUser_.get();
}

// Handles only the removal of an icon that is showing. The removal is kept in memory alone, so
// after a restart the rules can show the icon again.
void SuiteParticipant::setShowsOwnIcon(bool shows) {
    if (shows || !showsOwnIcon()) return;
    setShowOwnIconSetting(false);
    removedByUser_.set(true);
    changed_.notify();
}

void SuiteParticipant::setShowOwnIconSetting(bool keep) {
    showOwnIcon_.set(keep);
    // Only switching the setting on takes back a removal; switching it off leaves that flag as it
    // is.
    if (keep) removedByUser_.set(false);
    desktop_.defaults.setValue(showOwnIconKey, keep);
    changed_.notify();
}

// ---- suite settings ----

void SuiteParticipant::setSettings(const SuiteSettings& settings) {
    if (!isHost_.get() || settings == settings_.get()) return;
    settings_.set(settings);
    // The chosen values may change what the shared item shows.
    auto values = machine_.menuBarValues(settings_.get().menuBarValues);
    if (!sameValues(values, menuBarValues_.get())) menuBarValues_.set(std::move(values));
    // Comes after settings_ and menuBarValues_ are set, because the host reads both from here.
    if (host_) host_->update();
    persistSoon();
    changed_.notify();
}

// Stores the corner without updating the host, as the bar is already there. A drag with many moves
// ends in one save, since persistSoon() restarts its delay.
void SuiteParticipant::floatingBarMoved(Point topLeft) {
    if (!isHost_.get()) return;
    SuiteSettings s = settings_.get();
    s.floatingTopLeft = SuiteSettings::Point{topLeft.x, topLeft.y};
    settings_.set(std::move(s));
    changed_.notify();
    persistSoon();
}

// Saves 400 ms after the last change: changes at 0, 100 and 300 ms give one save at 700 ms.
void SuiteParticipant::persistSoon() {
    if (persistTask_) desktop_.scheduler.cancel(persistTask_);
    persistTask_ = desktop_.scheduler.after(persistDelay, weakly([this] {
                                                persistTask_ = 0;
                                                persistSettings();
                                            }));
}

void SuiteParticipant::persistSettings() {
    // Direct callers may come while a delayed save is pending; this save covers it.
    if (persistTask_) desktop_.scheduler.cancel(persistTask_);
    persistTask_ = 0;
    const SuiteSettings& current = settings_.get();
    bool all = true;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        const SuiteFolder& folder = folders_[i];
        reprepareIfGone(i);
        std::string why;
        if (!usable(folder, why)) {
            logOnce("settings:" + folder.url().string(), "suite settings not saved: " + why);
            all = false;
            continue;
        }
        try {
            // Only the fields this app changed since it last read or wrote the
            // file go in; every other member's keys survive.
            current.write(folder, settingsBase_);
        } catch (const std::exception& e) {
            logOnce("settings:" + folder.url().string(), std::string("suite settings not saved: ") + e.what());
            all = false;
        }
    }
    // The base moves on only when all folders took the settings. After a partial failure, the next
    // save offers the same changes again to all of them.
    if (all) settingsBase_ = current;
}

// Copies a position reported by the tray into the suite settings. An equal position returns early,
// so ticks do not rewrite the file; a new one is saved without the delay.
void SuiteParticipant::syncStatusItemPosition() {
    if (!isHost_.get() || !desktop_.statusItems.preferredPosition) return;
    const std::optional<double> position = desktop_.statusItems.preferredPosition();
    if (!position || settings_.get().statusItemPosition == position) return;
    SuiteSettings s = settings_.get();
    s.statusItemPosition = position;
    settings_.set(std::move(s));
    changed_.notify();
    persistSettings();
}

// ---- open requests ----

void SuiteParticipant::startOpenObserver() {
    if (!desktop_.openRequests) return;
    openObserver_ = desktop_.openRequests->listen(app_, weakly([this] {
                                                      if (onOpen_) onOpen_();
                                                  }));
}

void SuiteParticipant::requestOpen(SuiteApp target) {
    if (desktop_.openRequests) desktop_.openRequests->requestOpen(target);
}

void SuiteParticipant::openApp(const AppDirectory::Entry& entry) {
    if (desktop_.apps) desktop_.apps->open(entry);
}

// Returns whether the app's own icon shows. If it does not, the app is asked to open its window
// instead, so that reopening has a visible effect.
bool SuiteParticipant::handleReopen() {
    const bool shows = showsOwnIcon();
    if (!shows && onOpen_) onOpen_();
    return shows;
}

}  // namespace quorvel::ui
