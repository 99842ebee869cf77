/*
 * Checks the text, colours and menu bar look derived from glance metrics, and the rules by which a
 * picker slot reads and changes the stored choice of metrics. Most tests run a table of named
 * cases through one function, with the case name in the failure message. Number formats are passed
 * in as a NumberLocale, so the expected texts do not depend on the machine's own locale, except in
 * the test that installs a comma-decimal one.
 */
#include <gtest/gtest.h>

#include "BrenlixCore/Support/CommaLocale.h"
#include "QuorvelUI/KeyValueStore.h"
#include "QuorvelUI/PickerRules.h"
#include "QuorvelUI/SuiteFormat.h"
#include "QuorvelUI/SuiteStatusItem.h"
#include "QuorvelUI/Theme.h"
#include "Support/Requirement.h"

namespace quorvel::ui {
namespace {

using namespace quorvel::suite;

// Joins a number to its unit. An ordinary space looks the same in a failure message but does not
// compare equal.
const std::string nbsp = "\u00A0";

// Built by hand so that no English locale has to be installed. The single group size 3 repeats,
// which gives 1,234,567.
NumberLocale english() {
    NumberLocale l;
    l.decimalPoint = ".";
    l.thousandsSeparator = ",";
    l.grouping = {3};
    return l;
}

struct TextCase {
    const char* name;
    GlanceMetric metric;
    std::string english;
    std::string comma;  // in the comma-decimal locale
};

TEST(SuiteFormat, TextsInEnglishAndInACommaDecimalLocale) {
    // A null handle means no such locale could be built, which leaves NumberLocale::of() nothing
    // to read.
    const locale_t comma = brenlix::testing::commaLocale();
    if (!comma) QUORVEL_SKIP_OR_FAIL_IN_CI("no comma-decimal locale can be built here");
    const NumberLocale commaNumbers = NumberLocale::of(comma);
    ASSERT_EQ(commaNumbers.decimalPoint, ",");
    // Taken from the locale instead of written out, because comma-decimal locales differ in their
    // thousands separator.
    const std::string group = commaNumbers.thousandsSeparator;
    // Values round to at most two fraction digits and then lose trailing zeros, so 62.456 gives
    // 62.46 and 2.5 stays 2.5. The sign goes when nothing else is left: -0.001 gives 0, not -0.
    const TextCase cases[] = {
        {"whole number with unit", GlanceMetric("m", "Mem", 3, "GB", GlanceLevel::ok), "3" + nbsp + "GB",
         "3" + nbsp + "GB"},
        {"two fraction digits, no unit", GlanceMetric("m", "L", 62.456, "", GlanceLevel::ok), "62.46", "62,46"},
        {"trailing zero dropped", GlanceMetric("m", "L", 2.5, "%", GlanceLevel::ok), "2.5" + nbsp + "%",
         "2,5" + nbsp + "%"},
        {"grouping", GlanceMetric("m", "L", 1234.5, "", GlanceLevel::ok), "1,234.5", "1" + group + "234,5"},
        {"large grouping", GlanceMetric("m", "L", 1234567, "", GlanceLevel::ok), "1,234,567",
         "1" + group + "234" + group + "567"},
        {"negative", GlanceMetric("m", "L", -0.5, "", GlanceLevel::ok), "-0.5", "-0,5"},
        {"rounds to zero", GlanceMetric("m", "L", -0.001, "", GlanceLevel::ok), "0", "0"},
        {"state word capitalised, unit never shown", GlanceMetric("s", "State", StateWord::ok, GlanceLevel::ok), "Ok",
         "Ok"},
        {"paused", GlanceMetric("s", "State", StateWord::paused, GlanceLevel::ok), "Paused", "Paused"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(SuiteFormat::text(c.metric, english()), c.english) << c.name;
        EXPECT_EQ(SuiteFormat::text(c.metric, commaNumbers), c.comma) << c.name;
    }
}

TEST(SuiteFormat, TheDesktopLocaleOfTheThreadIsRead) {
    brenlix::testing::ScopedCommaLocale scoped;
    if (!scoped.active()) QUORVEL_SKIP_OR_FAIL_IN_CI("no comma-decimal locale can be built here");
    // current() has to follow the locale installed by the scope above, while c() keeps the point
    // regardless.
    EXPECT_EQ(SuiteFormat::number(62.456, NumberLocale::current()), "62,46");
    EXPECT_EQ(SuiteFormat::number(62.456, NumberLocale::c()), "62.46");
}

TEST(SuiteFormat, LevelWordsAndAccessibilityLabel) {
    EXPECT_EQ(SuiteFormat::levelWord(GlanceLevel::ok), "ok");
    EXPECT_EQ(SuiteFormat::levelWord(GlanceLevel::notice), "notice");
    EXPECT_EQ(SuiteFormat::levelWord(GlanceLevel::alert), "alert");
    EXPECT_EQ(SuiteFormat::accessibilityLabel({}, GlanceLevel::ok, english()), "Quorvel suite, ok");
    MenuBarValues values{
        {MetricRef(SuiteApp::brenlix, "cpu"), GlanceMetric("cpu", "CPU", 62.456, "%", GlanceLevel::ok)},
        {MetricRef(SuiteApp::kesmar, "s"), GlanceMetric("s", "Sync", StateWord::paused, GlanceLevel::ok)}};
    // Unlike the menu bar title, the spoken label names each metric, and it ends with the overall
    // level passed in, here alert although both metrics are ok.
    EXPECT_EQ(SuiteFormat::accessibilityLabel(values, GlanceLevel::alert, english()),
              "Quorvel suite, CPU 62.46" + nbsp + "%, Sync Paused, alert");
}

struct AppearanceCase {
    const char* name;
    MenuBarValues values;
    GlanceLevel worst;
    Size image;
    std::optional<Rgb> tint;
    std::string title;
};

// The image size and tint follow the worst level alone, and the values fill only the title. A
// title starts with one space and puts two between values; without values it is empty, with no
// stray space. The absent tint at ok differs from Theme, which has a colour for that level too.
TEST(StatusItemAppearance, TableOfLevelsAndValues) {
    const MenuBarValues two{
        {MetricRef(SuiteApp::brenlix, "cpu"), GlanceMetric("cpu", "CPU", 62.456, "%", GlanceLevel::ok)},
        {MetricRef(SuiteApp::kesmar, "s"), GlanceMetric("s", "Sync", StateWord::paused, GlanceLevel::ok)}};
    const AppearanceCase cases[] = {
        {"nothing, ok", {}, GlanceLevel::ok, {16, 16}, std::nullopt, ""},
        {"notice: wide image, orange", {}, GlanceLevel::notice, {30, 16}, Rgb{0.93, 0.62, 0.10}, ""},
        {"alert: wide image, red", {}, GlanceLevel::alert, {30, 16}, Rgb{0.86, 0.24, 0.22}, ""},
        {"two values", two, GlanceLevel::ok, {16, 16}, std::nullopt, " 62.46" + nbsp + "%  Paused"},
        {"one value", MenuBarValues{two[0]}, GlanceLevel::ok, {16, 16}, std::nullopt, " 62.46" + nbsp + "%"},
    };
    for (const AppearanceCase& c : cases) {
        const auto look = StatusItemAppearance::of(c.values, c.worst, english());
        EXPECT_EQ(look.imageSize, c.image) << c.name;
        EXPECT_EQ(look.tint, c.tint) << c.name;
        EXPECT_EQ(look.title, c.title) << c.name;
        EXPECT_EQ(look.markLevel, c.worst) << c.name;
    }
    EXPECT_EQ(StatusItemAppearance::of({}, GlanceLevel::ok, english()).accessibilityLabel, "Quorvel suite, ok");
}

// Seven equal steps of 360 / 7 = 51.43 degrees start at 90. Each step is an arc of 31.886 and a
// gap of 19.543. Angles are not wrapped at 360, so the last start is 90 + 6 * 51.43 = 398.57. The
// centre {8, 8} is the middle of the 16 by 16 image.
TEST(SuiteMark, SevenArcsFromTheTop) {
    const auto arcs = SuiteMark::ring();
    ASSERT_EQ(arcs.size(), 7u);
    const double expected[] = {90, 141.43, 192.86, 244.29, 295.71, 347.14, 398.57};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(arcs[i].startDegrees, expected[i], 0.01);
        EXPECT_NEAR(arcs[i].spanDegrees, 31.886, 0.001);
        EXPECT_EQ(arcs[i].radius, 6.2);
        EXPECT_EQ(arcs[i].center, (Point{8, 8}));
    }
    EXPECT_NEAR(arcs[1].startDegrees - (arcs[0].startDegrees + arcs[0].spanDegrees), 19.543, 0.001);
    EXPECT_FALSE(SuiteMark::badge(GlanceLevel::ok));
    EXPECT_EQ(SuiteMark::badge(GlanceLevel::notice), LevelSymbol::circledExclamation);
    EXPECT_EQ(SuiteMark::badge(GlanceLevel::alert), LevelSymbol::filledTriangle);
}

// A missing key and a value of another type both read as no position, and a later write replaces
// the unusable value.
TEST(SuiteStatusItemPosition, ReadsOnlyNumbers) {
    MemoryKeyValueStore store;
    EXPECT_FALSE(SuiteStatusItemPosition::read(store));
    store.setValue(SuiteStatusItemPosition::defaultsKey, std::string("left"));
    EXPECT_FALSE(SuiteStatusItemPosition::read(store));
    SuiteStatusItemPosition::write(412.5, store);
    EXPECT_EQ(SuiteStatusItemPosition::read(store), 412.5);
}

// ---- slotBinding ----

MenuBarValues shownValues(std::initializer_list<const char*> ids) {
    MenuBarValues out;
    for (const char* id : ids)
        out.push_back({MetricRef(SuiteApp::brenlix, id), GlanceMetric(id, id, 1, "", GlanceLevel::ok)});
    return out;
}

MetricRef ref(const char* id, SuiteApp app = SuiteApp::brenlix) {
    return MetricRef(app, id);
}

// An absent stored list means the user never chose, while an empty one means they chose to show
// nothing. An empty pick stands for None, and slots count from 0.
struct SlotCase {
    const char* name;
    std::optional<std::vector<MetricRef>> stored;
    MenuBarValues shown;
    int slot;
    std::optional<MetricRef> pick;
    std::vector<MetricRef> result;
};

// The stored list never keeps a gap. Picking cpu for slot 1 of an empty list stores {cpu} at index
// 0, and None in slot 0 of {cpu, mem} leaves {mem}. With nothing stored, the shown {cpu} is the
// base, so mem in slot 1 gives {cpu, mem} and the first slot does not change under the user.
TEST(SlotBinding, WritesTable) {
    const SlotCase cases[] = {
        {"second slot while the first shows None stores one entry",
         std::vector<MetricRef>{},
         {},
         1,
         ref("cpu"),
         {ref("cpu")}},
        {"None in the only slot stores an empty list", std::vector<MetricRef>{ref("cpu")}, {}, 0, std::nullopt, {}},
        {"without a stored choice the shown values are the base",
         std::nullopt,
         shownValues({"cpu"}),
         1,
         ref("mem"),
         {ref("cpu"), ref("mem")}},
        {"replace the first",
         std::vector<MetricRef>{ref("cpu"), ref("mem")},
         {},
         0,
         ref("disk"),
         {ref("disk"), ref("mem")}},
        {"None in the first moves the second up",
         std::vector<MetricRef>{ref("cpu"), ref("mem")},
         {},
         0,
         std::nullopt,
         {ref("mem")}},
    };
    for (const SlotCase& c : cases) {
        SuiteSettings settings;
        settings.menuBarValues = c.stored;
        settings.floatingVisible = true;
        const SuiteSettings out = PickerRules::slotWritten(settings, c.shown, c.slot, c.pick);
        // Even an emptied list must be present, or the shown values would come back as the choice.
        // This check is fatal because the next line dereferences the optional.
        ASSERT_TRUE(out.menuBarValues.has_value()) << c.name;
        EXPECT_EQ(*out.menuBarValues, c.result) << c.name;
        EXPECT_TRUE(out.floatingVisible) << c.name << ": other fields stay";
    }
}

// Shown values count only while nothing is stored. A slot past the end of the list in use reads as
// None.
TEST(SlotBinding, ReadsStoredChoiceElseWhatIsShown) {
    SuiteSettings none;
    EXPECT_EQ(PickerRules::slotValue(none, shownValues({"cpu"}), 0), ref("cpu"));
    EXPECT_EQ(PickerRules::slotValue(none, shownValues({"cpu"}), 1), std::nullopt);
    SuiteSettings empty;
    empty.menuBarValues = std::vector<MetricRef>{};
    EXPECT_EQ(PickerRules::slotValue(empty, shownValues({"cpu"}), 0), std::nullopt) << "an empty choice is a choice";
    SuiteSettings two;
    two.menuBarValues = std::vector<MetricRef>{ref("a"), ref("b")};
    EXPECT_EQ(PickerRules::slotValue(two, {}, 1), ref("b"));
}

TEST(PickerRules, ChoicesAndAMissingStoredChoiceShowsNone) {
    GlanceRecord brenlix(
        SuiteApp::brenlix, false, GlanceState::running, 0, 10, GlanceLevel::ok,
        {GlanceMetric("cpu", "CPU", 1, "%", GlanceLevel::ok), GlanceMetric("mem", "Memory", 2, "GB", GlanceLevel::ok)});
    GlanceRecord kesmar(SuiteApp::kesmar, false, GlanceState::running, 0, 10, GlanceLevel::ok,
                        {GlanceMetric("q", "Queue", 3, "", GlanceLevel::ok)});
    // The row that is not running sits in the middle to show that it adds no choice and does not
    // disturb the order: rows first, then metrics within a row.
    const std::vector<SuiteRow> rows{SuiteRow::running(brenlix), SuiteRow::notRunning(SuiteApp::tamsel),
                                     SuiteRow::running(kesmar)};
    const auto choices = PickerRules::choices(rows);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].title, "Brenlix: CPU");
    EXPECT_EQ(choices[1].title, "Brenlix: Memory");
    EXPECT_EQ(choices[2].title, "Kesmar: Queue");
    EXPECT_EQ(choices[2].ref, ref("q", SuiteApp::kesmar));
    EXPECT_EQ(PickerRules::selectedIndex(ref("mem"), choices), 1u);
    // A stored metric that is no longer offered gives no index, just as None does, so the picker
    // need not tell them apart.
    EXPECT_EQ(PickerRules::selectedIndex(ref("gone", SuiteApp::fulbo), choices), std::nullopt);
    EXPECT_EQ(PickerRules::selectedIndex(std::nullopt, choices), std::nullopt);
}

// The notice and alert colours are the same numbers as the tints in the StatusItemAppearance
// table, so changing one means changing both.
TEST(Theme, LevelColoursAndGlyphs) {
    EXPECT_EQ(Theme::color(GlanceLevel::ok), (Rgb{0.13, 0.66, 0.42}));
    EXPECT_EQ(Theme::color(GlanceLevel::notice), (Rgb{0.93, 0.62, 0.10}));
    EXPECT_EQ(Theme::color(GlanceLevel::alert), (Rgb{0.86, 0.24, 0.22}));
    EXPECT_FALSE(Theme::glyph(GlanceLevel::ok));
    EXPECT_EQ(Theme::glyphAccessibilityLabel(GlanceLevel::notice), "notice");
    EXPECT_EQ(Theme::glyphAccessibilityLabel(GlanceLevel::alert), "alert");
}

}  // namespace
}  // namespace quorvel::ui
