// The dashboard over a fake monitor model with a full history, offscreen.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMouseEvent>
#include <chrono>

#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Views/AppBarRow.h"
#include "QuorvelBrenlix/Views/DashboardWindow.h"
#include "QuorvelBrenlix/Views/LiveChartCard.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;

// These tests drive a real DashboardWindow over fake monitor, suite and actions objects and read
// back what its widgets show. A test builds the window, changes a fake's state, publishes it and
// then checks texts, ranges, visibility or calls recorded by the fakes. SetUp starts the
// application object before a widget exists and sets showsOwnIcon, which keeps the header's
// settings and quit buttons hidden. The fakes are fixture members, so they outlive the window that
// is local to each test body. sample() fills both history and snapshot before its single publish,
// so the window sees the two together.
class DashboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        suite.state.showsOwnIcon = true;
    }
    void sample(int points) {
        monitor.state.history = history(points);
        MonitorSnapshot s = snapshot();
        // The snapshot's date follows the number of points at two seconds apiece: 150 points give
        // at(298), one point gives at(0).
        s.date = at(2.0 * (points - 1));
        monitor.state.snapshot = s;
        monitor.publish();
    }
    FakeMonitor monitor;
    FakeSuite suite;
    FakeActions actions;
};

// Keeps the chart's own series order and skips every series that is not an area, so index 0 is the
// first band added. The pointers still belong to the chart.
std::vector<QAreaSeries*> bands(const LiveChartCard& card) {
    std::vector<QAreaSeries*> out;
    for (auto* s : card.chart()->series())
        if (auto* a = qobject_cast<QAreaSeries*>(s)) out.push_back(a);
    return out;
}

// A chart view is a scroll area and gets its mouse moves through the viewport, so the event goes
// there and `at` is in viewport coordinates. sendEvent delivers at once and takes no ownership,
// which is why the event can live on the stack.
void moveMouse(LiveChartCard& card, QPoint at) {
    QWidget* target = card.chartView()->viewport();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

TEST_F(DashboardTest, MeasuringUntilTheFirstSampleThenTheCards) {
    DashboardWindow window(monitor, suite, actions);
    EXPECT_EQ(window.objectName(), "dashboard");
    EXPECT_EQ(window.windowTitle(), "Quorvel Brenlix");
    EXPECT_EQ(window.minimumSize(), QSize(900, 640));
    window.show();
    settle();
    EXPECT_TRUE(window.showsMeasuring());
    // The pill exists from the start and is only hidden, so findChild must find it even while
    // measuring.
    EXPECT_FALSE(window.findChild<PressurePill*>()->isVisible());
    screenshot(window, "dashboard-measuring");
    // The window is already shown here, so the switch from measuring to cards has to come from the
    // publish and not from a fresh show.
    sample(150);
    settle();
    EXPECT_FALSE(window.showsMeasuring());
    EXPECT_TRUE(window.findChild<PressurePill*>()->isVisible());
    EXPECT_EQ(window.heroMetrics()[0]->value(), "12.00");
    EXPECT_EQ(window.heroMetrics()[0]->detail(), "of 16.00 GB");
    EXPECT_EQ(window.heroMetrics()[3]->detail(), "Nothing swapped");
    EXPECT_EQ(window.detailStats()[3]->value(), "Nominal");
    EXPECT_EQ(window.healthCard()->rowWord(0), "Great");
    EXPECT_EQ(window.topApps()->summaryText(), "412 processes in 3 apps");
    EXPECT_EQ(window.topApps()->rows()->rows().size(), 3u);
}

TEST_F(DashboardTest, ThreeChartsOverAFullHistoryWithAHoverReadout) {
    DashboardWindow window(monitor, suite, actions);
    window.show();
    sample(150);
    settle();
    LiveChartCard* charts[] = {window.memoryChart(), window.cpuChart(), window.diskChart()};
    EXPECT_EQ(charts[0]->chartContent().title, "Memory");
    EXPECT_EQ(charts[1]->chartContent().title, "CPU load");
    EXPECT_EQ(charts[2]->chartContent().title, "Disk activity");
    // Stops the test before the indexing below if a band is missing.
    ASSERT_EQ(bands(*charts[0]).size(), 2u);
    EXPECT_EQ(bands(*charts[0])[0]->upperSeries()->count(), 150);
    EXPECT_EQ(bands(*charts[1])[0]->upperSeries()->count(), 149);  // the first point has no CPU load
    ASSERT_EQ(bands(*charts[2]).size(), 2u);
    EXPECT_EQ(charts[0]->valueRange(), (std::pair<double, double>{0, 16}));
    EXPECT_EQ(charts[1]->valueRange(), (std::pair<double, double>{0, 100}));
    // The scale's top has a floor of 1, so a quiet disk still gets a usable axis; the single-point
    // test below pins that range to exactly 0 to 1.
    EXPECT_GE(charts[2]->valueRange().second, 1.0);
    const auto times = charts[0]->timeRangeMsecs();
    EXPECT_LT(times.first, times.second);

    // Without a pointer the readout shows the newest point.
    const auto& last = monitor.state.history.points().back();
    // The cast drops any fraction: a load of 37.5 would be expected as "Load 37%". The dereference
    // needs a point that has a CPU load, which the first one lacks.
    const std::string newestLoad = "Load " + std::to_string(int(*last.cpuLoad)) + "%";
    EXPECT_EQ(charts[1]->readoutTexts(), (std::vector<QString>{QString::fromStdString(newestLoad)}));
    EXPECT_FALSE(charts[1]->ruleVisible());
    EXPECT_TRUE(charts[1]->readoutTimeText().isEmpty());

    // Pointing at the 10th sample reads that one out and draws the rule.
    const HistoryPoint& tenth = monitor.state.history.points()[10];
    // The chart itself turns the sample's date into a position, so the test does not depend on the
    // plot's width or margins.
    moveMouse(*charts[1], charts[1]->positionOf(tenth.date));
    ASSERT_TRUE(charts[1]->selection());
    EXPECT_TRUE(charts[1]->ruleVisible());
    const std::string tenthLoad = "Load " + std::to_string(int(*tenth.cpuLoad)) + "%";
    EXPECT_EQ(charts[1]->readoutTexts(), (std::vector<QString>{QString::fromStdString(tenthLoad)}));
    // ... and names its time as the time axis writes it.
    const auto tenthMsecs = std::chrono::duration_cast<std::chrono::milliseconds>(tenth.date.time_since_epoch());
    // fromMSecsSinceEpoch gives local time, so the expected text follows the machine's time zone
    // just as a clock on the axis would.
    EXPECT_EQ(charts[1]->readoutTimeText(),
              QDateTime::fromMSecsSinceEpoch(tenthMsecs.count()).toString(QStringLiteral("HH:mm:ss")));
    screenshot(window, "dashboard-hover");

    // A new tick replaces the points in place: same series, hover kept.
    QAreaSeries* before = bands(*charts[1])[0];
    sample(150);
    EXPECT_EQ(bands(*charts[1])[0], before);
    EXPECT_TRUE(charts[1]->selection());
    EXPECT_TRUE(charts[1]->ruleVisible());

    // Leaving clears the readout back to the newest point.
    QEvent leave(QEvent::Leave);
    // The leave goes to the view itself, while the moves above go to its viewport.
    QApplication::sendEvent(charts[1]->chartView(), &leave);
    EXPECT_FALSE(charts[1]->selection());
    EXPECT_FALSE(charts[1]->ruleVisible());
    EXPECT_EQ(charts[1]->readoutTexts(), (std::vector<QString>{QString::fromStdString(newestLoad)}));
    EXPECT_TRUE(charts[1]->readoutTimeText().isEmpty());

    // The memory readout gives each stacked layer's own thickness.
    const auto memory = charts[0]->readoutTexts();
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_TRUE(memory[0].startsWith("Compressed "));
    EXPECT_TRUE(memory[1].startsWith("App & wired "));
    window.resize(1040, 1060);
    screenshot(window, "dashboard");
}

// A single sample is the edge case for each axis: the CPU chart has no value to plot and the
// memory chart has one, yet both time ranges must keep a width above zero. Equal ends would leave
// nothing to scale by.
TEST_F(DashboardTest, ChartsWithNoOrOnePointStaySane) {
    DashboardWindow window(monitor, suite, actions);
    window.show();
    sample(1);
    settle();
    EXPECT_TRUE(window.cpuChart()->readoutTexts().empty());  // no CPU load yet
    const auto times = window.cpuChart()->timeRangeMsecs();
    EXPECT_LT(times.first, times.second);
    const auto one = window.memoryChart()->timeRangeMsecs();
    EXPECT_LT(one.first, one.second);
    EXPECT_EQ(window.diskChart()->valueRange(), (std::pair<double, double>{0, 1}));
}

// Starts with the program's own icon showing, so settings and quit are hidden while clean up stays
// visible. Clearing the flag must bring both buttons out on publish, without reopening the window.
TEST_F(DashboardTest, HeaderButtonsFollowTheOwnIcon) {
    DashboardWindow window(monitor, suite, actions);
    window.show();
    settle();
    EXPECT_FALSE(window.settingsButton()->isVisible());
    EXPECT_FALSE(window.quitButton()->isVisible());
    EXPECT_TRUE(window.cleanUpButton()->isVisible());
    suite.state.showsOwnIcon = false;
    suite.publish();
    EXPECT_TRUE(window.settingsButton()->isVisible());
    EXPECT_TRUE(window.quitButton()->isVisible());
    EXPECT_EQ(window.quitButton()->toolTip(), "Quit Quorvel Brenlix");
    window.settingsButton()->click();
    window.cleanUpButton()->click();
    window.quitButton()->click();
    // Window requests are recorded in click order, and quitting is counted apart from them, so the
    // quit click adds no third entry.
    EXPECT_EQ(actions.opened, (std::vector<std::string>{"settings", "cleanup"}));
    EXPECT_EQ(actions.programQuits, 1);
}

// Entry 1 of the picker is the CPU metric. The second sample refills the rows, and the choice and
// its ordering must survive that instead of falling back to the initial metric.
TEST_F(DashboardTest, TopAppsPickerKeepsItsMetricAcrossSamples) {
    DashboardWindow window(monitor, suite, actions);
    window.show();
    sample(3);
    window.topApps()->picker()->choose(1);
    EXPECT_EQ(window.topApps()->rows()->rows()[0]->content().name, "code");
    sample(4);
    EXPECT_EQ(window.topApps()->metric(), AppMetric::cpu);
    EXPECT_EQ(window.topApps()->rows()->rows()[0]->content().name, "code");
}

// A surface is counted while the window is open: showing adds one, closing takes it away, and
// minimising and restoring must end at one again, not two.
TEST_F(DashboardTest, OpeningAndClosingCountsOneSurface) {
    {
        DashboardWindow window(monitor, suite, actions);
        window.show();
        settle();
        EXPECT_EQ(monitor.visibleSurfaces(), 1);
        window.showMinimized();
        settle();
        window.showNormal();
        settle();
        EXPECT_EQ(monitor.visibleSurfaces(), 1);
        window.close();
        settle();
        EXPECT_EQ(monitor.visibleSurfaces(), 0);
        // Shown once more and then destroyed without a close, so the end of the scope has to give
        // the surface back. The equal totals afterwards prove that each appearance was matched.
        window.show();
        settle();
    }
    EXPECT_EQ(monitor.visibleSurfaces(), 0);
    EXPECT_EQ(monitor.appeared, monitor.disappeared);
}

}  // namespace
}  // namespace brenlix::app
