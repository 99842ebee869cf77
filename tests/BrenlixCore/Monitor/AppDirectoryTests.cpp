/*
 * Checks how running processes are tied to installed desktop applications, first through the app
 * directory alone and then through sampling and grouping. Each lookup test writes control groups,
 * desktop entries and programs under a temporary folder, so the applications of the machine play
 * no part. Lookups go by the process's control group unit or by its executable, and the tests keep
 * these two routes apart through their choice of pids and paths. In the direct tests the files are
 * written first, then refresh() is called, then appOf(). The last test adds a made-up process tree
 * and follows the result into the app groups.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BrenlixCore/Monitor/Linux/LinuxAppDirectory.h"
#include "BrenlixCore/Monitor/Linux/LinuxProcessReader.h"
#include "BrenlixCore/Monitor/ProcTree.h"
#include "BrenlixCore/Monitor/ProcessSampler.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

namespace brenlix {
namespace {

namespace fs = std::filesystem;
using testing::FixtureProcess;
using testing::ProcTree;

// A session's control groups, two data folders with their applications and
// a folder of programs, all under one temporary folder.
class AppFixture {
public:
    // The path is made canonical because the tests compare whole path strings, and a temporary
    // folder reached through a symbolic link could otherwise be spelled in two ways.
    AppFixture() : folder_("brenlix-apps"), root_(fs::canonical(folder_.path())) {}

    fs::path root() const { return root_; }
    std::string cgroup() const { return (root_ / "cgroup").string(); }

    // The unified hierarchy, with `pids` in `unit` of uid 1000's manager.
    void unit(const std::string& unit, const std::string& pids) const {
        // A cgroup.controllers file at the root is what marks a version 2 (unified) hierarchy on
        // Linux. Writing it with each unit means no test has to set it up separately.
        write("cgroup/cgroup.controllers", "cpu memory pids\n");
        write("cgroup/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + "/cgroup.procs", pids);
    }
    // `relative` may hold a subfolder, as in "vendor/suite.desktop"; the subfolder then becomes
    // part of the entry's id.
    void entry(const std::string& dataFolder, const std::string& relative, const std::string& text) const {
        write(dataFolder + "/applications/" + relative, text);
    }
    // An executable file under bin/; answers its path.
    std::string program(const std::string& name) const {
        const fs::path path = root_ / "bin" / name;
        write("bin/" + name, "#!/bin/sh\n");
        // A newly written file normally has no execute bit, and a program must have one to be
        // found as a command.
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    LinuxAppDirectoryOptions options() const {
        // Order matters: "home" comes before "share", so an entry there hides one with the same id
        // in "share". With bin/ as the whole search path, a bare name such as "tool" can only
        // resolve to a program made by this fixture.
        return {cgroup(), {(root_ / "home").string(), (root_ / "share").string()}, {(root_ / "bin").string()}};
    }
    void write(const std::string& relative, const std::string& text) const {
        quorvel::testing::writeFile(root_ / relative, text);
    }

private:
    // Must stay declared before root_: members are initialized in declaration order, and root_ is
    // computed from this folder's path.
    quorvel::testing::TemporaryFolder folder_;
    fs::path root_;
};

// `extra` is added after the Exec line and must consist of whole lines with their newlines, so
// that its keys still belong to the [Desktop Entry] group.
std::string application(const std::string& name, const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

TEST(LinuxAppDirectory, UnitsAndEntriesDecideTheApp) {
    AppFixture apps;
    // A scoped app with an escaped id, and a Flatpak app.
    apps.unit("app-gnome-org.example.My\\x2dEditor-4521.scope", "101\n103\n");
    apps.unit("app-flatpak-org.example.Maps-3171.scope", "102\n");
    apps.entry("home", "org.example.My-Editor.desktop",
               application("My Editor", "myeditor %F", "Icon=accessories-text-editor\n"));
    // Same id as the entry in "home", so this name must never show up in a result.
    apps.entry("share", "org.example.My-Editor.desktop", application("Shadowed", "myeditor"));
    // Flatpak exports its apps' entries as links into the app's own files.
    apps.write("flatpak/app/org.example.Maps/export/org.example.Maps.desktop",
               application("Maps", "flatpak run org.example.Maps", "Icon=/opt/maps.svg\n"));
    // The link needs its parent folder; this call does no harm if an earlier entry has already
    // created it.
    fs::create_directories(apps.root() / "share/applications");
    fs::create_symlink(apps.root() / "flatpak/app/org.example.Maps/export/org.example.Maps.desktop",
                       apps.root() / "share/applications/org.example.Maps.desktop");
    // systemd writes a dash inside an id as \x2d because plain dashes separate the parts of the
    // unit name. Taking off "app-gnome-" and "-9.scope" leaves vendor\x2dsuite, which decodes to
    // vendor-suite.
    apps.unit("app-gnome-vendor\\x2dsuite-9.scope", "104\n");
    apps.entry("share", "vendor/suite.desktop", application("Vendor Suite", "suite"));
    // Entries found by their program.
    const std::string viewer = apps.program("viewer");
    const std::string tool = apps.program("tool");
    const std::string hidden = apps.program("hiddenprog");
    const std::string console = apps.program("console");
    apps.entry("share", "viewer.desktop", application("Viewer", "\"" + viewer + "\" %U"));
    // The first word of Exec is the launcher env, so the program has to be learned from TryExec.
    apps.entry("share", "tool.desktop", application("Tool", "env LANG=C tool", "TryExec=tool\n"));
    apps.entry("share", "hidden.desktop", application("Hidden Thing", "hiddenprog", "NoDisplay=true\n"));
    apps.entry("share", "console.desktop", application("Console", "console", "Terminal=true\n"));
    // Hidden=true means the entry counts as deleted. It names the same program as viewer.desktop
    // and lies in the folder that takes precedence, so the "Viewer" checks below would fail if it
    // were still used.
    apps.entry("home", "removed.desktop",
               "[Desktop Entry]\nType=Application\nName=Removed\nExec=viewer\nHidden=true\n");
    apps.entry("share", "link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");

    const auto directory = makeLinuxAppDirectory(apps.options());
    directory->refresh();
    // No entry's program resolves to this path, so the answer has to come from the unit that holds
    // pid 101.
    const auto editor = directory->appOf(101, "/usr/bin/myeditor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(*editor, (InstalledApp{"org.example.My-Editor",
                                     (apps.root() / "home/applications/org.example.My-Editor.desktop").string(),
                                     "My Editor", "accessories-text-editor"}));
    EXPECT_EQ(directory->appOf(103, std::nullopt), editor) << "every process of the unit";
    const auto maps = directory->appOf(102, "/app/bin/maps");
    ASSERT_TRUE(maps);
    EXPECT_EQ(maps->id, "org.example.Maps");
    EXPECT_EQ(maps->name, "Maps");
    EXPECT_EQ(maps->icon, "/opt/maps.svg");
    // value_or turns a missing app into one with empty fields, so a failed lookup shows up as a
    // failed comparison instead of reading an empty optional.
    EXPECT_EQ(directory->appOf(104, std::nullopt).value_or(InstalledApp{}).id, "vendor-suite")
        << "an entry in a subfolder has a dashed id";
    // Pids from 200 on are in no unit, which leaves the executable path as the only clue.
    EXPECT_EQ(directory->appOf(200, viewer).value_or(InstalledApp{}).name, "Viewer");
    // Linux adds " (deleted)" to the target of /proc/<pid>/exe once the file is unlinked, for
    // example when an update replaces a running program. The app must still be recognized.
    EXPECT_EQ(directory->appOf(200, viewer + " (deleted)").value_or(InstalledApp{}).name, "Viewer");
    EXPECT_EQ(directory->appOf(201, tool).value_or(InstalledApp{}).name, "Tool") << "found by its TryExec";
    EXPECT_FALSE(directory->appOf(202, hidden)) << "NoDisplay entries do not count";
    EXPECT_FALSE(directory->appOf(203, console)) << "Terminal entries do not count";
    EXPECT_FALSE(directory->appOf(204, "/usr/bin/env")) << "a launcher in Exec does not make env that app";
    EXPECT_FALSE(directory->appOf(205, "/usr/bin/bash"));
    EXPECT_FALSE(directory->appOf(206, std::nullopt));
}

TEST(LinuxAppDirectory, SeesNewUnitsAndEntriesOnRefresh) {
    AppFixture apps;
    // The unit exists but has no processes, and its entry is not there yet.
    apps.unit("app-gnome-org.example.Late-1.scope", "");
    const auto directory = makeLinuxAppDirectory(apps.options());
    directory->refresh();
    EXPECT_FALSE(directory->appOf(300, std::nullopt));

    // The pid and the entry both appear after the first refresh, so the second has to pick up both
    // before 300 can have an app.
    apps.unit("app-gnome-org.example.Late-1.scope", "300\n");
    apps.entry("share", "org.example.Late.desktop", application("Late", "late"));
    directory->refresh();
    EXPECT_EQ(directory->appOf(300, std::nullopt).value_or(InstalledApp{}).name, "Late");
}

TEST(LinuxAppDirectory, OptionsComeFromTheEnvironment) {
    quorvel::testing::ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home");
    // The relative folder must be dropped, while the trailing slash of "/two/" is kept as written.
    // The data home goes in front of these folders.
    quorvel::testing::ScopedEnvironment dataDirs("XDG_DATA_DIRS", "/one:relative:/two/");
    quorvel::testing::ScopedEnvironment path("PATH", "/bin:/usr/bin");
    const LinuxAppDirectoryOptions options = appDirectoryOptionsFromEnvironment();
    EXPECT_EQ(options.dataFolders, (std::vector<std::string>{"/data/home", "/one", "/two/"}));
    EXPECT_EQ(options.searchPath, (std::vector<std::string>{"/bin", "/usr/bin"}));

    // With the XDG variables absent, the folders come from HOME and the standard defaults. These
    // objects override variables already overridden above; being destroyed in reverse order, the
    // inner overrides end before the outer ones.
    quorvel::testing::ScopedEnvironment noHome("XDG_DATA_HOME", nullptr);
    quorvel::testing::ScopedEnvironment home("HOME", "/home/someone");
    quorvel::testing::ScopedEnvironment noDirs("XDG_DATA_DIRS", nullptr);
    EXPECT_EQ(appDirectoryOptionsFromEnvironment().dataFolders,
              (std::vector<std::string>{"/home/someone/.local/share", "/usr/local/share", "/usr/share"}));
}

TEST(ProcessSampler, GroupsProcessesByTheirInstalledApp) {
    AppFixture apps;
    apps.unit("app-gnome-org.example.Editor-4521.scope", "101\n102\n");
    apps.unit("app-flatpak-org.example.Maps-3171.scope", "103\n");
    apps.entry("share", "org.example.Editor.desktop", application("Editor", "editor", "Icon=editor\n"));
    apps.entry("share", "org.example.Maps.desktop", application("Maps", "flatpak run org.example.Maps"));
    const std::string viewer = apps.program("viewer");
    const std::string quiet = apps.program("quiet");
    apps.entry("share", "viewer.desktop", application("Picture Viewer", viewer + " %U"));
    apps.entry("share", "quiet.desktop", application("Quiet", quiet, "NoDisplay=true\n"));

    ProcTree tree;
    auto add = [&](std::int32_t pid, const std::string& comm, const std::string& exe, const std::string& argv0) {
        FixtureProcess p;
        p.pid = pid;
        p.comm = comm;
        p.exe = exe;
        // Arguments in /proc/<pid>/cmdline each end with a NUL byte. It is built by count because
        // appending the literal "\0" would add nothing.
        p.cmdline = argv0 + std::string(1, '\0');
        // Using the pid gives each process a different, nonzero memory figure.
        p.rssAnonKiB = static_cast<std::uint64_t>(pid);
        tree.add(p);
    };
    add(101, "editor", "/usr/bin/editor", "editor");
    // Neither the name nor the path of this helper occurs in an entry; only sharing a unit with
    // 101 puts it in the Editor group.
    add(102, "editor-helper", "/usr/libexec/editor-helper", "editor-helper");
    add(103, "maps", "/app/bin/maps", "maps");
    add(104, "viewer", viewer, viewer);
    add(105, "quiet", quiet, quiet);
    add(106, "bash", "/usr/bin/bash", "-bash");

    ProcessSampler sampler(
        MachClock(1000000000, 100), makeLinuxProcessReader(tree.root()), [] { return 1; },
        makeLinuxAppDirectory(apps.options()));
    const ProcessSampler::Pass pass = sampler.sample();
    const std::vector<AppGroup> groups = AppGrouper::group(pass.processes);
    // The pointer refers into `groups` and is null when no group has the id, so each group is
    // asserted to exist before it is used.
    auto group = [&](const std::string& id) -> const AppGroup* {
        for (const AppGroup& g : groups) {
            if (g.id == id) return &g;
        }
        return nullptr;
    };
    // The trailing slash lets a file name be appended directly. An installed app's group has the
    // full path of its desktop entry as its id.
    const std::string share = (apps.root() / "share/applications/").string();
    const AppGroup* editor = group(share + "org.example.Editor.desktop");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, "Editor");
    EXPECT_EQ(editor->bundlePath, share + "org.example.Editor.desktop");
    EXPECT_EQ(editor->icon, "editor");
    EXPECT_EQ(editor->pids, (std::vector<std::int32_t>{101, 102}));
    EXPECT_TRUE(editor->isGUIApp());
    ASSERT_TRUE(group(share + "org.example.Maps.desktop"));
    EXPECT_EQ(group(share + "org.example.Maps.desktop")->name, "Maps");
    ASSERT_TRUE(group(share + "viewer.desktop"));
    EXPECT_EQ(group(share + "viewer.desktop")->name, "Picture Viewer");
    // This entry has no Icon line, and the group must leave the icon empty rather than make one
    // up.
    EXPECT_FALSE(group(share + "viewer.desktop")->icon);
    ASSERT_TRUE(group("cmd:quiet")) << "a NoDisplay entry leaves its program a command";
    EXPECT_FALSE(group("cmd:quiet")->bundlePath);
    ASSERT_TRUE(group("cmd:bash"));
    // Six processes give five groups: Editor with two of them, then Maps, Picture Viewer, quiet
    // and bash with one each.
    EXPECT_EQ(groups.size(), 5u);
    for (const ProcessSample& s : pass.processes) {
        if (s.key.pid == 101) {
            EXPECT_EQ(s.name, "editor") << "the process keeps its own name";
            // The fixture does give this process a command line, so an empty argv0 shows that it
            // was left unread, not that there was none.
            EXPECT_FALSE(s.argv0) << "an installed app needs no arguments read";
        }
    }
}

}  // namespace
}  // namespace brenlix
