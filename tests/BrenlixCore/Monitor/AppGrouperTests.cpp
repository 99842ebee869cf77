/*
 * Checks how process samples become per-application groups. Tables of literal paths and names
 * drive the two lower steps: finding the outermost .app folder in a path, and turning path, argv0
 * and process name into an identity. The grouping tests then build samples through one helper,
 * pass them in and read the groups by position, so the expected order is part of what they check.
 * No live process or real file is involved.
 */
#include "BrenlixCore/Monitor/AppGrouper.h"

#include <gtest/gtest.h>

#include "BrenlixCore/Monitor/ProcessSample.h"

namespace brenlix {
namespace {

using Identity = AppGrouper::Identity;

// The search goes from the root down, so Renderer.app nested inside Editor.app still yields
// Editor. A match needs a lower-case .app at the end of a whole component with something before
// it: .app alone, Editor.APP and my.apps all fail. Relative, empty and absent paths give no
// bundle, and doubled or trailing slashes are gone from the returned path.
TEST(AppGrouper, OutermostBundleOfPaths) {
    struct Case {
        std::optional<std::string> path;
        std::optional<AppGrouper::Bundle> bundle;
    };
    const Case cases[] = {
        {"/Applications/Editor.app/Contents/Frameworks/Renderer.app/Contents/MacOS/Renderer",
         AppGrouper::Bundle{"/Applications/Editor.app", "Editor"}},
        {"//Applications//Editor.app/", AppGrouper::Bundle{"/Applications/Editor.app", "Editor"}},
        {"/opt/.app/Tool.app/bin/tool", AppGrouper::Bundle{"/opt/.app/Tool.app", "Tool"}},
        {"/Applications/Editor.APP/Contents/MacOS/Editor", std::nullopt},
        {"Applications/Editor.app/x", std::nullopt},
        {"/usr/bin/python3", std::nullopt},
        {"/x.app", AppGrouper::Bundle{"/x.app", "x"}},
        {"/my.apps/x", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AppGrouper::outermostBundle(c.path), c.bundle) << c.path.value_or("(none)");
}

// Without a bundle the id is cmd: plus the last path component of argv0, after one leading dash is
// dropped: -zsh, as a login shell is started, gives zsh, while --x gives -x. Where nothing is left
// of argv0, as with an empty string, a lone dash or only slashes, the process name is used, even
// if that is empty too.
TEST(AppGrouper, IdentityFallsFromBundleToArgv0ToName) {
    struct Case {
        std::optional<std::string> path;
        std::optional<std::string> argv0;
        std::string name;
        Identity expected;
    };
    const Case cases[] = {
        {"/opt/Editor.app/Contents/MacOS/Editor",
         "ignored",
         "Editor",
         {"/opt/Editor.app", "Editor", "/opt/Editor.app"}},
        {"/bin/zsh", "-zsh", "zsh", {"cmd:zsh", "zsh", std::nullopt}},
        {"/bin/x", "--x", "x", {"cmd:-x", "-x", std::nullopt}},
        {"/usr/local/bin/tool", "/usr/local/bin/tool", "tool", {"cmd:tool", "tool", std::nullopt}},
        {std::nullopt, "./run.sh", "bash", {"cmd:run.sh", "run.sh", std::nullopt}},
        {std::nullopt, "", "bsd", {"cmd:bsd", "bsd", std::nullopt}},
        {std::nullopt, "-", "bsd", {"cmd:bsd", "bsd", std::nullopt}},
        {std::nullopt, "///", "bsd", {"cmd:bsd", "bsd", std::nullopt}},
        {"relative/Editor.app/x", std::nullopt, "x", {"cmd:x", "x", std::nullopt}},
        {std::nullopt, std::nullopt, "", {"cmd:", "", std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppGrouper::identity(c.path, c.argv0, c.name), c.expected) << c.argv0.value_or("(none)");
    }
}

// The second half of the key is fixed at 1, so samples differ by pid. Disk rates and the carried
// identity keep their defaults until a test sets them.
ProcessSample sample(std::int32_t pid, std::string name, std::uint64_t footprint, std::optional<double> cpu,
                     std::optional<std::string> path = std::nullopt) {
    ProcessSample s;
    s.key = {pid, 1};
    s.name = std::move(name);
    s.footprint = footprint;
    s.cpuPercent = cpu;
    s.path = std::move(path);
    return s;
}

TEST(AppGrouper, GroupsSumMembersAndSortByFootprint) {
    std::vector<ProcessSample> samples{
        sample(1, "Editor", 100, 10, "/opt/Editor.app/Contents/MacOS/Editor"),
        sample(2, "zsh", 500, std::nullopt),
        sample(3, "Helper", 200, std::nullopt, "/opt/Editor.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper"),
        sample(4, "Helper", 50, 5, "/opt/Editor.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper"),
        sample(5, "idle", 10, std::nullopt),
    };
    // Only one of the three Editor members gets a read rate, so the sum shows that members without
    // one are skipped and do not make the total unknown.
    samples[3].diskReadPerSecond = 7;
    const std::vector<AppGroup> groups = AppGrouper::group(samples);
    ASSERT_EQ(groups.size(), 3u);
    // Groups come by falling footprint: 500 for zsh, 350 for Editor, 10 for idle. The 350 is 100 +
    // 200 + 50, the nested Helper.app processes counted under the outer bundle.
    EXPECT_EQ(groups[0].id, "cmd:zsh");
    EXPECT_EQ(groups[1].id, "/opt/Editor.app");
    EXPECT_EQ(groups[1].name, "Editor");
    EXPECT_EQ(groups[1].bundlePath, "/opt/Editor.app");
    EXPECT_TRUE(groups[1].isGUIApp());
    EXPECT_EQ(groups[1].pids, (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(groups[1].footprint, 350u);
    EXPECT_EQ(groups[1].cpuPercent, 15.0);
    EXPECT_EQ(groups[1].diskReadPerSecond, 7.0);
    // No member had a write rate, so it stays absent and is not 0, yet the total still reports 7
    // from the read side alone.
    EXPECT_FALSE(groups[1].diskWritePerSecond);
    EXPECT_EQ(groups[1].diskTotalPerSecond(), 7.0);
    EXPECT_FALSE(groups[0].cpuPercent) << "no member had a rate";
    EXPECT_FALSE(groups[0].diskTotalPerSecond());
    EXPECT_FALSE(groups[0].isGUIApp());
    EXPECT_EQ(groups[2].id, "cmd:idle");
}

TEST(AppGrouper, CarriedIdentityWinsAndFirstMemberNamesTheGroup) {
    ProcessSample a = sample(1, "first", 10, std::nullopt, "/usr/bin/first");
    // The two paths alone would lead to two ids, so a single group proves that an identity carried
    // in app is used in place of one worked out from the path.
    a.app = Identity{"cmd:shared", "First name", std::nullopt};
    ProcessSample b = sample(2, "second", 20, std::nullopt, "/usr/bin/second");
    b.app = Identity{"cmd:shared", "Second name", std::nullopt};
    const auto groups = AppGrouper::group({a, b});
    ASSERT_EQ(groups.size(), 1u);
    // The second sample has the larger footprint, 20 against 10, so the name follows input order
    // and not size.
    EXPECT_EQ(groups[0].name, "First name");
    EXPECT_EQ(groups[0].pids, (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(AppGrouper::group({}).empty());
}

}  // namespace
}  // namespace brenlix
