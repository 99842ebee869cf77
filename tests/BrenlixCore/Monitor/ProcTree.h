/*
 * Lets tests run the Linux process reader against made-up processes instead of the machine's own.
 * A test fills in a plain record and hands it to the tree, which renders it as the stat, status,
 * io and cmdline files and the exe and cwd links that the kernel would show. Adding a record with
 * the same pid again moves that process on between two passes. The tree object must outlive every
 * reader given its root.
 */
#pragma once

// A fixture /proc tree in a temporary folder, written file by file.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::testing {

// An unset optional leaves out the matching file, link or line, which differs from a value of 0.
// The defaults describe a sleeping process that can be read and has used nothing.
struct FixtureProcess {
    std::int32_t pid = 0;
    std::string comm = "proc";
    // Reaches only the stat line; the status file says sleeping whatever is set here.
    char state = 'S';
    std::int32_t ppid = 1;
    std::uint64_t flags = 0x00400100;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    // In clock ticks since boot, as utime and stime are in clock ticks too.
    std::uint64_t startTicks = 0;
    // Where the program's text is mapped; the kernel shows 1 and 1 to a
    // reader without access and 0 and 0 for a process without memory.
    std::uint64_t startCode = 1;
    std::uint64_t endCode = 1;
    std::uint32_t realUid = 1000;
    std::uint32_t effectiveUid = 1000;
    // When absent, the VmRSS and RssFile lines go as well, as for a process that has no memory of
    // its own.
    std::optional<std::uint64_t> rssAnonKiB = 0;
    std::optional<std::uint64_t> swapKiB = 0;
    std::optional<std::uint64_t> readBytes = 0;  // absent: no io file
    std::uint64_t writeBytes = 0;
    std::optional<std::string> exe;  // link target
    std::optional<std::string> cwd;
    std::optional<std::string> cmdline;  // raw bytes
};

class ProcTree {
public:
    explicit ProcTree(std::uint64_t bootTime = 1700000000) : folder_("brenlix-proc"), root_(folder_.path().string()) {
        write("stat",
              "cpu  1 2 3 4 5 6 7 0 0 0\nintr 1\nctxt 2\nbtime " + std::to_string(bootTime) + "\nprocesses 3\n");
    }
    ProcTree(const ProcTree&) = delete;
    ProcTree& operator=(const ProcTree&) = delete;

    const std::string& root() const { return root_; }

    void write(const std::string& relative, const std::string& content) const {
        quorvel::testing::writeFile(std::filesystem::path(root_) / relative, content);
    }

    // The target need not exist, so a process can claim any program path. Creating a link fails
    // where one already stands, hence the removal first, which takes away the link and not its
    // target.
    void link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::remove(path);
        std::filesystem::create_symlink(target, path);
    }

    // Takes a single file or a whole process folder. A path that does not exist is no error, which
    // add relies on for a process that never had an io file.
    void remove(const std::string& relative) const {
        std::filesystem::remove_all(std::filesystem::path(root_) / relative);
    }

    // Readers find the values by position, so inserting or dropping one number shifts all that
    // follow. The name goes in unescaped, as the kernel does it: "odd) name" gives "321 (odd)
    // name) S 1 ...", which parses only if the last closing parenthesis ends the name.
    static std::string statLine(const FixtureProcess& p) {
        // Fields 3 to 52 of proc(5), with the ones the reader uses filled in.
        std::string line = std::to_string(p.pid) + " (" + p.comm + ") " + p.state + " " + std::to_string(p.ppid) +
                           " 100 100 0 -1 " + std::to_string(p.flags) + " 10 0 0 0 " + std::to_string(p.utime) + " " +
                           std::to_string(p.stime) + " 0 0 20 0 1 0 " + std::to_string(p.startTicks) +
                           " 1000000 200 18446744073709551615 " + std::to_string(p.startCode) + " " +
                           std::to_string(p.endCode) + " 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
        return line;
    }

    void add(const FixtureProcess& p) const {
        const std::string dir = std::to_string(p.pid) + "/";
        write(dir + "stat", statLine(p));
        std::string status = "Name:\t" + p.comm + "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" +
                             std::to_string(p.pid) + "\nPid:\t" + std::to_string(p.pid) + "\nPPid:\t" +
                             std::to_string(p.ppid) + "\nUid:\t" + std::to_string(p.realUid) + "\t" +
                             std::to_string(p.effectiveUid) + "\t" + std::to_string(p.realUid) + "\t" +
                             std::to_string(p.realUid) + "\nGid:\t100\t100\t100\t100\n";
        // The neighbouring lines carry fixed figures, so a reader that took the wrong one would
        // report 9999 or 7777.
        if (p.rssAnonKiB)
            status +=
                "VmRSS:\t    9999 kB\nRssAnon:\t    " + std::to_string(*p.rssAnonKiB) + " kB\nRssFile:\t    7777 kB\n";
        if (p.swapKiB) status += "VmSwap:\t    " + std::to_string(*p.swapKiB) + " kB\n";
        status += "Threads:\t1\n";
        write(dir + "status", status);
        if (p.readBytes) {
            write(dir + "io",
                  "rchar: 555\nwchar: 666\nsyscr: 1\nsyscw: 2\nread_bytes: " + std::to_string(*p.readBytes) +
                      "\nwrite_bytes: " + std::to_string(p.writeBytes) + "\ncancelled_write_bytes: 0\n");
        } else {
            // Clears the file of an earlier add, so a process can become unreadable between
            // passes. The links and cmdline are only ever written here: leaving them unset in a
            // later add keeps the earlier ones.
            remove(dir + "io");
        }
        if (p.exe) link(dir + "exe", *p.exe);
        if (p.cwd) link(dir + "cwd", *p.cwd);
        if (p.cmdline) write(dir + "cmdline", *p.cmdline);
    }

private:
    // Must stay declared before the root, which is initialised from its path.
    quorvel::testing::TemporaryFolder folder_;
    std::string root_;
};

}  // namespace brenlix::testing
