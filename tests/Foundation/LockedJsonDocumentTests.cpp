#include "Foundation/LockedJsonDocument.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/JsonWriter.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using quorvel::JsonDocumentRefused;
using quorvel::LockedJsonDocument;
using quorvel::testing::readFile;
using quorvel::testing::TemporaryFolder;
using quorvel::testing::writeFile;

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Every entry of the folder whose name starts with `prefix`.
std::vector<std::string> entriesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    // A folder is iterated in no fixed order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder. The
// order of the members matters: file reads temp, and document reads file.
class LockedJsonDocumentTest : public ::testing::Test {
protected:
    TemporaryFolder temp{"quorvel-document-test"};
    fs::path file = temp.path() / "doc.json";
    LockedJsonDocument document{file};
};

TEST_F(LockedJsonDocumentTest, WritesAMissingFileWithMode0600AndKeepsOtherWritersKeys) {
    EXPECT_EQ(document.read().status, LockedJsonDocument::Read::Status::missing);
    auto outcome = document.updateKeys({{"a", 1}});
    EXPECT_TRUE(outcome.written);
    EXPECT_FALSE(outcome.setAside);
    EXPECT_EQ(readFile(file), R"({"a":1})");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(fs::is_regular_file(document.lockPath()));
    EXPECT_EQ(document.lockPath(), temp.path() / "doc.json.lock");

    // A second writer changes its own key and removes one of its own.
    writeFile(file, R"({"a":1,"b/c":"x","gone":true})");
    LockedJsonDocument other(file);
    other.updateKeys({{"b/c", "y"}, {"gone", std::nullopt}});
    EXPECT_EQ(readFile(file), R"({"a":1,"b\/c":"y"})");

    // A change that returns nothing leaves the file alone.
    EXPECT_FALSE(document.update([](const nlohmann::json&) { return std::nullopt; }).written);
    EXPECT_EQ(readFile(file), R"({"a":1,"b\/c":"y"})");
    EXPECT_EQ(entriesStartingWith(temp.path(), "."), std::vector<std::string>{});
}

// An unusable file is kept under a dated name with its bytes, and the new
// one is written from nothing; a second one in the same second gets a
// numbered name.
TEST_F(LockedJsonDocumentTest, SetsAnUnusableFileAsideAndWritesANewOne) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"not JSON", R"({"a":1,)"},
        {"not an object", R"([{"a":1}])"},
        {"too deep", R"({"x":)" + nested(257) + "}"},
        {"too long", R"({"pad":")" + std::string(70000, 'p') + R"("})"},
    };
    for (const Case& c : cases) {
        for (const auto& aside : entriesStartingWith(temp.path(), "doc.json.unusable-"))
            fs::remove(temp.path() / aside);
        writeFile(file, c.text);
        const auto read = document.read();
        EXPECT_EQ(read.status, LockedJsonDocument::Read::Status::unusable) << c.name;
        EXPECT_FALSE(read.reason.empty()) << c.name;

        nlohmann::json seen = "unset";
        auto outcome = document.update([&](const nlohmann::json& current) -> std::optional<std::string> {
            seen = current;
            return R"({"b":2})";
        });
        EXPECT_EQ(seen, nlohmann::json::object()) << c.name;
        ASSERT_TRUE(outcome.written) << c.name;
        ASSERT_TRUE(outcome.setAside) << c.name;
        EXPECT_EQ(outcome.setAsideReason, read.reason) << c.name;
        EXPECT_EQ(readFile(file), R"({"b":2})") << c.name;
        EXPECT_TRUE(readFile(*outcome.setAside) == c.text) << c.name;
        const auto asides = entriesStartingWith(temp.path(), "doc.json.unusable-");
        ASSERT_EQ(asides.size(), 1u) << c.name;
        EXPECT_EQ(fs::path(*outcome.setAside).filename(), asides[0]) << c.name;
        // "doc.json.unusable-2026-12-19T07-30-05Z"
        EXPECT_EQ(asides[0].size(), std::string("doc.json.unusable-2026-12-19T07-30-05Z").size()) << asides[0];
    }

    // Two in a row: the second name must not replace the first.
    writeFile(file, "one");
    const auto first = document.updateKeys({{"c", 3}});
    writeFile(file, "two");
    const auto second = document.updateKeys({{"c", 4}});
    ASSERT_TRUE(first.setAside && second.setAside);
    EXPECT_NE(*first.setAside, *second.setAside);
    EXPECT_EQ(readFile(*first.setAside), "one");
    EXPECT_EQ(readFile(*second.setAside), "two");
}

TEST_F(LockedJsonDocumentTest, ValuesNestedUpToTheLimitSurvive) {
    const std::string deep = R"({"x":)" + nested(255) + "}";  // 256 levels with the object
    writeFile(file, deep);
    ASSERT_EQ(document.read().status, LockedJsonDocument::Read::Status::loaded);
    document.updateKeys({{"y", true}});
    // The deepest value that can be read must also be written back whole beside the new key.
    EXPECT_EQ(readFile(file), R"({"x":)" + nested(255) + R"(,"y":true})");
}

// Links, non-regular, unreadable and foreign files are never touched.
TEST_F(LockedJsonDocumentTest, RefusesLinksNonRegularAndForeignFiles) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);
        bool needsRoot;
    };
    const std::vector<Case> cases = {
        {"a link",
         [](const fs::path& f) {
             writeFile(f.parent_path() / "real.json", R"({"a":1})");
             fs::create_symlink(f.parent_path() / "real.json", f);
         },
         false},
        {"a dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "nowhere.json", f); }, false},
        {"a directory", [](const fs::path& f) { fs::create_directory(f); }, false},
        {"a named pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
        {"owned by another user",
         [](const fs::path& f) {
             writeFile(f, R"({"a":1})");
             ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
         },
         true},
        {"unreadable",
         [](const fs::path& f) {
             writeFile(f, R"({"a":1})");
             fs::permissions(f, fs::perms::none);
         },
         false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            quorvel::testing::rowMissingHere(std::string(c.name) + " needs root");
            continue;
        }
        if (std::string(c.name) == "unreadable" && ::geteuid() == 0) continue;  // root reads it anyway
        std::error_code ignored;
        fs::remove_all(file, ignored);
        fs::remove(temp.path() / "real.json", ignored);
        c.make(file);
        struct stat before {};
        ASSERT_EQ(::lstat(file.c_str(), &before), 0) << c.name;

        EXPECT_EQ(document.read().status, LockedJsonDocument::Read::Status::refused) << c.name;
        EXPECT_THROW(document.updateKeys({{"b", 2}}), JsonDocumentRefused) << c.name;

        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        EXPECT_EQ(entriesStartingWith(temp.path(), "doc.json.unusable-"), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(entriesStartingWith(temp.path(), "."), std::vector<std::string>{}) << c.name;
        if (std::string(c.name) == "a link") {
            EXPECT_EQ(readFile(temp.path() / "real.json"), R"({"a":1})");
        }
    }
}

TEST_F(LockedJsonDocumentTest, RefusesNewTextPastTheLimitAndFailsInAMissingFolder) {
    writeFile(file, R"({"a":1})");
    const LockedJsonDocument small(file, {10, 8});
    EXPECT_NO_THROW(small.update([](const nlohmann::json&) { return std::string(10, ' '); }));
    EXPECT_THROW(small.update([](const nlohmann::json&) { return std::string(11, ' '); }), JsonDocumentRefused);
    EXPECT_EQ(readFile(file), std::string(10, ' '));

    const LockedJsonDocument nowhere(temp.path() / "missing" / "doc.json");
    EXPECT_EQ(nowhere.read().status, LockedJsonDocument::Read::Status::missing);
    EXPECT_THROW(nowhere.updateKeys({{"a", 1}}), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(temp.path() / "missing"));
}

// A writer that does not lock replaces the file after this one read it:
// the check before the rename notices, and the update is merged again into
// what that writer left.
TEST_F(LockedJsonDocumentTest, AFileReplacedAfterTheReadIsReadAndMergedAgain) {
    writeFile(file, R"({"a":1})");
    int calls = 0;
    auto outcome = document.update([&](const nlohmann::json& current) -> std::optional<std::string> {
        // Only the first call interferes, so the second attempt meets a file that stays as it was
        // read.
        if (++calls == 1) {
            writeFile(temp.path() / "other", R"({"a":1,"foreign":true})");
            fs::rename(temp.path() / "other", file);
        }
        nlohmann::json next = current;
        // Stores the number of the call, so "mine":2 in the file proves that the text of the
        // second call was written and that of the first dropped.
        next["mine"] = calls;
        return quorvel::writeJson(next);
    });
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(readFile(file), R"({"a":1,"foreign":true,"mine":2})");

    // The same when the file is changed in place (same inode, new size).
    calls = 0;
    document.update([&](const nlohmann::json& current) -> std::optional<std::string> {
        // The text shrinks from 31 to 12 characters while the inode stays, so a check of the inode
        // alone would miss the change.
        if (++calls == 1) writeFile(file, R"({"edited":1})");
        nlohmann::json next = current;
        next["mine"] = calls;
        return quorvel::writeJson(next);
    });
    EXPECT_EQ(calls, 2);
    // The keys a and foreign are gone because the other writer dropped them; merging into the
    // earlier read would have brought them back.
    EXPECT_EQ(readFile(file), R"({"edited":1,"mine":2})");
}

// Writers in one process each take the lock through their own descriptor,
// so threads exclude each other like processes do.
TEST_F(LockedJsonDocumentTest, ConcurrentWritersLoseNoUpdate) {
    constexpr int writers = 6;
    constexpr int rounds = 40;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of a vector sized beforehand, so no lock is needed.
    std::vector<std::string> failures(writers);
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            // Each thread has its own document object, so the exclusion has to come from the lock
            // file and not from a shared object.
            const LockedJsonDocument own(file);
            try {
                for (int r = 1; r <= rounds; ++r) own.updateKeys({{"w" + std::to_string(w), r}});
            } catch (const std::exception& error) {
                failures[w] = error.what();
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int w = 0; w < writers; ++w) EXPECT_EQ(failures[w], "") << w;
    const auto read = document.read();
    ASSERT_EQ(read.status, LockedJsonDocument::Read::Status::loaded);
    // Each writer ends on 40 under its own key. A smaller number means that another writer put
    // back an older copy, and a key that is absent reads as 0.
    for (int w = 0; w < writers; ++w) EXPECT_EQ(read.object.value("w" + std::to_string(w), 0), rounds) << w;
}

// Whether /proc/locks shows someone blocked in flock() on the file `status`
// describes: the moment a writer waits for the lock.
bool someoneWaitsToLock(const struct stat& status) {
    char id[64];
    std::snprintf(id, sizeof id, " %02x:%02x:%lu ", ::major(status.st_dev), ::minor(status.st_dev),
                  static_cast<unsigned long>(status.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(id) != std::string::npos)
            return true;
    }
    return false;
}

// A writer that waited while the lock file was removed and made anew (by a
// writer that cleaned up) holds a lock on a file nobody else locks: it must
// lock the one that is there now before it reads and writes.
TEST_F(LockedJsonDocumentTest, AWriterThatWaitedWhileTheLockFileWasReplacedLocksTheNewOne) {
    const fs::path lock = document.lockPath();
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct stat old {};
    ASSERT_EQ(::fstat(held, &old), 0);

    bool othersLockedOut = false;
    std::string failure;
    std::thread writer([&] {
        try {
            document.update([&](const nlohmann::json& current) -> std::optional<std::string> {
                // Under the writer's lock, the lock file at the path is taken.
                const int probe = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
                othersLockedOut = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                if (probe >= 0) ::close(probe);
                nlohmann::json next = current;
                next["mine"] = 1;
                return quorvel::writeJson(next);
            });
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + quorvel::testing::patience;
    bool waiting = false;
    while (!(waiting = someoneWaitsToLock(old)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(waiting) << "the writer never waited for the lock";
    // Replace the lock file while the writer waits on the old one, then let it go.
    writeFile(temp.path() / "fresh.lock", "");
    fs::rename(temp.path() / "fresh.lock", lock);
    ::close(held);
    writer.join();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(othersLockedOut) << "the writer went on holding only the replaced lock file";
    EXPECT_EQ(readFile(file), R"({"mine":1})");
}

// Sets both the access and the modification time. AT_SYMLINK_NOFOLLOW ages a link itself; without
// it, ageing the link in the next test would age the fresh file it points to, which would then be
// removed.
void makeOld(const fs::path& path, int secondsAgo) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Writers killed mid-write leave temporary files behind: this user's that
// are older than a minute go when the folder is written or prepared.
TEST_F(LockedJsonDocumentTest, RemovesStaleTemporaryFilesOfThisUserOnly) {
    struct Entry {
        const char* name;
        bool directory;
        int age;
        bool stays;
    };
    // A leftover has a leading dot, a name, ".tmp-" and six letters or digits. The .glance.json
    // row shows that leftovers of other documents go too, and the ages 61 and 10 lie on either
    // side of the minute.
    const std::vector<Entry> entries = {
        {".doc.json.tmp-Ab3dE9", false, 120, false},
        {".glance.json.tmp-zzzzzz", false, 61, false},
        {".doc.json.tmp-fresh1", false, 10, true},
        {".doc.json.tmp-Ab3dE", false, 120, true},   // not the temporary shape
        {"doc.json.tmp-Ab3dE9", false, 120, true},   // not hidden
        {".doc.json.tmp-d1r000", true, 120, true},   // a folder
        {".doc.json.tmp-a-b-c-", false, 120, true},  // not letters and digits
    };
    for (const Entry& e : entries) {
        const fs::path path = temp.path() / e.name;
        if (e.directory)
            fs::create_directory(path);
        else
            writeFile(path, "partial");
        makeOld(path, e.age);
    }
    std::optional<fs::path> foreign;
    // Only root can give a file away, so this part is left out for other users. The file has the
    // shape and age of one that is removed, which leaves its owner as the reason to stay.
    if (::geteuid() == 0) {
        foreign = temp.path() / ".doc.json.tmp-f0re1g";
        writeFile(*foreign, "partial");
        ASSERT_EQ(::chown(foreign->c_str(), 65534, 65534), 0);
        makeOld(*foreign, 120);
    }
    // The name and age fit, so the link stays only because it is not a regular file.
    const fs::path link = temp.path() / ".doc.json.tmp-l1nk00";
    fs::create_symlink(temp.path() / ".doc.json.tmp-fresh1", link);
    makeOld(link, 120);

    document.updateKeys({{"a", 1}});
    // symlink_status looks at the entry itself, so the answer does not depend on where a link
    // leads.
    for (const Entry& e : entries) EXPECT_EQ(fs::exists(fs::symlink_status(temp.path() / e.name)), e.stays) << e.name;
    if (foreign) {
        EXPECT_TRUE(fs::exists(*foreign));
    }
    EXPECT_TRUE(fs::is_symlink(link));

    // The same on its own, for folders that are prepared.
    const fs::path another = temp.path() / ".x.tmp-000000";
    writeFile(another, "partial");
    makeOld(another, 120);
    // The count covers only what was removed: the entries that stayed above are still in the
    // folder and add nothing.
    EXPECT_EQ(quorvel::removeStaleTemporaryFiles(temp.path()), 1u);
    EXPECT_FALSE(fs::exists(another));
    // A missing folder counts as nothing to remove, not as an error.
    EXPECT_EQ(quorvel::removeStaleTemporaryFiles(temp.path() / "missing"), 0u);

    // And by the plain atomic write.
    writeFile(another, "partial");
    makeOld(another, 120);
    // The file written is called plain, yet a leftover of another name goes, so cleaning covers
    // the whole folder.
    quorvel::writeFileAtomically(temp.path() / "plain", "text");
    EXPECT_FALSE(fs::exists(another));
    EXPECT_EQ(readFile(temp.path() / "plain"), "text");
}

// Brackets in a string do not count, even after an escaped quote. Closing brackets never take the
// level below zero: in ]]][[ the three closers are ignored and the two openers give 2, though
// nothing closes them.
TEST(JsonNestingDepth, CountsBracketsOutsideStrings) {
    const struct {
        const char* text;
        std::size_t depth;
    } cases[] = {
        {"", 0}, {"1", 0}, {"[]", 1}, {R"({"a":[{}]})", 3}, {R"(["[[[", "\"[["])", 1}, {"]]][[", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvel::jsonNestingDepth(c.text), c.depth) << c.text;
}

}  // namespace
