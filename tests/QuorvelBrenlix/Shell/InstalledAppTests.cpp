// The installed tree as a desktop sees it: `cmake --install` into a fresh
// prefix (with a space in its path, which the Exec lines must quote), then
// the desktop entry, the icon theme and the suite's list of installed apps
// read from there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSvgRenderer>
#include <filesystem>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Shell/QtTestApplication.h"
#include "QuorvelUI/DesktopEntries.h"
#include "QuorvelUI/KitFakes.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Widgets/SuitePopover.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/Requirement.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::ChildProcess;
using quorvel::testing::ScopedEnvironment;
using quorvel::ui::DesktopEntries::execArguments;
using quorvel::ui::DesktopEntries::value;

constexpr const char* appId = "com.quorvel.brenlix";

// What a program printed, up to its end, and how it ended.
struct Finished {
    int status = -1;
    std::string output;
};

Finished run(const std::string& program, std::vector<std::string> args, const fs::path& output) {
    ChildProcess::Options options;
    options.outputFile = output.string();
    options.errorFile = output.string() + ".err";
    ChildProcess child(
        "/usr/bin/env",
        [&] {
            args.insert(args.begin(), program);
            return args;
        }(),
        options);
    child.closeInput();
    Finished result;
    result.status = child.wait();
    result.output = quorvel::testing::readFile(output) + quorvel::testing::readFile(output.string() + ".err");
    return result;
}

TEST(InstalledApp, IsADesktopAppWithItsIconThatTheSuiteLists) {
    quorvel::testing::TemporaryFolder root("quorvel-installed");
    const fs::path prefix = root.path() / "prefix with space";
    const Finished install =
        run("cmake", {"--install", QUORVEL_BINARY_DIR, "--prefix", prefix.string()}, root.path() / "install.log");
    ASSERT_EQ(install.status, 0) << install.output;

    // The desktop entry names the installed launcher and the themed icon.
    const fs::path entryPath = prefix / "share/applications" / (std::string(appId) + ".desktop");
    ASSERT_TRUE(fs::is_regular_file(entryPath)) << install.output;
    const std::string entry = quorvel::testing::readFile(entryPath);
    EXPECT_EQ(value(entry, "Type"), "Application");
    EXPECT_EQ(value(entry, "Name"), "Quorvel Brenlix");
    EXPECT_EQ(value(entry, "Icon"), appId);
    EXPECT_EQ(value(entry, "Categories"), "System;Monitor;");
    EXPECT_EQ(value(entry, "Terminal"), "false");
    EXPECT_EQ(value(entry, "DBusActivatable"), std::nullopt) << "the program serves no org.freedesktop.Application";
    const auto exec = value(entry, "Exec");
    ASSERT_TRUE(exec);
    const auto args = execArguments(*exec);
    ASSERT_TRUE(args) << *exec;
    EXPECT_EQ(*args, std::vector<std::string>{(prefix / "bin/quorvel-brenlix").string()}) << *exec;
    EXPECT_EQ(::access(args->front().c_str(), X_OK), 0) << args->front();

    // The session bus splits its Exec line as a shell would: the path is quoted.
    EXPECT_EQ(
        quorvel::testing::readFile(prefix / "share/dbus-1/services" / (std::string(appId) + ".service")),
        "[D-BUS Service]\nName=com.quorvel.brenlix\nExec=\"" + (prefix / "bin/quorvel-brenlix").string() + "\"\n");

    if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
        const Finished check = run("desktop-file-validate", {entryPath.string()}, root.path() / "validate.log");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output, "") << "no warnings or hints either";
    } else {
        quorvel::testing::rowMissingHere("desktop-file-validate (desktop-file-utils)");
    }

    // The mark in the hicolor theme: the SVG, and a bitmap at each size
    // panels ask for, drawn (opaque in the middle) and transparent at the
    // rounded corner.
    const fs::path hicolor = prefix / "share/icons/hicolor";
    QSvgRenderer svg(QString::fromStdString((hicolor / "scalable/apps" / (std::string(appId) + ".svg")).string()));
    EXPECT_TRUE(svg.isValid());
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const QImage png(QString::fromStdString((hicolor / dir / "apps" / (std::string(appId) + ".png")).string()));
        ASSERT_FALSE(png.isNull()) << dir;
        EXPECT_EQ(png.size(), QSize(size, size)) << dir;
        EXPECT_TRUE(png.hasAlphaChannel()) << dir;
        EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << dir;
        EXPECT_EQ(qAlpha(png.pixel(size / 2, size / 2)), 255) << dir;
    }

    // A desktop looking in the prefix's data folder: the icon theme finds
    // the mark by its name, and the suite's popover lists the app under
    // "Quorvel apps" with the installed entry.
    testing::qtTestApplication();
    const quorvel::testing::TemporaryFolder dataHome("quorvel-installed-home");
    const ScopedEnvironment dataDirs("XDG_DATA_DIRS", (prefix / "share").c_str());
    const ScopedEnvironment home("XDG_DATA_HOME", dataHome.path().c_str());
    const QStringList themePaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString((prefix / "share/icons").string()), "/usr/share/icons"});
    QIcon::setThemeName("hicolor");
    const QIcon icon = QIcon::fromTheme(appId);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(22).size(), QSize(22, 22));
    QIcon::setThemeSearchPaths(themePaths);
    QIcon::setThemeName(themeName);

    quorvel::ui::DesktopEntryDirectory apps;
    const auto installed = apps.installed();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].app, quorvel::suite::SuiteApp::brenlix);
    EXPECT_EQ(installed[0].location, entryPath.string());

    quorvel::ui::testing::Rig rig;
    auto desktop = rig.desktop();
    desktop.apps = &apps;
    quorvel::ui::SuiteParticipant participant(quorvel::suite::SuiteApp::brenlix, rig.folders, desktop, {});
    quorvel::ui::SuitePopover popover(participant);
    popover.show();
    std::vector<std::string> links;  // the link-style buttons of "Quorvel apps"
    for (QPushButton* button : popover.findChildren<QPushButton*>())
        if (button->isFlat() && button->accessibleName().startsWith("Open Quorvel"))
            links.push_back(button->text().toStdString());
    EXPECT_EQ(links, std::vector<std::string>{"Quorvel Brenlix"});
    EXPECT_EQ(popover.installed().size(), 1u);
}

}  // namespace
}  // namespace brenlix::app
