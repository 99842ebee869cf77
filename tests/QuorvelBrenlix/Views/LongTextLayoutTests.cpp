// Text of any length in the cleanup window and the app rows, at the windows'
// first sizes: titles shortened in the middle, explanations wrapped, names
// shortened with "…", and sizes, values and check boxes always in view.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Views/AppBarRow.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"
#include "QuorvelBrenlix/Views/Widgets/ElidedLabel.h"
#include "QuorvelBrenlix/Views/Widgets/PlainTooltip.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;

// Feeds very short, very long, right-to-left and mark-laden texts into the cleanup window, its
// report, its run bar and the app rows, and checks the geometry that results. repeat() builds the
// long texts from whole copies of a part, so it can overshoot the byte count but never splits a
// character; the part must not be empty, or the loop would not end. Each case fills the fake's
// state or the list, shows the widget at a fixed size, lets the layout settle and only then
// measures. Shortened texts go through expectCutAtACharacter(), which compares the shown text with
// the full one.
std::string repeat(const std::string& part, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += part;
    return out;
}

// One case: `name` ends up in test names and screenshot names, `text` is what the widgets get.
struct LongText {
    const char* name;
    std::string text;
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter,
// so a failure names the case and does not spill hundreds of bytes.
void PrintTo(const LongText& c, std::ostream* os) {
    *os << c.name;
}

// The extremes real sources give: "Duplicate of <download name>", personal
// item titles, deep paths, reasons from the engine.
std::vector<LongText> extremes() {
    // The substr() calls trim the overshoot: 14 copies of the 23-byte part make 322 bytes, cut to
    // 300. That works only because these parts are ASCII. The last two stay untrimmed, since a cut
    // could fall inside a character; 300 * 7 / 3 is 700 bytes, exactly 100 copies of the 7-byte
    // group.
    return {
        {"oneCharacter", "x"},
        {"threeHundredWithSpaces", repeat("Duplicate of installer ", 300).substr(0, 300)},
        {"threeHundredWithoutSpaces", repeat("Setup-x86_64-2026.10.3-final_", 300).substr(0, 300)},
        // Hebrew and Arabic, each character two bytes.
        {"rightToLeft", repeat("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 ", 600)},
        // A base letter carrying three combining marks, over and over.
        {"combiningMarks", repeat("e\xcc\x81\xcc\x88\xcc\xa3", 300 * 7 / 3)},
    };
}

// Where `w` lies within `area`'s viewport.
QRect inViewport(QWidget* w, QScrollArea* area) {
    // QRect::right() is the last pixel inside, so a widget that fits has right() <= width - 1: at
    // left 0 and 460 wide it is 459. The viewport must be an ancestor of `w` for mapTo().
    return QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
}

// The window can hold more than one scroll area, so the hidden ones are passed over. It needs a
// window that is already shown, and callers must check for null.
QScrollArea* visibleScroll(QWidget& root) {
    for (auto* area : root.findChildren<QScrollArea*>())
        if (area->isVisible()) return area;
    return nullptr;
}

// A cut text ends with "…" after a whole character: never a base letter
// without its marks.
void expectCutAtACharacter(const QString& full, const QString& shown) {
    // An uncut text has nothing to check. The ASSERT lines below return from this helper only, so
    // the calling test goes on after a failure.
    if (shown == full) return;
    ASSERT_FALSE(shown.isEmpty());
    const bool middle = !shown.endsWith(QChar(0x2026));
    // `at` is the length of the text kept before the "…": "abc…xyz" gives 3 and "abcd…" gives 4. A
    // text with no "…" at all gives -1 and fails the next check.
    const int at = middle ? int(shown.indexOf(QChar(0x2026))) : int(shown.size()) - 1;
    ASSERT_GE(at, 0) << shown.toStdString();
    ASSERT_TRUE(full.startsWith(shown.left(at)));
    // Boundaries are looked up in the full text, as the cut one no longer has the marks that would
    // follow. In the combiningMarks case a character is four UTF-16 units, so a cut after 8 passes
    // and one after 9 fails.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, full);
    graphemes.setPosition(at);
    EXPECT_TRUE(graphemes.isAtBoundary()) << "cut inside a character at " << at;
}

class LongTextInCleanup : public ::testing::TestWithParam<LongText> {
protected:
    void SetUp() override { qtApp(); }
    // Call it after the fake's state is filled in, as the tests here do, so that the first layout
    // already has the long texts. The window refers to the fixture's `cleanup`, which outlives it.
    std::unique_ptr<CleanupWindow> make() {
        auto w = std::make_unique<CleanupWindow>(cleanup, "/home/al", ReportExport{}, [] {});
        w->resize(760, 720);  // the window's first size
        w->show();
        settle();
        return w;
    }
    FakeCleanup cleanup;
};

TEST_P(LongTextInCleanup, StepsKeepSizesAndCheckBoxesInView) {
    const std::string& text = GetParam().text;
    MeasureResult m;
    m.freeBytes = 120'000'000'000ULL;
    m.totalBytes = 500'000'000'000ULL;
    // The same text goes into title, explanation, path, blocked reason and note, so that no field
    // can push the layout wide unnoticed.
    m.regenerable = {item("npm", text, 1'200'000'000ULL, "/home/al/.npm")};
    m.regenerable[0].detail = text;
    cleanup.state.measure = m;
    CleanupItem blocked = item("dup", "Duplicate of " + text, 20'000'000'000ULL,
                               "/home/al/Downloads/" + text + "/" + text, CleanupKind::personal);
    blocked.blockedReason = text;
    CleanupItem noted = item("nm", text, 420'000'000ULL, "/home/al/" + text, CleanupKind::personal);
    noted.isActive = true;
    noted.note = text;
    cleanup.state.personal = {blocked, noted};
    cleanup.state.hasScannedPersonal = true;
    cleanup.state.phase = CleanupPhase::measured;
    cleanup.state.homeUsage = {{text, "/home/al/" + text, 9'000'000'000ULL, 0}};
    auto w = make();

    QScrollArea* area = visibleScroll(*w);
    ASSERT_NE(area, nullptr);
    const int viewport = area->viewport()->width();
    EXPECT_LE(area->widget()->width(), viewport) << "the page never grows sideways";
    // A maximum of 0 means there is nothing to scroll to sideways.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);

    std::vector<ItemRow*> rows = w->autoCleanRows()->rows();
    for (ItemRow* row : w->approvalRows()->rows()) rows.push_back(row);
    // One regenerable item and two personal ones; fewer rows would let the loop below pass without
    // checking them all.
    ASSERT_EQ(rows.size(), 3u);
    for (ItemRow* row : rows) {
        SCOPED_TRACE(row->content().id);
        const QRect size = inViewport(row->sizeLabel(), area);
        const QRect check = inViewport(row->checkBox(), area);
        EXPECT_GE(check.left(), 0);
        EXPECT_LE(size.right(), viewport - 1) << "the size stays in view";
        // Being inside the viewport is not enough: a squeezed label would also fit, so its width
        // is held against what its text asks for.
        EXPECT_GE(size.width(), row->sizeLabel()->sizeHint().width()) << "and shows whole";
        const QRect title = inViewport(row->titleLabel(), area);
        EXPECT_LE(title.right(), size.left()) << "the title stops before the size";
        const QString full = QString::fromStdString(row->content().title);
        EXPECT_EQ(row->titleLabel()->text(), full);
        // text() keeps the full title while shownText() is what is painted, so the tooltip and the
        // cut matter only when the two differ.
        if (row->titleLabel()->isCut()) {
            EXPECT_EQ(row->titleLabel()->toolTip(), plainTooltip(full)) << "the whole title as tooltip";
            expectCutAtACharacter(full, row->titleLabel()->shownText());
        }
        EXPECT_LE(inViewport(row->explanationLabel(), area).right(), size.left()) << "the explanation wraps";
    }
    screenshot(*w, std::string("cleanup-long-text-") + GetParam().name);
    // The report shows the same texts.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    screenshot(*w, std::string("cleanup-long-text-") + GetParam().name + "-end");
}

// Reaches the finished phase directly through the fake's state, with the long text in a deleted
// item, a skipped item and the refusal.
TEST_P(LongTextInCleanup, TheReportKeepsSizesInView) {
    const std::string& text = GetParam().text;
    CleanupReport report;
    report.freeBefore = 120'000'000'000ULL;
    report.freeAfter = 121'200'000'000ULL;
    report.deleted = {
        {"Duplicate of " + text, "/home/al/Downloads/" + text, 1'200'000'000ULL, DeleteMode::trash, true}};
    report.skipped = {{text, "/home/al/" + text, text}};
    report.refusal = text;
    cleanup.state.report = report;
    cleanup.state.phase = CleanupPhase::finished;
    auto w = make();
    ASSERT_TRUE(w->showsReport());
    // Searched from the report view, so that a scroll area elsewhere in the window cannot be taken
    // for the report's.
    QScrollArea* area = visibleScroll(*w->reportView());
    ASSERT_NE(area, nullptr);
    const int viewport = area->viewport()->width();
    EXPECT_LE(area->widget()->width(), viewport);
    for (QLabel* label : area->widget()->findChildren<QLabel*>()) {
        // Labels hidden within the page have no meaningful place in the layout, so their geometry
        // is left out.
        if (!label->isVisibleTo(area->widget())) continue;
        EXPECT_LE(inViewport(label, area).right(), viewport - 1) << label->text().left(40).toStdString();
    }
    for (auto* label : area->widget()->findChildren<ElidedLabel*>())
        if (label->isCut()) expectCutAtACharacter(label->text(), label->shownText());
    screenshot(*w, std::string("cleanup-report-long-text-") + GetParam().name);
}

TEST_P(LongTextInCleanup, TheRunBarKeepsCancelInView) {
    MeasureResult m;
    m.regenerable = {item("npm", GetParam().text, 1'200'000'000ULL, "/home/al/.npm")};
    cleanup.state.measure = m;
    cleanup.state.selected = {"npm"};
    cleanup.state.phase = CleanupPhase::running;
    cleanup.state.progressText = "Cleaning 1 of 1: " + GetParam().text;
    auto w = make();
    ASSERT_TRUE(w->runBarRunning());
    const QRect cancel(w->cancelButton()->mapTo(w.get(), QPoint(0, 0)), w->cancelButton()->size());
    EXPECT_LE(cancel.right(), w->width() - 1);
    EXPECT_GE(cancel.width(), w->cancelButton()->sizeHint().width());
    // The cast is unchecked: progressLabel() must really return an ElidedLabel, or isCut() and
    // shownText() below are undefined.
    auto* progress = static_cast<ElidedLabel*>(w->progressLabel());
    // The mapped point is one past the label's last pixel, so equality means that the two touch
    // without overlapping.
    EXPECT_LE(progress->mapTo(w.get(), QPoint(progress->width(), 0)).x(), cancel.left());
    if (progress->isCut()) expectCutAtACharacter(progress->text(), progress->shownText());
}

// Makes one run of each test per extreme. The names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Extremes, LongTextInCleanup, ::testing::ValuesIn(extremes()),
                         [](const auto& info) { return std::string(info.param.name); });

// App rows in the popover's column (380 less its margins) and in the
// dashboard's top apps card.
class LongAppNames : public ::testing::TestWithParam<LongText> {};

TEST_P(LongAppNames, NamesShortenWithAnEllipsisAndValuesStayWhole) {
    qtApp();
    FakeActions actions;
    // The compact width is the popover's 380 less 32 of margins; the regular one stands for the
    // dashboard card.
    for (const auto& [compact, width] : {std::pair{true, 348}, std::pair{false, 460}}) {
        SCOPED_TRACE(compact ? "compact" : "regular");
        AppRowList list(actions, compact, 2);
        list.setApps({app(GetParam().text, 3 * GiB, 12.5, 7)}, AppMetric::memory, double(3 * GiB));
        // The list has no parent layout here, so the test sets the width and takes the height the
        // list asks for.
        list.resize(width, list.sizeHint().height());
        list.show();
        settle();
        AppBarRow* row = list.rows().at(0);
        ElidedLabel* name = row->nameLabel();
        const QRect value(row->valueLabel()->mapTo(&list, QPoint(0, 0)), row->valueLabel()->size());
        EXPECT_LE(value.right(), width - 1) << "the value stays in view";
        EXPECT_GE(value.width(), row->valueLabel()->sizeHint().width());
        EXPECT_LE(name->geometry().right(), value.left());
        EXPECT_EQ(name->text(), QString::fromStdString(GetParam().text));
        if (name->isCut()) {
            // Names lose their end, unlike the cleanup titles, which are shortened in the middle.
            EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026)));
            expectCutAtACharacter(name->text(), name->shownText());
        }
        if (!compact) screenshot(list, std::string("app-row-long-name-") + GetParam().name);
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, LongAppNames, ::testing::ValuesIn(extremes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brenlix::app
