/*
 * Gives widget tests one shared offscreen application and models they can drive by hand. The fake
 * models keep their state in a public field that windows read by reference; a test edits the field
 * and calls publish(), which runs the subscribed callbacks. Calls in the other direction are
 * counted or recorded in public members for the test to check. qtApp() has to run before the first
 * widget is built.
 */
#pragma once

// The Qt application of the widget tests (offscreen platform, Fusion with a
// light palette, DejaVu Sans), fakes of the models the windows read, and
// screenshots under the build folder.

#include "QuorvelBrenlix/Views/ViewModels.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

namespace brenlix::app::testing {

inline QApplication& qtApp() {
    // The lambda runs on the first call only, since Qt allows one application object per process;
    // later calls return the same one.
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps references to argc and argv for its whole life, so they must be
        // static; locals would dangle once the lambda returns.
        static int argc = 1;
        static char name[] = "QuorvelBrenlixViewsTests";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);  // lives until the process ends
        a->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // The palette is read from the style set just before, so the two lines cannot be swapped.
        a->setPalette(a->style()->standardPalette());
        QFont f(QStringLiteral("DejaVu Sans"));
        // A size in pixels keeps the text independent of the screen's DPI, which a size in points
        // would not.
        f.setPixelSize(13);
        a->setFont(f);
        return a;
    }();
    return *app;
}

// Handling one event can post others, such as a layout request that leads to a repaint, so a
// single round may not be enough. Timers that are not yet due are not waited for.
inline void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Writes the widget as it renders to build/screenshots/<name>.png.
inline std::string screenshot(QWidget& widget, const std::string& name) {
    settle();
    const QString dir = QStringLiteral(QUORVEL_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QString path = dir + "/" + QString::fromStdString(name) + ".png";
    widget.grab().save(path);
    return path.toStdString();
}

class FakeMonitor : public MonitorViewModel {
public:
    MonitorViewState state;
    int appeared = 0, disappeared = 0;
    const MonitorViewState& monitorState() const override { return state; }
    quorvel::Subscription subscribeMonitor(std::function<void()> changed) override {
        return changes.subscribe(std::move(changed));
    }
    void surfaceAppeared() override { ++appeared; }
    void surfaceDisappeared() override { ++disappeared; }
    // Puts the request into the state and notifies, so subscribed windows see their own switch
    // come back as a change of the model.
    void setFloatingVisible(bool visible) override {
        state.floatingVisible = visible;
        changes.notify();
    }
    void publish() { changes.notify(); }
    // Two surfaces appeared and one gone gives 1; balanced calls give 0.
    int visibleSurfaces() const { return appeared - disappeared; }
    quorvel::Signal0 changes;
};

class FakeSuite : public SuiteViewModel {
public:
    SuiteViewState state;
    const SuiteViewState& suiteState() const override { return state; }
    quorvel::Subscription subscribeSuite(std::function<void()> changed) override {
        return changes.subscribe(std::move(changed));
    }
    void publish() { changes.notify(); }
    quorvel::Signal0 changes;
};

class FakeActions : public AppActions {
public:
    std::vector<std::string> opened;
    int programQuits = 0;
    std::map<std::string, std::int64_t> running;  // app id -> pid
    std::vector<std::string> quitRequests;
    void openWindow(const std::string& identifier) override { opened.push_back(identifier); }
    void quitProgram() override { ++programQuits; }
    // An app the test did not enter in `running` counts as not running and gives nullopt.
    std::optional<std::int64_t> runningApplication(const AppGroup& app) override {
        auto found = running.find(app.id);
        if (found == running.end()) return std::nullopt;
        return found->second;
    }
    // Records the request only. The app stays in `running` until the test erases it, so a quit
    // that takes time can be played out.
    void quitApplication(const AppGroup& app) override { quitRequests.push_back(app.id); }
    std::string hotKeyDisplayName() const override { return "Ctrl+Alt+M"; }
};

// A cleanup model the test drives by hand: operations are recorded and move
// the phase as the real model does; results are delivered by the test.
class FakeCleanup : public CleanupViewModel {
public:
    CleanupViewState state;
    std::vector<std::string> calls;
    const CleanupViewState& cleanupState() const override { return state; }
    quorvel::Subscription subscribeCleanup(std::function<void()> changed) override {
        return changes.subscribe(std::move(changed));
    }
    void runMeasure() override {
        // Recorded before the busy check, so `calls` also shows requests that were then refused.
        // The other run methods do the same.
        calls.push_back("runMeasure");
        if (state.isBusy()) return;
        state.phase = CleanupPhase::measuring;
        state.report.reset();
        publish();
    }
    void runHomeUsage() override {
        calls.push_back("runHomeUsage");
        // Home usage has its own flag and ignores isBusy(), so it can run beside a measure or a
        // scan.
        if (state.isMeasuringHome) return;
        state.isMeasuringHome = true;
        publish();
    }
    void runScan() override {
        calls.push_back("runScan");
        if (state.isBusy()) return;
        state.phase = CleanupPhase::scanning;
        publish();
    }
    void runCleanup() override {
        calls.push_back("runCleanup");
        // An empty selection is refused as well, leaving the phase unchanged and sending no
        // notification.
        if (state.isBusy() || state.selected.empty()) return;
        state.phase = CleanupPhase::running;
        publish();
    }
    // Leaves the phase alone; the test decides when the cancelled run ends.
    void cancelCleanup() override { calls.push_back("cancelCleanup"); }
    // Drops the results and returns to idle from whatever phase, but keeps the selection and the
    // mode.
    void dismissReport() override {
        calls.push_back("dismissReport");
        state.report.reset();
        state.measure.reset();
        state.personal.clear();
        state.hasScannedPersonal = false;
        state.phase = CleanupPhase::idle;
        publish();
    }
    // Not entered in `calls`; tests read the selection from the state.
    void setSelected(std::set<std::string> ids) override {
        state.selected = std::move(ids);
        publish();
    }
    void setMode(DeleteMode mode) override {
        calls.push_back(std::string("setMode ") + std::string(rawValue(mode)));
        state.mode = mode;
        publish();
    }
    void publish() { changes.notify(); }
    quorvel::Signal0 changes;
};

}  // namespace brenlix::app::testing
