/*
 * Asks InUseChecker which processes use a folder, first against hand-filled process tables and
 * then against real processes. The table tests put entries in a FakeProcessReader by pid and pass
 * it as the first argument; calls without a reader look at the running system. The real-process
 * tests start a helper that holds a file below the item, wait for its "ready" line, and then look
 * for its pid. Two tests in between cover the path clean-up and the JSON form of a result.
 */
#include "BrenlixCore/Cleanup/InUseChecker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Monitor/FakeProcessReader.h"
#include "BrenlixCore/Monitor/ProcessReader.h"
#include "Support/ChildProcess.h"

namespace brenlix {
namespace {

using cleanuptest::TempFolder;
using testing::FakeProcessReader;
using Process = FakeProcessReader::Entry;

// googletest builds a new fixture for each test, so every test gets its own tree. The members
// initialise in declaration order: `project` needs `temp`, and `item` needs `project`, so they
// must not be reordered.
class InUseTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::string project = temp / "proj";
    std::string item = project + "/node_modules";
    void SetUp() override {
        cleanuptest::makeFolders(item + "/.bin");
        cleanuptest::makeFolders(item + "/pkg");
        // Shares the item's name as a prefix, so comparing folder paths as plain text would
        // mistake it for the item.
        cleanuptest::makeFolders(project + "/node_modules-old");
        // Lies outside the project, so a path through it does not contain the item's text and
        // matches only once the link is resolved.
        cleanuptest::makeLink(item, temp / "link-to-item");
    }
};

TEST_F(InUseTest, EachWayAProcessCanUseTheItem) {
    struct Case {
        const char* name;
        Process process;
        bool inUse;
    };
    // Arguments are matched more loosely than folders: "ls <item>-old" counts as use, while a
    // working folder of node_modules-old does not. A relative argument counts when it leads to the
    // item from the working folder, as "node_modules" does from the project, but
    // "-node_modules/pkg" from the same place does not. An entry with nothing readable counts as
    // not using the item.
    const std::vector<Case> cases = {
        {"working folder is the item", {.cwd = item}, true},
        {"working folder below the item", {.cwd = item + "/pkg"}, true},
        {"working folder is the parent, arguments elsewhere", {.cwd = project, .arguments = {{"sh"}}}, false},
        {"runs from inside the item", {.path = item + "/.bin/vite"}, true},
        {"relative path argument", {.cwd = project, .arguments = {{"node", "node_modules/.bin/vite"}}}, true},
        {"bare node_modules argument", {.cwd = project, .arguments = {{"du", "node_modules"}}}, true},
        {"plain word is not a path", {.cwd = item + "/..", .arguments = {{"npm", "pkg"}}}, false},
        {"relative option is not a path", {.cwd = project, .arguments = {{"x", "-node_modules/pkg"}}}, false},
        {"option ending in the path", {.arguments = {{"tool", "--dir=" + item}}}, true},
        {"longer sibling that starts with the path's text", {.arguments = {{"ls", item + "-old"}}}, true},
        {"absolute argument with dot-dot", {.arguments = {{"cat", project + "/../proj/node_modules/pkg"}}}, true},
        {"absolute argument through a link", {.arguments = {{"cat", temp / "link-to-item/pkg"}}}, true},
        {"sibling folder only", {.cwd = project + "/node_modules-old", .arguments = {{"sh"}}}, false},
        {"holds a file inside open", {.openFiles = {item + "/pkg/index.js"}}, true},
        {"holds the parent's files open", {.openFiles = {project + "/package.json"}}, false},
        {"nothing readable", {}, false},
    };
    for (const auto& c : cases) {
        FakeProcessReader reader;
        // The reader is new in each round, so the table holds this one process and nothing from an
        // earlier case.
        reader.table[42] = c.process;
        EXPECT_EQ(InUseChecker::uses(reader, 42, item), c.inUse) << c.name;
    }
}

TEST_F(InUseTest, ListsUsersInProcessOrderWithoutItselfAndNamesUnreadableOnesByPid) {
    FakeProcessReader reader;
    reader.table[7] = {.info = FakeProcessReader::named("node"), .cwd = item};
    reader.table[9] = {.info = FakeProcessReader::named("bash"), .cwd = project};
    // Has no `info`, so there is no name to report and the result must fall back to "pid 11".
    reader.table[11] = {.cwd = item + "/pkg"};
    reader.table[12] = {.info = FakeProcessReader::named("self"), .cwd = item};
    // The last argument is the pid to leave out. Pid 12 works inside the item and would otherwise
    // be listed; pid 9 drops out because it is only in the parent folder.
    const auto found = InUseChecker::processesUsing(reader, item, 12);
    EXPECT_EQ(found, (std::vector<ProcessUse>{{7, "node"}, {11, "pid 11"}}));
    EXPECT_TRUE(InUseChecker::processesUsing(FakeProcessReader{}, item, 1).empty());
}

TEST(InUseStandardized, RemovesRedundantParts) {
    // A dot-dot at the root stays at the root, and a relative path comes back unchanged, dot-dot
    // included.
    const std::pair<const char*, const char*> cases[] = {
        {"/a//b/./c/", "/a/b/c"}, {"/a/b/../c", "/a/c"}, {"/..", "/"}, {"/", "/"}, {"rel/../x", "rel/../x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(InUseChecker::standardized(in), out) << in;
}

// Checks both directions, so renaming a key in one of the conversions alone is noticed.
TEST(ProcessUseJson, UsesPidAndName) {
    const nlohmann::json json = ProcessUse{5, "node"};
    EXPECT_EQ(json, nlohmann::json::parse(R"({"pid":5,"name":"node"})"));
    EXPECT_EQ(json.get<ProcessUse>(), (ProcessUse{5, "node"}));
}

// A real child holds a file inside the item open (or only mapped), with its
// working folder and arguments elsewhere: only its open files tie it to it.
TEST_F(InUseTest, ARealProcessHoldingAFileInsideTheItemIsFound) {
    const std::string file = item + "/pkg/data.bin";
    cleanuptest::writeFile(file, "payload");
    for (const char* mode : {"open", "map"}) {
        SCOPED_TRACE(mode);
        quorvel::testing::ChildProcess child(quorvel::testing::helperPath("hold_file_open"), {},
                                             {"HOLD_FILE=" + file, std::string("HOLD_MODE=") + mode});
        // The child prints this once it is set up; asking earlier could race with its opening of
        // the file.
        ASSERT_EQ(child.readLine(), "ready");
        EXPECT_TRUE(InUseChecker::uses(child.pid(), item));
        const auto users = InUseChecker::processesUsing(item);
        bool listed = false;
        // The listing covers the real system, where other processes may come and go, so the test
        // searches for its child instead of comparing the whole list.
        for (const auto& use : users) listed = listed || use.pid == child.pid();
        EXPECT_TRUE(listed);
        EXPECT_FALSE(InUseChecker::uses(child.pid(), project + "/node_modules-old"));
    }
}

// Folder names need not be UTF-8 (here a Latin-1 byte): a process holding a
// file below such a name still uses the item.
TEST_F(InUseTest, AnItemWhosePathIsNotUtf8IsStillFoundInUse) {
    // A hex escape takes in every hex digit that follows it, so the space and the "p" are what end
    // the escapes here. Changing the letters after them can change the bytes.
    const std::string odd = temp / "caf\xE9 \xFF\xFEproj/node_modules";
    const std::string file = odd + "/pkg/data.bin";
    cleanuptest::writeFile(file, "payload");
    cleanuptest::makeFolders(temp / "caf\xE9 \xFF\xFEproj/node_modules-old");
    for (const char* mode : {"open", "map"}) {
        SCOPED_TRACE(mode);
        quorvel::testing::ChildProcess child(quorvel::testing::helperPath("hold_file_open"), {},
                                             {"HOLD_FILE=" + file, std::string("HOLD_MODE=") + mode});
        ASSERT_EQ(child.readLine(), "ready");
        EXPECT_TRUE(InUseChecker::uses(child.pid(), odd));
        EXPECT_FALSE(InUseChecker::uses(child.pid(), temp / "caf\xE9 \xFF\xFEproj/node_modules-old"));
    }
}

TEST_F(InUseTest, TheCheckingProcessIsNeverListedEvenWorkingInsideTheItem) {
    // A child using the item too, so that the listing is not empty.
    const std::string file = item + "/pkg/data.bin";
    cleanuptest::writeFile(file, "payload");
    quorvel::testing::ChildProcess child(quorvel::testing::helperPath("hold_file_open"), {},
                                         {"HOLD_FILE=" + file, "HOLD_MODE=open"});
    ASSERT_EQ(child.readLine(), "ready");
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    // The working folder belongs to the whole test process, so it is switched back right after the
    // listing, before any expectation and before the temporary tree goes away.
    ASSERT_EQ(::chdir(item.c_str()), 0);
    const auto users = InUseChecker::processesUsing(item);
    ASSERT_EQ(::chdir(previous), 0);
    bool childListed = false;
    for (const auto& use : users) {
        EXPECT_NE(use.pid, ::getpid());
        childListed = childListed || use.pid == child.pid();
    }
    EXPECT_TRUE(childListed);
}

}  // namespace
}  // namespace brenlix
