// The cleanup window walked through one cleanup over a fake cleanup model,
// offscreen: idle, measuring, measured, home folders, scanning, scanned,
// running, the report and "Done".

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;

// Scrolls the steps so that `part` shows, as a user would.
void scrollTo(CleanupWindow& w, QWidget* part) {
    // Hidden scroll areas are passed over, so the part is brought into view in the page that is
    // showing, be it the steps or the report.
    for (auto* area : w.findChildren<QScrollArea*>())
        if (area->isVisible()) area->ensureWidgetVisible(part, 0, 0);
    settle();
}

// Collects label texts that would show if `root` does, so a label inside a hidden card is left out
// while one merely scrolled out of view is kept. Texts of other widgets, such as buttons, have to
// be checked through their own accessors.
QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    for (auto* l : root.findChildren<QLabel*>())
        if (l->isVisibleTo(&root) && !l->text().isEmpty()) texts << l->text();
    return texts;
}

// Two caches with known sizes, 1.2 GB and 0.3 GB, and a third without one. Totals over this list
// come to 1.5 GB, while counts of its entries give 3.
MeasureResult measureResult() {
    MeasureResult m;
    m.freeBytes = 120'000'000'000ULL;
    m.totalBytes = 500'000'000'000ULL;
    m.regenerable = {item("npm", "npm cache", 1'200'000'000ULL, "/home/al/.npm"),
                     item("pip", "pip cache", 300'000'000ULL, "/home/al/.cache/pip"),
                     item("sim", "Unavailable simulators", std::nullopt, "/home/al/.simulators")};
    m.regenerable[2].action = CleanupAction::deleteUnavailableSimulators;
    m.regenerable[2].detail = "Only when deleting permanently";
    return m;
}

// One item of each sort that the approval step treats differently: a blocked one, whose check box
// must stay disabled, and one in active use, which may still be chosen. The blocked item comes
// first, and the tests rely on that order.
std::vector<CleanupItem> personalItems() {
    CleanupItem nm =
        item("nm", "app/node_modules", 420'000'000ULL, "/home/al/code/app/node_modules", CleanupKind::personal);
    nm.isActive = true;
    nm.note = "Last changed 2 days ago";
    CleanupItem vm = item("vm", "Colima VM", 20'000'000'000ULL, "/home/al/.colima", CleanupKind::personal);
    vm.blockedReason = "Colima is running.";
    return {vm, nm};
}

class CleanupWindowTest : public ::testing::Test {
protected:
    // Qt needs its application object before any widget is constructed.
    void SetUp() override { qtApp(); }
    // The window shows whatever `cleanup.state` holds at this point, so a test can fill the state
    // first and start in the middle of a cleanup. Changes made afterwards reach the window through
    // cleanup.publish(). The fixture keeps ownership; the returned pointer is valid until the next
    // make() or the end of the test.
    CleanupWindow* make() {
        window = std::make_unique<CleanupWindow>(
            cleanup, "/home/al",
            [this](const CleanupReport& r, ReportExporter::Format f) { exports.emplace_back(r, f); },
            [this] { ++settingsOpened; });
        window->show();
        settle();
        return window.get();
    }
    FakeCleanup cleanup;
    std::vector<std::pair<CleanupReport, ReportExporter::Format>> exports;
    int settingsOpened = 0;
    // Declared last so that it is destroyed first: the window refers to the model, and its
    // callbacks write to the members above.
    std::unique_ptr<CleanupWindow> window;
};

// The steps build on one another: the selection, mode and lists left by one part are the starting
// point of the next. A click is checked through the call the fake records and the state the window
// then shows; the results of a measurement, scan or run are written into the state by the test and
// published.
TEST_F(CleanupWindowTest, WalkedFromIdleToDone) {
    CleanupWindow& w = *make();
    EXPECT_EQ(w.objectName(), "cleanup");
    EXPECT_EQ(w.windowTitle(), "Cleanup");

    // Idle: header, step 1 with its prompt and the Measure button, nothing else.
    QStringList texts = visibleTexts(w);
    EXPECT_TRUE(texts.contains("Cleanup"));
    EXPECT_TRUE(texts.contains("Measure first. Auto-clean only what rebuilds itself. You approve anything personal."));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("1 \u00b7 Measure")));
    EXPECT_TRUE(texts.contains("Check free space and how much the developer caches take up. Nothing is deleted."));
    EXPECT_FALSE(w.banner()->isVisible());
    EXPECT_FALSE(w.autoCleanCard()->isVisible());
    EXPECT_FALSE(w.approvalCard()->isVisible());
    EXPECT_FALSE(w.runBar()->isVisible());
    EXPECT_EQ(w.measureButton()->text(), "Measure");
    EXPECT_TRUE(w.measureButton()->isEnabled());
    screenshot(w, "cleanup-1-idle");

    // Measuring: spinner in the disabled button.
    w.measureButton()->click();
    EXPECT_EQ(cleanup.calls.back(), "runMeasure");
    EXPECT_TRUE(w.measureButton()->isBusy());
    EXPECT_FALSE(w.measureButton()->isEnabled());
    screenshot(w, "cleanup-2-measuring");

    // Measured: the figures, step 2 preselected, step 3 prompt, the run bar.
    cleanup.state.measure = measureResult();
    // Selection is by item id. The third cache is left out, which is why its row is expected
    // unchecked below.
    cleanup.state.selected = {"npm", "pip"};
    cleanup.state.phase = CleanupPhase::measured;
    cleanup.publish();
    settle();
    EXPECT_FALSE(w.measurePrompt()->isVisible());
    EXPECT_EQ(w.measureHeroes()[0]->caption(), "Free disk");
    EXPECT_EQ(w.measureHeroes()[0]->value(), "120.0");
    EXPECT_EQ(w.measureHeroes()[0]->detail(), "of 500.0 GB");
    EXPECT_EQ(w.measureHeroes()[1]->caption(), "Safe to auto-clean");
    // 1.2 GB + 0.3 GB = 1.5 GB. The cache of unknown size adds nothing to the sum but is counted
    // among the 3 in the detail line.
    EXPECT_EQ(w.measureHeroes()[1]->value(), "1.5");
    EXPECT_EQ(w.measureHeroes()[1]->detail(), "3 caches that rebuild themselves");
    EXPECT_EQ(w.homeButton()->text(), "Measure home folders");
    texts = visibleTexts(w);
    EXPECT_TRUE(texts.contains("Reads every folder in your home."));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("2 \u00b7 Safe auto-clean")));
    EXPECT_TRUE(texts.contains("Browser-automation caches (Playwright, Puppeteer) are always kept."));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("3 \u00b7 Your approval")));
    EXPECT_TRUE(texts.contains("Find node_modules folders, Docker / Colima VMs and duplicate installers."));
    EXPECT_TRUE(texts.contains("Nothing here is selected for you."));
    auto autoRows = w.autoCleanRows()->rows();
    ASSERT_EQ(autoRows.size(), 3u);
    EXPECT_TRUE(autoRows[0]->checkBox()->isChecked());
    EXPECT_TRUE(autoRows[1]->checkBox()->isChecked());
    EXPECT_FALSE(autoRows[2]->checkBox()->isChecked());
    // An unknown size is shown as a dash, not as zero, which would claim that there is nothing to
    // gain.
    EXPECT_EQ(autoRows[2]->content().size, "\u2014");
    EXPECT_TRUE(autoRows[0]->pathText().isEmpty());  // step 2 shows no paths
    EXPECT_EQ(w.caption()->text(), "Recoverable. Space is freed when you empty the Trash.");
    EXPECT_EQ(w.cleanButton()->text(), QString::fromUtf8("Clean 2 items \u00b7 1.5 GB"));
    EXPECT_TRUE(w.cleanButton()->isEnabled());
    EXPECT_EQ(w.modePicker()->segmentTitle(0), "Move to Trash");
    EXPECT_EQ(w.modePicker()->segmentTitle(1), "Delete permanently");
    screenshot(w, "cleanup-3-measured");

    // Unchecking a cache updates the selection and the button.
    autoRows[1]->checkBox()->click();
    // The click goes through the model and back: the id leaves the selection, and the button's
    // total drops by pip's 0.3 GB, from 1.5 GB to 1.2 GB.
    EXPECT_EQ(cleanup.state.selected, (std::set<std::string>{"npm"}));
    EXPECT_EQ(w.cleanButton()->text(), QString::fromUtf8("Clean 1 item \u00b7 1.2 GB"));

    // Home folders: the button waits, then the list with proportional bars.
    w.homeButton()->click();
    EXPECT_EQ(w.homeButton()->text(), QString::fromUtf8("Measuring\u2026"));
    EXPECT_FALSE(w.homeButton()->isEnabled());
    // Twelve folders of 12 GB down to 1 GB, more than the list shows, so that the cut to eight
    // bars is tested too.
    for (int i = 0; i < 12; ++i)
        cleanup.state.homeUsage.push_back({"folder" + std::to_string(i), "/home/al/folder" + std::to_string(i),
                                           std::uint64_t(12 - i) * 1'000'000'000ULL, 0});
    cleanup.state.homeUsage[0].name = "Downloads";
    // The folder stays in the list with its size; the unreadable count goes into the note below
    // the bars.
    cleanup.state.homeUsage[3].unreadable = 2;
    cleanup.state.isMeasuringHome = false;
    cleanup.publish();
    settle();
    ASSERT_EQ(w.homeBars().size(), 8u);
    EXPECT_EQ(w.homeBars()[0]->fraction(), 1.0);
    // Bars are drawn relative to the largest folder: the seventh has 12 - 6 = 6 GB, and 6 / 12 =
    // 0.5.
    EXPECT_DOUBLE_EQ(w.homeBars()[6]->fraction(), 0.5);
    EXPECT_EQ(w.unreadableNote()->text(),
              QString::fromUtf8("2 folders could not be read \u2014 sizes above exclude them."));
    screenshot(w, "cleanup-4-home-folders");

    // Scanning: checks and the clean button disabled, the picker still works.
    w.scanButton()->click();
    EXPECT_EQ(cleanup.calls.back(), "runScan");
    EXPECT_TRUE(w.scanButton()->isBusy());
    EXPECT_FALSE(w.scanButton()->isEnabled());
    EXPECT_FALSE(w.cleanButton()->isEnabled());
    for (auto* row : w.autoCleanRows()->rows()) EXPECT_FALSE(row->checkBox()->isEnabled());
    // Segment 1 is "Delete permanently". The mode is written to the model at once even while the
    // scan runs, and the caption follows it.
    w.modePicker()->choose(1);
    EXPECT_EQ(cleanup.state.mode, DeleteMode::permanent);
    EXPECT_EQ(w.caption()->text(), "Caches are deleted for good and rebuild when needed.");
    scrollTo(w, w.approvalCard());
    screenshot(w, "cleanup-5-scanning");

    // Scanned: personal rows with paths, nothing of them selected.
    cleanup.state.personal = personalItems();
    // Needed besides the list itself: it is what tells "scanned, nothing found" from "not scanned
    // yet", and it makes the scan button go away.
    cleanup.state.hasScannedPersonal = true;
    cleanup.state.phase = CleanupPhase::measured;
    cleanup.publish();
    settle();
    EXPECT_FALSE(w.scanButton()->isVisible());
    auto personalRows = w.approvalRows()->rows();
    ASSERT_EQ(personalRows.size(), 2u);
    // For a blocked item the reason takes the place of the explanation, so the user can read why
    // the box is disabled.
    EXPECT_EQ(personalRows[0]->content().explanation, "Colima is running.");
    EXPECT_FALSE(personalRows[0]->checkBox()->isEnabled());
    // The home folder handed to the window, /home/al, is shortened to "~".
    EXPECT_EQ(personalRows[1]->pathText(), "~/code/app/node_modules");
    EXPECT_EQ(personalRows[1]->content().explanation, "Last changed 2 days ago");
    EXPECT_TRUE(personalRows[1]->content().showsActiveTag);
    // Personal items start unchecked, and the scan's result must not change that: they join the
    // selection through the user's own click.
    EXPECT_FALSE(personalRows[1]->checkBox()->isChecked());
    personalRows[1]->checkBox()->click();
    EXPECT_TRUE(cleanup.state.selected.count("nm"));
    // Permanent mode covers the caches alone, so the caption has to change as soon as a personal
    // item is selected with them.
    EXPECT_EQ(w.caption()->text(), "Caches are deleted for good. Personal items still go to the Trash.");
    // npm and node_modules: 1.2 GB + 0.42 GB = 1.62 GB, shown as 1.6 GB. pip was unchecked earlier
    // and is still out.
    EXPECT_EQ(w.cleanButton()->text(), QString::fromUtf8("Clean 2 items \u00b7 1.6 GB"));
    scrollTo(w, w.approvalCard());
    screenshot(w, "cleanup-6-scanned");

    // Running: spinner, progress line and Cancel in place of the picker.
    w.cleanButton()->click();
    EXPECT_EQ(cleanup.calls.back(), "runCleanup");
    cleanup.state.progressText = "Cleaning 1 of 2: npm cache";
    cleanup.publish();
    // Read straight after publish(), without settle(): the run bar has to switch within the
    // notification itself.
    EXPECT_TRUE(w.runBarRunning());
    EXPECT_EQ(w.progressLabel()->text(), "Cleaning 1 of 2: npm cache");
    EXPECT_FALSE(w.modePicker()->isVisible());
    for (auto* row : w.approvalRows()->rows()) EXPECT_FALSE(row->checkBox()->isEnabled());
    scrollTo(w, w.approvalCard());
    screenshot(w, "cleanup-7-running");
    w.cancelButton()->click();
    // Cancelling is a request. The run bar stays as it is until the model publishes the finished
    // phase, since the item in progress may still be completed.
    EXPECT_EQ(cleanup.calls.back(), "cancelCleanup");
    EXPECT_TRUE(w.runBarRunning());  // until the run ends

    // The report replaces the steps.
    CleanupReport report;
    report.requestedMode = DeleteMode::permanent;
    // The free space grows by 121.2 - 120.0 = 1.2 GB, the same as the size of the one deleted
    // item, so the "Freed now" figure agrees with both.
    report.freeBefore = 120'000'000'000ULL;
    report.freeAfter = 121'200'000'000ULL;
    report.deleted = {{"npm cache", "/home/al/.npm", 1'200'000'000ULL, DeleteMode::permanent, false}};
    report.skipped = {
        {"app/node_modules", "/home/al/code/app/node_modules", "The item changed after it was measured."}};
    // One item was deleted before the cancel, so the title has to say "cancelled" while the report
    // still lists what was done.
    report.cancelled = true;
    cleanup.state.report = report;
    cleanup.state.progressText.clear();
    // The test leaves the state as after a finished run: nothing selected and the mode back at
    // trash. The report must therefore take its mode from requestedMode and its entries, not from
    // the current picker.
    cleanup.state.selected.clear();
    cleanup.state.mode = DeleteMode::trash;
    cleanup.state.phase = CleanupPhase::finished;
    cleanup.publish();
    settle();
    ASSERT_TRUE(w.showsReport());
    ReportView* view = w.reportView();
    EXPECT_EQ(view->titleLabel()->text(), "Cleanup cancelled");
    EXPECT_EQ(view->heroes()[0]->caption(), "Freed now");
    EXPECT_EQ(view->heroes()[0]->value(), "1.2");
    EXPECT_EQ(view->heroes()[0]->detail(), QString::fromUtf8("120.0 GB \u2192 121.2 GB free"));
    EXPECT_EQ(view->heroes()[1]->caption(), "In the Trash");
    // The deleted entry was removed permanently, so nothing counts towards the Trash although the
    // report has a deletion.
    EXPECT_EQ(view->heroes()[1]->value(), "0");
    EXPECT_EQ(view->heroes()[1]->detail(), "Nothing moved to the Trash");
    texts = visibleTexts(*view);
    EXPECT_TRUE(texts.contains("Deleted (1)"));
    EXPECT_TRUE(texts.contains("Skipped (1)"));
    // The rows are read as one flat list: name, way of deletion and size for a deleted item, then
    // name and reason for a skipped one.
    EXPECT_EQ(view->listedTexts(), (QStringList{"npm cache", "Delete permanently", "1.2 GB", "app/node_modules",
                                                "The item changed after it was measured."}));
    screenshot(w, "cleanup-8-report");

    view->exportMarkdownButton()->click();
    view->exportJsonButton()->click();
    // An ASSERT, because the lines below index into the list and must not run when a click
    // exported nothing.
    ASSERT_EQ(exports.size(), 2u);
    EXPECT_EQ(exports[0].second, ReportExporter::Format::markdown);
    EXPECT_EQ(exports[1].second, ReportExporter::Format::json);
    // The callback gets the whole report, equal to the one in the state, so an export holds more
    // than the texts on screen.
    EXPECT_EQ(exports[0].first, report);

    // "Done": back to step 1 without a measurement.
    view->doneButton()->click();
    EXPECT_EQ(cleanup.calls.back(), "dismissReport");
    settle();
    EXPECT_FALSE(w.showsReport());
    // The prompt comes back only if the old measurement is gone, so the next cleanup starts with
    // fresh figures.
    EXPECT_TRUE(w.measurePrompt()->isVisible());
    EXPECT_EQ(w.measureButton()->text(), "Measure");
    EXPECT_FALSE(w.runBar()->isVisible());
    screenshot(w, "cleanup-9-done");
}

TEST_F(CleanupWindowTest, RefusedAndEmptyReports) {
    CleanupReport refused;
    refused.freeBefore = refused.freeAfter = 5'000'000'000ULL;
    // Both the refusal and `cancelled` are set, and the title must follow the refusal: "Cleanup
    // refused", not "Cleanup cancelled". The view adds "Nothing was touched." to the reason.
    refused.refusal = "The approval came from another cleanup session.";
    refused.cancelled = true;
    cleanup.state.report = refused;
    cleanup.state.phase = CleanupPhase::finished;
    CleanupWindow& w = *make();
    ReportView* view = w.reportView();
    EXPECT_EQ(view->titleLabel()->text(), "Cleanup refused");
    const QStringList texts = visibleTexts(*view);
    EXPECT_TRUE(texts.contains("The approval came from another cleanup session. Nothing was touched."));
    EXPECT_TRUE(texts.contains("Deleted (0)"));
    EXPECT_TRUE(texts.contains("Skipped (0)"));
    // One "Nothing." for each of the two empty lists.
    EXPECT_EQ(view->listedTexts(), (QStringList{"Nothing.", "Nothing."}));
    screenshot(w, "cleanup-report-refused");
}

TEST_F(CleanupWindowTest, BannerOnlyWhenAccessIsKnownToBeMissing) {
    CleanupWindow& w = *make();
    // Before anything is known about access the banner stays hidden, just as when access is
    // granted. Only an explicit false brings it up.
    EXPECT_FALSE(w.banner()->isVisible());
    cleanup.state.fullDiskAccess = true;
    cleanup.publish();
    EXPECT_FALSE(w.banner()->isVisible());
    cleanup.state.fullDiskAccess = false;
    cleanup.publish();
    EXPECT_TRUE(w.banner()->isVisible());
    // The button is found by its text. A count of exactly 1 below shows that it exists and that
    // one click opens the settings once.
    for (auto* b : w.banner()->findChildren<QPushButton*>())
        if (b->text() == "Open Settings") b->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(visibleTexts(w).contains(QString::fromUtf8(
        "Some folders can't be read without Full Disk Access. Sizes for those folders are incomplete \u2014 they are "
        "counted, never guessed.")));
}

// A home cleanup may not touch: the reason stands where the empty lists
// would say that nothing was found.
TEST_F(CleanupWindowTest, ARefusedHomeShowsItsReasonInPlaceOfTheEmptyLists) {
    const QString reason =
        QString::fromUtf8("Cleanup is not available because the home folder is the root folder or directly inside it.");
    cleanup.state.measure = measureResult();
    // Emptied so that the step falls back to its empty text, which the refusal then has to
    // replace. hasScannedPersonal does the same for the approval step, where no personal items are
    // set.
    cleanup.state.measure->regenerable.clear();
    cleanup.state.measure->refusal = reason.toStdString();
    cleanup.state.phase = CleanupPhase::measured;
    cleanup.state.hasScannedPersonal = true;
    CleanupWindow& w = *make();
    EXPECT_TRUE(w.autoCleanEmpty()->isVisible());
    EXPECT_EQ(w.autoCleanEmpty()->text(), reason);
    EXPECT_TRUE(w.approvalEmpty()->isVisible());
    EXPECT_EQ(w.approvalEmpty()->text(), reason);
    EXPECT_FALSE(visibleTexts(w).contains(QString::fromUtf8("No developer caches found on this computer.")));
    screenshot(w, "cleanup-home-refused");
}

TEST_F(CleanupWindowTest, EmptyListsAndStaleSelection) {
    cleanup.state.measure = measureResult();
    cleanup.state.measure->regenerable.clear();
    cleanup.state.phase = CleanupPhase::measured;
    cleanup.state.hasScannedPersonal = true;
    // An id that matches no listed item, as when a cache disappears between two measurements.
    // Count and size are worked out from the listed items, so it adds to neither.
    cleanup.state.selected = {"vanished"};
    CleanupWindow& w = *make();
    EXPECT_TRUE(w.autoCleanEmpty()->isVisible());
    EXPECT_EQ(w.autoCleanEmpty()->text(), "No developer caches found on this computer.");
    EXPECT_TRUE(w.approvalEmpty()->isVisible());
    EXPECT_EQ(w.approvalEmpty()->text(), "Nothing personal worth cleaning was found.");
    EXPECT_EQ(w.measureHeroes()[1]->value(), "0");
    // An empty sum is shown in plain bytes, "0" and "B", and the clean button uses the same form.
    EXPECT_EQ(w.measureHeroes()[1]->unit(), "B");
    // A selection of items that are no longer listed cleans nothing.
    EXPECT_EQ(w.cleanButton()->text(), QString::fromUtf8("Clean 0 items \u00b7 0 B"));
    EXPECT_FALSE(w.cleanButton()->isEnabled());
}

TEST_F(CleanupWindowTest, ClosingTheWindowReturnsTheModeToTrash) {
    cleanup.state.measure = measureResult();
    cleanup.state.phase = CleanupPhase::measured;
    CleanupWindow& w = *make();
    // The mode has to leave trash first; otherwise the check after close() would pass without the
    // window doing anything.
    w.modePicker()->choose(1);
    EXPECT_EQ(cleanup.state.mode, DeleteMode::permanent);
    w.close();
    settle();
    EXPECT_EQ(cleanup.state.mode, DeleteMode::trash);
    // Taken as a baseline after the first close, so the second round compares against it and does
    // not depend on how many writes came before.
    const auto setModes = std::count(cleanup.calls.begin(), cleanup.calls.end(), "setMode trash");
    w.show();
    w.close();
    settle();
    // Already trash: nothing is written again.
    EXPECT_EQ(std::count(cleanup.calls.begin(), cleanup.calls.end(), "setMode trash"), setModes);
}

}  // namespace
}  // namespace brenlix::app
