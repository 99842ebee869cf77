// The tray popover over a fake monitor model, offscreen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Views/AppBarRow.h"
#include "QuorvelBrenlix/Views/MonitorPopover.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelBrenlix/Views/Widgets/CapsuleBar.h"
#include "QuorvelBrenlix/Views/Widgets/PressurePill.h"
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;

// Drives the popover through its buttons, picker, rows and window state, and reads the outcome
// from visible labels and from what the fakes recorded. A test changes a fake's state and then
// calls publish(), which makes the popover read the state again. The helper here gathers non-empty
// label texts, and isVisibleTo() leaves out labels hidden inside the root. The final test swaps
// the application's palette and has to put it back.
QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    for (auto* l : root.findChildren<QLabel*>())
        if (l->isVisibleTo(&root) && !l->text().isEmpty()) texts << l->text();
    return texts;
}

// The fakes are members so that they outlive the popover, which is local to each test and still
// reports to the monitor while it is being destroyed.
class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    FakeMonitor monitor;
    FakeSuite suite;
    FakeActions actions;
};

TEST_F(PopoverTest, PlaceholderUntilTheFirstSnapshotThenFigures) {
    MonitorPopover popover(monitor, suite, actions);
    popover.show();
    settle();
    EXPECT_FALSE(popover.content().hasSnapshot);
    EXPECT_FALSE(popover.findChild<PressurePill*>()->isVisible());
    EXPECT_FALSE(visibleTexts(popover).contains("Memory used"));
    // The dashboard can be opened before the first figures arrive.
    popover.dashboardButton()->click();
    EXPECT_EQ(actions.opened, (std::vector<std::string>{"dashboard"}));
    screenshot(popover, "popover-measuring");

    MonitorSnapshot s = snapshot();
    // Replaces the fixture's heavy processes to fix the sentence checked below: 9 GiB prints as
    // "9.00 GB", and the last field supplies the "started by" part.
    s.heavyProcesses = {{1, "java", 9 * GiB, 77, std::string("gradle")}};
    monitor.state.snapshot = s;
    monitor.publish();
    settle();
    const QStringList texts = visibleTexts(popover);
    // contains() on a string list compares whole entries, so a figure and its unit must be
    // separate labels with exactly these texts.
    for (const char* t : {"12.00", "GB", "Memory used", "38", "%", "CPU load", "245.3", "Free disk",
                          "java uses 9.00 GB \u2014 started by gradle.", "3 system processes hidden"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(popover.findChild<PressurePill*>()->text(), "Memory pressure normal");
    // Fatal on a mismatch, because the next lines index into the list.
    ASSERT_EQ(popover.rows()->rows().size(), 3u);
    EXPECT_EQ(popover.rows()->rows()[0]->content().name, "Firefox");
    EXPECT_EQ(popover.rows()->rows()[0]->content().processCount, "7 processes");
    screenshot(popover, "popover");

    // The picker re-ranks at once, without a new sample.
    popover.picker()->choose(1);
    // Segment 1 has to map to the CPU metric. The top row then changes with no publish() in
    // between.
    EXPECT_EQ(popover.metric(), AppMetric::cpu);
    EXPECT_EQ(popover.rows()->rows()[0]->content().name, "code");
    EXPECT_EQ(popover.rows()->rows()[0]->content().value, "40.0%");
}

TEST_F(PopoverTest, ButtonsOpenWindowsToggleFloatingAndQuit) {
    MonitorPopover popover(monitor, suite, actions);
    popover.show();
    popover.cleanupButton()->click();
    popover.settingsButton()->click();
    // The fake appends in click order, so this comparison checks the order and also that nothing
    // else was opened.
    EXPECT_EQ(actions.opened, (std::vector<std::string>{"cleanup", "settings"}));
    EXPECT_EQ(popover.settingsButton()->toolTip(), "Settings");
    EXPECT_EQ(popover.quitButton()->toolTip(), "Quit Quorvel Brenlix");
    popover.quitButton()->click();
    EXPECT_EQ(actions.programQuits, 1);

    EXPECT_EQ(popover.pipButton()->toolTip(), "Floating monitor (Ctrl+Alt+M)");
    popover.pipButton()->click();
    EXPECT_TRUE(monitor.state.floatingVisible);
    // The test does not publish here, so the toggle itself has to bring the popover's content up
    // to date.
    EXPECT_EQ(popover.content().pipSymbol, "pip.fill");
    popover.pipButton()->click();
    EXPECT_FALSE(monitor.state.floatingVisible);

    suite.state.isActive = true;
    suite.publish();
    // While the suite is active the button is disabled and the reason appears twice, as its
    // tooltip and as a visible label. Both must go when the suite stops.
    EXPECT_FALSE(popover.pipButton()->isEnabled());
    EXPECT_EQ(popover.pipButton()->toolTip(), "Replaced by the suite's floating bar");
    EXPECT_TRUE(visibleTexts(popover).contains("Replaced by the suite's floating bar"));
    suite.state.isActive = false;
    suite.publish();
    EXPECT_TRUE(popover.pipButton()->isEnabled());
    EXPECT_FALSE(visibleTexts(popover).contains("Replaced by the suite's floating bar"));
}

TEST_F(PopoverTest, HoverOffersQuitOnlyForOtherRunningAppsAndAsksFirst) {
    monitor.state.snapshot = snapshot();
    const std::string firefox = monitor.state.snapshot->apps[0].id;
    // The map goes from app id to process id. The number matters only in that it must differ from
    // this test's own process, which is tried at the end.
    actions.running[firefox] = 4242;
    actions.running["cmd:code"] = 4343;  // running, but without an entry
    MonitorPopover popover(monitor, suite, actions);
    popover.show();
    // These row pointers are used until the end of the test, which works only because a new
    // snapshot of the same apps reuses the row widgets.
    auto rows = popover.rows()->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0]->quitShown());
    rows[0]->setHovering(true);
    EXPECT_TRUE(rows[0]->quitShown());
    rows[1]->setHovering(true);
    EXPECT_FALSE(rows[1]->quitShown());
    EXPECT_EQ(rows[1]->toolTip(), "Quit it from the app or terminal that started it.");
    EXPECT_EQ(rows[0]->toolTip(), "");

    // The row keeps its hover across a new snapshot of the same app.
    monitor.publish();
    EXPECT_EQ(popover.rows()->rows()[0], rows[0]);
    EXPECT_TRUE(rows[0]->quitShown());

    // The click has to return while the dialog is still open. A dialog run in a blocking loop
    // would hang the test here.
    rows[0]->findChild<QPushButton*>()->click();
    QMessageBox* dialog = rows[0]->confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Quit Firefox?");
    EXPECT_EQ(dialog->informativeText(),
              "Firefox is using 3.00 GB. It will be asked to quit normally, like choosing Quit from its menu, and may "
              "ask you to save your work.");
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
    // Buttons are found by their text, so their order in the dialog does not matter.
    for (auto* b : dialog->buttons()) {
        if (b->text() == "Cancel") cancel = static_cast<QPushButton*>(b);
        if (b->text() == "Quit Firefox") confirm = static_cast<QPushButton*>(b);
    }
    ASSERT_TRUE(cancel && confirm);
    cancel->click();
    settle();
    EXPECT_TRUE(actions.quitRequests.empty());

    // Opens the same question directly, without going through hover and the button.
    rows[0]->confirmQuit();
    for (auto* b : rows[0]->confirmation()->buttons())
        if (b->text() == "Quit Firefox") static_cast<QPushButton*>(b)->click();
    EXPECT_EQ(actions.quitRequests, (std::vector<std::string>{firefox}));

    // Gone by the time the user confirms: nothing is asked.
    rows[0]->confirmQuit();
    // Removed after the dialog has opened, so the check for a running app must be made again on
    // confirmation. The count stays at the 1 from the earlier request.
    actions.running.erase(firefox);
    for (auto* b : rows[0]->confirmation()->buttons())
        if (b->text() == "Quit Firefox") static_cast<QPushButton*>(b)->click();
    EXPECT_EQ(actions.quitRequests.size(), 1u);

    // This program's own row never offers Quit.
    actions.running[firefox] = ::getpid();
    // Hover is taken off and put back so that the offer is decided with the new process id.
    rows[0]->setHovering(false);
    rows[0]->setHovering(true);
    EXPECT_FALSE(rows[0]->quitShown());
    rows[0]->setHovering(false);
}

TEST_F(PopoverTest, ZeroScaleRowsDrawStubs) {
    MonitorSnapshot s = snapshot();
    // With all values at 0 the scale is 0 as well, and dividing one by the other would give NaN
    // instead of the fraction 0 expected below.
    for (auto& a : s.apps) a.cpuPercent = 0;
    monitor.state.snapshot = s;
    MonitorPopover popover(monitor, suite, actions);
    popover.show();
    popover.setMetric(AppMetric::cpu);
    settle();
    for (auto* row : popover.rows()->rows()) {
        auto* bar = row->findChild<CapsuleBar*>();
        EXPECT_EQ(bar->fraction(), 0);
        // A bar keeps 3 pixels filled even at fraction 0, so the row still shows where its bar is.
        EXPECT_EQ(bar->filledWidth(), 3);
    }
}

TEST_F(PopoverTest, AppearingAndDisappearingStayBalanced) {
    auto popover = std::make_unique<MonitorPopover>(monitor, suite, actions);
    for (int round = 0; round < 2; ++round) {
        popover->show();
        // Showing a visible popover again must not count as a second appearance, and the same
        // holds for the repeated hide() below.
        popover->show();
        settle();
        EXPECT_EQ(monitor.visibleSurfaces(), 1);
        popover->hide();
        popover->hide();
        settle();
        EXPECT_EQ(monitor.visibleSurfaces(), 0);
    }
    // Four show() calls over two rounds make two appearances.
    EXPECT_EQ(monitor.appeared, 2);
    popover->show();
    settle();
    // Minimising counts as disappearing although the popover was never hidden, and restoring it
    // counts as appearing.
    popover->setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_EQ(monitor.visibleSurfaces(), 0);
    popover->setWindowState(Qt::WindowNoState);
    settle();
    EXPECT_EQ(monitor.visibleSurfaces(), 1);
    // The destructor has to report the disappearance itself. Otherwise the monitor would go on
    // counting a surface that no longer exists.
    popover.reset();  // destroyed while shown
    EXPECT_EQ(monitor.visibleSurfaces(), 0);
    EXPECT_EQ(monitor.appeared, monitor.disappeared);
}

}  // namespace
}  // namespace brenlix::app

namespace brenlix::app {
namespace {

// A dark palette: the popover takes its colours from the palette it is
// made under, so its texts stay readable.
TEST(PopoverDark, ReadableUnderADarkPalette) {
    QApplication& app = testing::qtApp();
    // The application object is shared with other tests in the process, so the old palette is kept
    // and restored at the end.
    const QPalette light = app.palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(36, 36, 40));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(48, 48, 54));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    dark.setColor(QPalette::Button, QColor(58, 58, 64));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    dark.setColor(QPalette::Mid, QColor(90, 90, 96));
    // Set before the popover is built, because its colours come from the palette in force at that
    // time.
    app.setPalette(dark);
    {
        testing::FakeMonitor monitor;
        testing::FakeSuite suite;
        testing::FakeActions actions;
        monitor.state.snapshot = testing::snapshot();
        MonitorPopover popover(monitor, suite, actions);
        popover.show();
        const QImage image = popover.grab().toImage();
        screenshot(popover, "popover-dark");
        // The background is the dark window colour.
        EXPECT_LT(image.pixelColor(2, 2).lightness(), 80);
    }
    app.setPalette(light);
}

}  // namespace
}  // namespace brenlix::app
