/*
 * Checks three small desktop helpers with plain values passed in, so no clock, screen or installed
 * application is consulted. The wake detector keeps state between calls, so its calls form one
 * sequence. The coordinate mapper and the desktop entry functions are checked call by call against
 * fixed results.
 */
#include <gtest/gtest.h>

#include "QuorvelUI/DesktopEntries.h"
#include "QuorvelUI/ScreenCoordinates.h"
#include "QuorvelUI/WakeDetector.h"

namespace quorvel::ui {
namespace {

using std::chrono::seconds;

// What counts is the change in the gap between the two clocks: 0, 0, 1, then 176 - 115 = 61, then
// 61 again. Reordering the calls changes the answers.
TEST(WakeDetector, AJumpOfBootTimeAgainstMonotonicTimeIsAWake) {
    WakeDetector detector;
    EXPECT_FALSE(detector.observe(seconds(100), seconds(100))) << "the first look only notes the gap";
    EXPECT_FALSE(detector.observe(seconds(105), seconds(105)));
    EXPECT_FALSE(detector.observe(seconds(110), seconds(111))) << "within the threshold";
    EXPECT_TRUE(detector.observe(seconds(115), seconds(176))) << "a minute asleep";
    EXPECT_FALSE(detector.observe(seconds(120), seconds(181))) << "the new gap is the base";
}

TEST(ScreenCoordinates, OneMapperBothWays) {
    const ScreenCoordinates map{0, 800};
    // The vertical axis flips and the rectangle's height counts: 800 - 150 - 132 = 518.
    EXPECT_EQ(map.fromDesktop(100, 150, 300, 132), Rect(100, 518, 300, 132));
    EXPECT_EQ(map.desktopTopLeft(Rect(100, 518, 300, 132)), (Point{100, 150}));
    // A primary screen that is not at the desktop's origin.
    const ScreenCoordinates shifted{1920, 1080};
    EXPECT_EQ(shifted.fromDesktop(1920, 0, 10, 10), Rect(0, 1070, 10, 10));
    EXPECT_EQ(shifted.desktopTopLeft(Rect(0, 1070, 10, 10)), (Point{1920, 0}));
}

TEST(DesktopEntries, ExecLinesWithoutAShell) {
    struct Case {
        const char* exec;
        std::optional<std::vector<std::string>> args;
    };
    // Field codes such as %U vanish, %% becomes one percent sign, and an empty quoted pair stays
    // an argument. Malformed or blank lines give no list at all.
    const Case cases[] = {
        {"quorvel-kesmar", std::vector<std::string>{"quorvel-kesmar"}},
        {"quorvel-kesmar %U", std::vector<std::string>{"quorvel-kesmar"}},
        {"\"/opt/Quorvel Apps/kesmar\" --open %f", std::vector<std::string>{"/opt/Quorvel Apps/kesmar", "--open"}},
        {"run 100%%", std::vector<std::string>{"run", "100%"}},
        {"sh -c \"echo \\$HOME; rm x\"", std::vector<std::string>{"sh", "-c", "echo $HOME; rm x"}},
        {"a \"\" b", std::vector<std::string>{"a", "", "b"}},
        {"\"unterminated", std::nullopt},
        {"trailing %", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopEntries::execArguments(c.exec), c.args) << c.exec;
}

TEST(DesktopEntries, KeysOfTheMainGroupAndFolders) {
    const std::string content =
        "# comment\n[Desktop Action new]\nExec=wrong\n[Desktop Entry]\nName=Kesmar\nExec = quorvel-kesmar %U\r\n";
    // The Exec of the earlier action group must not win, and the spaces around the equals sign and
    // the carriage return are stripped.
    EXPECT_EQ(DesktopEntries::value(content, "Exec"), "quorvel-kesmar %U");
    EXPECT_EQ(DesktopEntries::value(content, "Name"), "Kesmar");
    EXPECT_EQ(DesktopEntries::value(content, "Hidden"), std::nullopt);
    EXPECT_EQ(DesktopEntries::applicationFolders(nullptr, "/home/u", nullptr),
              (std::vector<std::string>{"/home/u/.local/share/applications", "/usr/local/share/applications",
                                        "/usr/share/applications"}));
    // A given data folder replaces the one under home, and the relative entry is dropped.
    EXPECT_EQ(DesktopEntries::applicationFolders("/d", "/home/u", "/x:relative:/y"),
              (std::vector<std::string>{"/d/applications", "/x/applications", "/y/applications"}));
}

}  // namespace
}  // namespace quorvel::ui
