/*
 * Checks the reading of desktop entry text and of the systemd unit names under which launchers run
 * applications. Three functions are covered on their own: a parser whose result answers string and
 * boolean lookups, a splitter for Exec values, and a function that takes an application id out of
 * a unit name. All work on literal strings and answer input they cannot use with an empty
 * optional.
 */
#include "BrenlixCore/Monitor/DesktopEntry.h"

#include <gtest/gtest.h>

namespace brenlix {
namespace {

TEST(DesktopEntry, ReadsTheMainGroupOnly) {
    const auto entry = DesktopEntry::parse(
        "# a comment\n"
        "\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name = Text Editor \n"
        "Name[de]=Texteditor\n"
        "Comment=Edit\\sfiles\\n\\tand\\\\more\\r\n"
        "NoDisplay=true\n"
        "Terminal=True\n"
        "Name=Second Name\n"
        "not a key line\n"
        "[Desktop Action new-window]\n"
        "Exec=editor --new-window\n"
        "[Desktop Entry]\n"
        "Exec=late\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string("Type"), "Application");
    EXPECT_EQ(entry->string("Name"), "Text Editor") << "blanks around = and at the end go; the first key holds";
    // The escapes for blank, newline, tab and backslash are undone. The carriage return does not
    // count as a trailing blank, so it stays in the value.
    EXPECT_EQ(entry->string("Comment"), "Edit files\n\tand\\more\r");
    EXPECT_TRUE(entry->boolean("NoDisplay"));
    EXPECT_FALSE(entry->boolean("Terminal")) << "only the exact word true";
    EXPECT_FALSE(entry->boolean("Hidden"));
    EXPECT_EQ(entry->string("Exec"), std::nullopt) << "keys of other groups, and of a repeated group, do not count";
    // A localized key cannot be looked up by its bracketed name, nor does it displace the plain
    // Name.
    EXPECT_EQ(entry->string("Name[de]"), std::nullopt);

    // Without a [Desktop Entry] group there is no entry at all, even when the text holds
    // well-formed keys.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Action x]\nName=A\n"));
    EXPECT_FALSE(DesktopEntry::parse("Name=Outside any group\n"));
    EXPECT_FALSE(DesktopEntry::parse(""));
}

TEST(DesktopEntry, SplitsExecArguments) {
    struct Case {
        std::string exec;
        std::optional<std::vector<std::string>> arguments;
    };
    const Case cases[] = {
        {"editor %U", std::vector<std::string>{"editor", "%U"}},
        {"  /opt/My\\ App/bin/app  --flag ", std::vector<std::string>{"/opt/My\\", "App/bin/app", "--flag"}},
        {"\"/opt/My App/bin/app\" %f", std::vector<std::string>{"/opt/My App/bin/app", "%f"}},
        {"\"a \\\"quoted\\\" \\$HOME \\`x\\` \\\\ b\"", std::vector<std::string>{"a \"quoted\" $HOME `x` \\ b"}},
        {"tool --rate=100%%", std::vector<std::string>{"tool", "--rate=100%"}},
        {"pre\"fix mid\"post", std::vector<std::string>{"prefix midpost"}},
        {"\"open", std::nullopt},
        {"", std::vector<std::string>{}},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopEntry::execArguments(c.exec), c.arguments) << c.exec;
}

// Both the launcher and the random part may be missing from a unit name. In
// app-gnome-a-b-c-1.scope, gnome comes off the front and 1 off the end, which leaves a-b-c.
// Escapes in the id are undone, so firefox\x2desr becomes firefox-esr. Slices give nothing, even
// with an id in their name.
TEST(DesktopEntry, ApplicationIdsOfUnits) {
    struct Case {
        std::string unit;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"app-gnome-org.gnome.Terminal-4521.scope", "org.gnome.Terminal"},
        {"app-flatpak-org.gnome.Maps-3171.scope", "org.gnome.Maps"},
        {"app-kde-org.kde.konsole@4f1b2c.service", "org.kde.konsole"},
        {"app-gnome-firefox\\x2desr-8812.scope", "firefox-esr"},
        {"app-org.example.Tool-77.scope", "org.example.Tool"},       // no launcher
        {"app-org.example.Tool.service", "org.example.Tool"},        // no launcher, no random part
        {"app-gnome-org.example.Tool.service", "org.example.Tool"},  // no random part
        {"app-gnome-a-b-c-1.scope", "a-b-c"},                        // dashes left unescaped
        {"app-4521.scope", std::nullopt},                            // no id
        {"app-gnome-bad\\x2-1.scope", std::nullopt},                 // a broken escape
        {"app.slice", std::nullopt},
        {"app-org.gnome.Terminal.slice", std::nullopt},
        {"session-2.scope", std::nullopt},
        {"user@1000.service", std::nullopt},
        {"vte-spawn-0a1b.scope", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(applicationIdOfUnit(c.unit), c.id) << c.unit;
}

}  // namespace
}  // namespace brenlix
