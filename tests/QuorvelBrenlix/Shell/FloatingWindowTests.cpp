#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <cstdlib>

#include "QuorvelBrenlix/Floating/Linux/FloatingMonitorView.h"
#include "QuorvelBrenlix/Floating/Linux/QtFloatingBackend.h"
#include "QuorvelBrenlix/Shell/QtTestApplication.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"
#include "QuorvelBrenlix/Views/ContentFixtures.h"
#include "QuorvelBrenlix/Views/ViewTestSupport.h"

namespace brenlix::app {
namespace {

// Views that were closed but not yet deleted can still be in Qt's list, so hidden ones are
// skipped. The result is null when no view is on screen, and callers check it before use.
FloatingMonitorView* floatingView() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<FloatingMonitorView*>(widget); view && view->isVisible()) return view;
    }
    return nullptr;
}

// Only the press is sent, with no release: the controls act on the press. sendEvent returns after
// the handler has run, so the effects can be checked on the next line.
void click(QWidget* widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The Close button switches the floating monitor off from inside its own
// click: the window goes at once, the view is deleted only afterwards.
TEST(FloatingWindow, CloseButtonHidesAndDeletesLater) {
    testing::qtTestApplication();
    testing::MonitorFixture fixture;
    MonitorStore& monitor = fixture.create();
    QtFloatingBackend backend([] { return false; });
    FloatingMonitorController controller(monitor, backend, fixture.defaults, fixture.scheduler);
    monitor.onDesktopChange = [&] { controller.sync(); };
    fixture.settle();
    // Expanded before visible, so the window opens at table size instead of as a bar.
    monitor.floatingExpanded.set(true);
    monitor.floatingVisible.set(true);
    // A QPointer turns null when its widget is deleted, which is how the test sees the deletion
    // without touching freed memory.
    QPointer<FloatingMonitorView> view = floatingView();
    ASSERT_TRUE(view);
    // The click below is counted from the right edge and would miss the button at another size: x
    // 340 - 12 - 11 = 317, y 12 + 4 + 11 = 27.
    ASSERT_EQ(view->size(), QSize(340, 500));
    // The "xmark" button: the last of the three header buttons.
    click(view, QPointF(340 - 12 - 11, 12 + 4 + 11));
    EXPECT_FALSE(monitor.floatingVisible.get());
    EXPECT_FALSE(monitor.floatingExpanded.get());
    EXPECT_EQ(controller.window(), nullptr);
    ASSERT_TRUE(view);  // still alive after its own handler returned
    EXPECT_FALSE(view->isVisible());
    // No event loop runs here, so the deferred deletion waits in the queue until it is delivered
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
    // And back again: a new collapsed window.
    monitor.floatingVisible.set(true);
    ASSERT_NE(floatingView(), nullptr);
    EXPECT_EQ(floatingView()->size(), QSize(312, 36));
    // The callback refers to the controller, which is destroyed before the fixture and its
    // monitor, so it must not stay attached.
    monitor.onDesktopChange = nullptr;
}

TEST(FloatingWindow, ExpandButtonOfTheBarExpandsOnce) {
    testing::qtTestApplication();
    testing::MonitorFixture fixture;
    MonitorStore& monitor = fixture.create();
    QtFloatingBackend backend([] { return false; });
    FloatingMonitorController controller(monitor, backend, fixture.defaults, fixture.scheduler);
    int changes = 0;
    monitor.onDesktopChange = [&] {
        ++changes;
        controller.sync();
    };
    fixture.settle();
    monitor.floatingVisible.set(true);
    FloatingMonitorView* view = floatingView();
    ASSERT_NE(view, nullptr);
    // Showing the window counted as a change too; only those caused by the click are wanted.
    changes = 0;
    // x 294 and y 18, half the bar's height of 36.
    click(view, QPointF(312 - 9 - 9, 18));
    EXPECT_TRUE(monitor.floatingExpanded.get());
    // More than one would mean that syncing or resizing changed the settings again.
    EXPECT_EQ(changes, 1);
    // The pointer fetched before the click is still used: the same view grew, no new one was made.
    EXPECT_EQ(view->size(), QSize(340, 500));
    // Closes and deletes the view while the controller and backend it came from are still there,
    // and only then detaches the callback.
    monitor.floatingVisible.set(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    monitor.onDesktopChange = nullptr;
}

// A shown floating monitor over a model in virtual time.
struct FloatingRig {
    testing::MonitorFixture fixture;
    MonitorStore& monitor = fixture.create();
    testing::FakeActions actions;
    bool compositing = false;  // whether a compositing manager runs
    QtFloatingBackend backend{[this] { return compositing; }, &actions};
    FloatingMonitorController controller{monitor, backend, fixture.defaults, fixture.scheduler};
    FloatingRig() {
        testing::qtTestApplication();
        monitor.onDesktopChange = [this] { controller.sync(); };
    }
    ~FloatingRig() {
        monitor.floatingVisible.set(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        monitor.onDesktopChange = nullptr;
    }
    // The collapsed bar, shown once the first sample is in.
    FloatingMonitorView* showCollapsed() {
        fixture.settle();
        monitor.floatingVisible.set(true);
        return floatingView();
    }
    FloatingMonitorView* showExpanded() {
        monitor.floatingExpanded.set(true);
        monitor.floatingVisible.set(true);
        return floatingView();
    }
};

// Turns the events over until the view follows the compositor (the window
// checks it once a second), for at most five seconds.
bool followsCompositor(FloatingMonitorView* view, bool translucent) {
    QElapsedTimer clock;
    clock.start();
    while (view->translucent() != translucent && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return view->translucent() == translucent;
}

// A compositor that starts or stops while the floating monitor shows: within
// a second the window is made anew, alpha-capable or opaque and cut to its
// outline, in the same place, still shown and with the look's opacity.
TEST(FloatingWindow, FollowsACompositorThatStartsAndStops) {
    FloatingRig rig;
    rig.fixture.settle();
    rig.monitor.floatingLook.set(FloatingLook::subtle);
    rig.monitor.floatingVisible.set(true);
    QPointer<FloatingMonitorView> view = floatingView();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->translucent());
    EXPECT_FALSE(view->mask().contains(QPoint(0, 0))) << "opaque, the corners are cut";
    const QRect place = view->geometry();
    for (const bool running : {true, false}) {
        rig.compositing = running;
        const WId before = view->winId();
        ASSERT_TRUE(followsCompositor(view, running));
        EXPECT_EQ(view->testAttribute(Qt::WA_TranslucentBackground), running);
        EXPECT_EQ(view->testAttribute(Qt::WA_NoSystemBackground), running) << "an opaque window paints its background";
        EXPECT_EQ(view->mask().isEmpty(), running);
        EXPECT_NE(view->winId(), before) << "a native window of the other kind";
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->geometry(), place);
        EXPECT_DOUBLE_EQ(view->windowOpacity(), 0.6);
        EXPECT_FALSE(view->backdrop().blurBehind) << "the offscreen desktop offers no blur";
    }
}

// A window manager may report the new native window somewhere else (the
// origin) before it places it: that is no move of the user's, so the place
// is neither taken nor saved.
TEST(FloatingWindow, ANewNativeWindowPlacedElsewhereKeepsItsPlaceAndSavesNothing) {
    FloatingRig rig;
    QPointer<FloatingMonitorView> view = rig.showCollapsed();
    ASSERT_TRUE(view);
    view->move(view->pos() + QPoint(-40, 30));  // the user's move: saved
    QApplication::processEvents();
    rig.fixture.runFor(std::chrono::seconds(5));
    const QRect place = view->geometry();
    const auto saved = rig.fixture.defaults->value("floating.topLeft");
    ASSERT_TRUE(saved);
    rig.compositing = true;
    ASSERT_TRUE(followsCompositor(view, true));
    ASSERT_TRUE(view->settling());
    view->move(0, 0);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    rig.fixture.runFor(std::chrono::seconds(5));
    EXPECT_EQ(view->geometry(), place);
    EXPECT_EQ(rig.fixture.defaults->value("floating.topLeft"), saved);
    EXPECT_FALSE(view->settling()) << "back at its place, the window's moves are the user's again";
}

// A window manager that places the new native window where the old one was
// reports no move at all: after a moment the window's moves are the user's
// again all the same, and a later move is kept and saved.
TEST(FloatingWindow, ANewNativeWindowSettlesForAMomentOnly) {
    FloatingRig rig;
    QPointer<FloatingMonitorView> view = rig.showCollapsed();
    ASSERT_TRUE(view);
    rig.compositing = true;
    ASSERT_TRUE(followsCompositor(view, true));
    ASSERT_TRUE(view->settling());
    QElapsedTimer clock;
    clock.start();
    while (view->settling() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(view->settling()) << "still holding the old place " << clock.elapsed() << " ms on";
    const QPoint moved = view->pos() + QPoint(-40, 30);
    view->move(moved);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(view->pos(), moved);
    rig.fixture.runFor(std::chrono::seconds(5));
    EXPECT_TRUE(rig.fixture.defaults->value("floating.topLeft")) << "the user's move is saved";
}

// A missing control is recorded as a failure without stopping the test; the point returned then
// lies outside the view, so it cannot hit another control by chance.
QPointF centreOf(FloatingMonitorView* view, const char* control) {
    const auto area = view->controlArea(QString::fromLatin1(control));
    EXPECT_TRUE(area) << control;
    return area ? area->center() : QPointF(-1, -1);
}

// The expanded table is a visible surface (the fast sampling loop runs while
// it shows, the collapsed bar does not count), and the pointer over the
// window writes the hover state, which sets the window's opacity.
TEST(FloatingWindow, TheTableSetsTheCadenceAndTheHoverSetsTheOpacity) {
    FloatingRig rig;
    rig.monitor.alertSettings.set(testing::alertsOff());  // alerts keep the fast loop on their own
    rig.monitor.floatingLook.set(FloatingLook::subtle);
    FloatingMonitorView* view = rig.showExpanded();
    ASSERT_NE(view, nullptr);
    auto ticksIn = [&](std::chrono::seconds span) {
        rig.fixture.runFor(std::chrono::seconds(1));
        rig.fixture.tickTimes.clear();
        rig.fixture.runFor(span);
        return rig.fixture.tickTimes.size();
    };
    const std::size_t expanded = ticksIn(std::chrono::seconds(20));
    EXPECT_GE(expanded, 9u) << "every 2 seconds while the table shows";
    ASSERT_TRUE(view->press(QStringLiteral("collapse")));
    const std::size_t collapsed = ticksIn(std::chrono::seconds(20));
    EXPECT_LE(collapsed, 2u) << "the bar alone is no visible surface";
    ASSERT_TRUE(view->press(QStringLiteral("expand")));
    EXPECT_GE(ticksIn(std::chrono::seconds(20)), 9u);

    EXPECT_DOUBLE_EQ(view->windowOpacity(), 0.6);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(rig.monitor.floatingHovering.get());
    EXPECT_DOUBLE_EQ(view->windowOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(rig.monitor.floatingHovering.get());
    EXPECT_DOUBLE_EQ(view->windowOpacity(), 0.6);
}

TEST(FloatingWindow, TooltipsComeFromTheAreaUnderThePointer) {
    FloatingRig rig;
    rig.fixture.nextSnapshot = testing::snapshot();
    rig.fixture.nextSnapshot.system.cpuLoad.reset();
    rig.fixture.settle();
    FloatingMonitorView* view = rig.showExpanded();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(rig.monitor.snapshot.get());
    struct Row {
        const char* control;
        const char* help;
    };
    const Row rows[] = {{"collapse", "Collapse"},         {"options", "Appearance"}, {"close", "Close"},
                        {"chip-Memory", "Memory: Great"}, {"chip-CPU", "CPU"},       {"chip-Disk", "Disk: Great"},
                        {"chip-Heat", "Heat: Great"},     {"tile-cpu", ""},          {"dashboard", ""}};
    for (const Row& row : rows) EXPECT_EQ(view->helpAt(centreOf(view, row.control)), QString::fromUtf8(row.help));
    EXPECT_EQ(view->helpAt(QPointF(3, 250)), QString());  // the margin

    // The real tooltip event shows that text, and hides it over nothing.
    const QPointF close = centreOf(view, "close");
    QHelpEvent help(QEvent::ToolTip, close.toPoint(), view->mapToGlobal(close.toPoint()));
    QApplication::sendEvent(view, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Close"));
    QHelpEvent none(QEvent::ToolTip, QPoint(3, 250), view->mapToGlobal(QPoint(3, 250)));
    QApplication::sendEvent(view, &none);
    EXPECT_FALSE(none.isAccepted());
    // Qt lets a tooltip fade out on its own timer: polled, with a generous deadline.
    QElapsedTimer waited;
    waited.start();
    while (!QToolTip::text().isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(QToolTip::text().isEmpty());

    // A chip only explains itself: pressing it is no control.
    EXPECT_FALSE(view->press(QStringLiteral("chip-CPU")));

    // The collapsed bar's button.
    rig.monitor.floatingExpanded.set(false);
    view = floatingView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->helpAt(centreOf(view, "expand")), QStringLiteral("Expand"));
}

TEST(FloatingWindow, CpuTileReranksAndAnExpansionStartsOverWithMemory) {
    FloatingRig rig;
    rig.fixture.nextSnapshot = testing::snapshot();  // Firefox leads by memory, code by CPU
    rig.fixture.settle();
    FloatingMonitorView* view = rig.showExpanded();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->metric(), AppMetric::memory);
    ASSERT_FALSE(view->tableContent().apps.empty());
    EXPECT_EQ(view->tableContent().apps[0].app.name, "Firefox");

    ASSERT_TRUE(view->press(QStringLiteral("tile-cpu")));
    // Copied after the press, so the tiles, apps and chart below all belong to one state of the
    // view.
    const FloatingTableContent cpu = view->tableContent();
    EXPECT_EQ(view->metric(), AppMetric::cpu);
    EXPECT_FALSE(cpu.tiles[0].selected);
    EXPECT_TRUE(cpu.tiles[1].selected);
    EXPECT_EQ(cpu.apps[0].app.name, "code");
    EXPECT_EQ(cpu.chart, floatingChart(rig.monitor.history.get(), AppMetric::cpu));
    ASSERT_TRUE(view->press(QStringLiteral("options")));
    EXPECT_TRUE(view->showsOptions());
    // The look controls have an area only while the options are open, so finding one proves that
    // they are shown.
    EXPECT_TRUE(view->controlArea(QStringLiteral("look-faint")));

    ASSERT_TRUE(view->press(QStringLiteral("collapse")));
    EXPECT_FALSE(rig.monitor.floatingExpanded.get());
    rig.monitor.floatingExpanded.set(true);
    view = floatingView();
    ASSERT_NE(view, nullptr);
    // The metric and the open options belong to one expansion and are not kept: the CPU choice
    // made above is gone after collapsing.
    EXPECT_EQ(view->metric(), AppMetric::memory);
    EXPECT_FALSE(view->showsOptions());
    EXPECT_FALSE(view->controlArea(QStringLiteral("look-faint")));
    EXPECT_TRUE(view->tableContent().tiles[0].selected);
}

TEST(FloatingWindow, BusyIndicatorRunsOnlyWhileItShows) {
    FloatingRig rig;
    // No sample answered yet: the table is measuring.
    FloatingMonitorView* view = rig.showExpanded();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(rig.monitor.snapshot.get());
    // The rig has not been settled, so there is no snapshot and the view waits for the first one.
    EXPECT_TRUE(view->busyIndicatorRunning());
    EXPECT_EQ(view->tableContent().subtitle, "Measuring\u2026");
    EXPECT_TRUE(view->controlArea(QStringLiteral("dashboard")));
    EXPECT_TRUE(view->controlArea(QStringLiteral("cleanup")));
    // While measuring, tiles and chips have no area and cannot be pressed; the footer already
    // works.
    EXPECT_FALSE(view->controlArea(QStringLiteral("tile-memory")));
    EXPECT_FALSE(view->controlArea(QStringLiteral("chip-CPU")));

    // Collapsed, the bar shows and nothing spins.
    rig.monitor.floatingExpanded.set(false);
    EXPECT_FALSE(view->busyIndicatorRunning());
    rig.monitor.floatingExpanded.set(true);
    EXPECT_TRUE(view->busyIndicatorRunning());

    // The sample arrives while the table is open: the view must pick it up and stop the indicator
    // without being reopened.
    rig.fixture.settle();
    ASSERT_TRUE(rig.monitor.snapshot.get());
    EXPECT_FALSE(view->busyIndicatorRunning());
    EXPECT_TRUE(view->controlArea(QStringLiteral("tile-memory")));
    EXPECT_TRUE(view->controlArea(QStringLiteral("chip-Heat")));
}

// The appearance options take room from the app list: the rows that no
// longer fit are left out rather than drawn over the chips and the footer.
TEST(FloatingWindow, NothingOverlapsWithOrWithoutTheOptions) {
    FloatingRig rig;
    rig.fixture.nextSnapshot = testing::snapshot();
    // The extra apps are tiny, about a million bytes, and serve to fill the list up to its limit
    // of five.
    for (int i = 0; i < 4; ++i)
        rig.fixture.nextSnapshot.apps.push_back(testing::app("extra" + std::to_string(i), 1'000'000 - i));
    rig.fixture.settle();
    FloatingMonitorView* view = rig.showExpanded();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tableContent().apps.size(), 5u);
    // Both rounds use the same view: first with the options closed, then with them opened by one
    // press.
    for (bool options : {false, true}) {
        if (options) {
            ASSERT_TRUE(view->press(QStringLiteral("options")));
        }
        std::vector<QRectF> rows;
        // The content keeps all five apps in both rounds. A row that does not fit has no area, so
        // only the rows really shown are collected, from top to bottom.
        for (const FloatingAppRow& row : view->tableContent().apps)
            if (auto area = view->controlArea(QStringLiteral("app-") + QString::fromStdString(row.app.id)))
                rows.push_back(*area);
        const auto tile = view->controlArea(QStringLiteral("tile-memory"));
        const auto chip = view->controlArea(QStringLiteral("chip-Memory"));
        const auto footer = view->controlArea(QStringLiteral("dashboard"));
        ASSERT_TRUE(tile && chip && footer);
        EXPECT_EQ(rows.size(), options ? 3u : 5u);
        ASSERT_FALSE(rows.empty());
        EXPECT_GT(rows.front().top(), tile->bottom());
        // The last row shown is the lowest, so if it ends above the chips, the others do too.
        EXPECT_LE(rows.back().bottom(), chip->top());
        EXPECT_LE(chip->bottom(), footer->top());
        EXPECT_LE(footer->bottom(), view->height());
    }
}

// An app row offers Quit while hovered, for a running application other
// than this program, asks first, and looks the app up again on confirming.
TEST(FloatingWindow, HoveredAppRowOffersQuitAfterAConfirmation) {
    FloatingRig rig;
    rig.fixture.nextSnapshot = testing::snapshot();
    rig.fixture.settle();
    const std::string firefox = "/usr/share/applications/firefox.desktop";
    // Maps an app's id to the process id it runs under; an app without an entry counts as not
    // running.
    rig.actions.running[firefox] = 4242;
    FloatingMonitorView* view = rig.showExpanded();
    ASSERT_NE(view, nullptr);
    const QString row = QStringLiteral("app-") + QString::fromStdString(firefox);
    const QString quit = QStringLiteral("quit-") + QString::fromStdString(firefox);
    EXPECT_FALSE(view->controlArea(quit));  // not without the pointer over it

    view->hover(centreOf(view, row.toLatin1().constData()));
    EXPECT_EQ(view->hoveredApp(), firefox);
    ASSERT_TRUE(view->controlArea(quit));
    EXPECT_EQ(view->helpAt(centreOf(view, row.toLatin1().constData())), QString());
    ASSERT_TRUE(view->press(quit));
    // press() has already returned, so the question stays open beside the view instead of blocking
    // the caller until it is answered.
    QMessageBox* dialog = view->quitConfirmation();
    ASSERT_NE(dialog, nullptr);
    // Plain text, so that an app's name is shown as it is and not read as markup.
    EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->text(), QStringLiteral("Quit Firefox?"));
    EXPECT_TRUE(dialog->informativeText().startsWith(QStringLiteral("Firefox is using 3.00 GB.")));
    QAbstractButton* confirm = nullptr;
    // Found by its text, as the dialog has other buttons too.
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == QStringLiteral("Quit Firefox")) confirm = button;
    ASSERT_NE(confirm, nullptr);
    // Gone by the time the user confirms: nothing is asked.
    rig.actions.running.erase(firefox);
    confirm->click();
    // The lookup is repeated when the answer comes, not kept from when the question was opened, so
    // an app that ended meanwhile gets no request.
    EXPECT_TRUE(rig.actions.quitRequests.empty());
    rig.actions.running[firefox] = 4242;
    ASSERT_TRUE(view->press(quit));
    // The first dialog has been answered, so the pointer is fetched again for the second question.
    dialog = view->quitConfirmation();
    ASSERT_NE(dialog, nullptr);
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == QStringLiteral("Quit Firefox")) button->click();
    // Exactly one request: the second confirmation went through and the first left nothing behind.
    EXPECT_EQ(rig.actions.quitRequests, std::vector<std::string>{firefox});

    // This program itself is never offered.
    rig.actions.running[firefox] = static_cast<std::int64_t>(::getpid());
    view->update();
    EXPECT_FALSE(view->controlArea(quit));

    // A command without a desktop entry: no Quit, and the row says why.
    view->hover(centreOf(view, "app-cmd:code"));
    // Hovering works for such a row as well; only the offer is missing.
    EXPECT_EQ(view->hoveredApp(), "cmd:code");
    EXPECT_FALSE(view->controlArea(QStringLiteral("quit-cmd:code")));
    EXPECT_EQ(view->helpAt(centreOf(view, "app-cmd:code")),
              QStringLiteral("Quit it from the app or terminal that started it."));

    // Leaving the rows takes the offer away.
    view->hover(QPointF(3, 3));
    // A point in the margin belongs to no row, and the hover is cleared instead of staying on the
    // last one.
    EXPECT_EQ(view->hoveredApp(), std::nullopt);
}

}  // namespace
}  // namespace brenlix::app
