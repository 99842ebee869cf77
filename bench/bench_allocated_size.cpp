// allocatedSize of a generated tree against `du -s` and `gdu -nps` of the
// same tree, all warm, in the same run: wall time and CPU (user + system) of
// each. Usage: bench_allocated_size [entries] [rounds]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BrenlixCore/Cleanup/SizeMeasurer.h"
#include "BrenlixCore/Cleanup/ToolRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

// Folders of 100 entries, three levels deep, with a few hard and symbolic
// links, like a package cache. Returns the number of entries below root.
std::size_t generate(const std::string& root, std::size_t wanted) {
    std::size_t entries = 0;
    char name[64];
    // Entries are counted per attempt, whether or not the call succeeded, so the loops end even on
    // a full disk. A complete pkg folder adds 1 + 20 * (1 + 99) = 2001 entries. With the default
    // of 200000, pkg0 to pkg98 are complete (198099) and pkg99 stops after v18, which supplies the
    // last 1901.
    for (int a = 0; entries < wanted; ++a) {
        const std::string top = root + "/pkg" + std::to_string(a);
        ::mkdir(top.c_str(), 0755);
        ++entries;
        for (int b = 0; b < 20 && entries < wanted; ++b) {
            const std::string mid = top + "/v" + std::to_string(b);
            ::mkdir(mid.c_str(), 0755);
            ++entries;
            for (int f = 0; f < 99 && entries < wanted; ++f) {
                std::snprintf(name, sizeof name, "/file%02d.js", f);
                const std::string file = mid + name;
                // The hard link needs file00.js to exist already, which the ascending f ensures.
                // It adds a name but no new inode, so a measurer that counts per name would report
                // its blocks twice. The symbolic link's target is relative and resolves inside the
                // same folder.
                if (f == 97) {
                    (void)!::link((mid + "/file00.js").c_str(), file.c_str());
                } else if (f == 98) {
                    (void)!::symlink("file01.js", file.c_str());
                } else {
                    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                    if (fd >= 0) {
                        // Of the 97 regular files, the 33 with f divisible by 3 get 21 bytes and
                        // the other 64 stay empty, so the tree mixes files with and without data.
                        if (f % 3 == 0) (void)!::write(fd, "module.exports = {};\n", 21);
                        ::close(fd);
                    }
                }
                ++entries;
            }
        }
    }
    return entries;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// RUSAGE_CHILDREN covers only children that have been waited for, so a tool's CPU shows up here
// once its process has been reaped.
double cpuSeconds(int who) {
    struct rusage usage {};
    ::getrusage(who, &usage);
    // Whole seconds and microseconds are summed separately, and the microseconds may pass one
    // million: 1.7 s user and 0.6 s system give 1 + 1300000 / 1e6 = 2.3.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Both vectors grow together, so the same index in each belongs to the same kept round.
struct Timing {
    std::vector<double> wall;
    std::vector<double> cpu;
};

// Wall and CPU of one call; `who` is RUSAGE_SELF for our own walk (its
// helper threads included) and RUSAGE_CHILDREN for a tool.
template <typename Call>
void timed(Timing& timing, bool keep, int who, Call&& call) {
    // The CPU readings enclose the clock readings, which keeps the cost of getrusage out of the
    // wall time.
    const double cpu0 = cpuSeconds(who);
    const auto a = Clock::now();
    call();
    const auto b = Clock::now();
    const double cpu1 = cpuSeconds(who);
    // A round that is not kept still runs in full, since its purpose is to warm the cache; just
    // its figures are dropped.
    if (!keep) return;
    timing.wall.push_back(seconds(b - a));
    timing.cpu.push_back(cpu1 - cpu0);
}

// Takes its own copy, so sorting leaves the caller's round order alone. It needs at least one
// value, and for an even count it gives the upper middle one: index 3 of 7 values, index 2 of 4.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

    char pattern[] = "/tmp/brenlix-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and root may
    // be built from it only after this call.
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    const std::string tree = root + "/tree";
    ::mkdir(tree.c_str(), 0755);
    const auto made = Clock::now();
    const std::size_t entries = generate(tree, wanted);
    std::printf("tree: %zu entries under %s (generated in %.2f s)\n", entries, tree.c_str(),
                seconds(Clock::now() - made));

    const std::string du = std::filesystem::exists("/usr/bin/du") ? "/usr/bin/du" : "/bin/du";
    const std::string gdu = "/usr/bin/gdu";
    const bool haveGdu = std::filesystem::exists(gdu);
    // The size and du's text are overwritten in each round, so the totals printed at the end come
    // from the last one.
    Timing ours, duTiming, gduTiming;
    brenlix::MeasuredSize size;
    std::string duText;
    // One warm-up round each, then alternate so all see the same cache.
    for (int round = -1; round < rounds; ++round) {
        const bool keep = round >= 0;
        timed(ours, keep, RUSAGE_SELF, [&] { size = brenlix::SizeMeasurer::allocatedSize(tree); });
        // -B1 makes du print allocated bytes instead of its default larger units, so its total can
        // be set beside size.bytes.
        timed(duTiming, keep, RUSAGE_CHILDREN, [&] {
            duText = brenlix::runTool(du, {"-s", "-B1", tree}).standardOutput;
        });
        // Without gdu its timing stays empty, and median cannot take an empty vector, so each
        // later use of gduTiming is guarded by haveGdu as well.
        if (haveGdu)
            timed(gduTiming, keep, RUSAGE_CHILDREN, [&] {
                (void)brenlix::runTool(gdu, {"-nps", "--no-prefix", tree});
            });
    }

    // du prints the number, a tab and the path; the conversion stops at the tab. Empty output
    // would give 0.
    const unsigned long long duBytes = std::strtoull(duText.c_str(), nullptr, 10);
    // st_blocks is in units of 512 bytes whatever the file system's block size, so 8 blocks are
    // 4096 bytes. It is printed to explain the part of du's total that belongs to the top folder.
    struct stat st {};
    ::lstat(tree.c_str(), &st);
    std::printf(
        "allocatedSize: %llu bytes, %d unreadable (du -s -B1: %llu, which also counts the folder itself: %llu)\n",
        static_cast<unsigned long long>(size.bytes), size.unreadable, duBytes,
        static_cast<unsigned long long>(st.st_blocks) * 512ull);
    const auto line = [&](const char* name, const Timing& t) {
        std::printf("  %-14s wall %7.1f ms   cpu %7.1f ms\n", name, median(t.wall) * 1000, median(t.cpu) * 1000);
    };
    std::printf("medians of %d rounds on %u cores:\n", rounds, std::thread::hardware_concurrency());
    line("allocatedSize", ours);
    line("du -s", duTiming);
    if (haveGdu) line("gdu -nps", gduTiming);
    // A ratio below 1 means allocatedSize took less time than the tool.
    std::printf("allocatedSize / du: wall %.2f, cpu %.2f\n", median(ours.wall) / median(duTiming.wall),
                median(ours.cpu) / median(duTiming.cpu));
    if (haveGdu)
        std::printf("allocatedSize / gdu: wall %.2f, cpu %.2f\n", median(ours.wall) / median(gduTiming.wall),
                    median(ours.cpu) / median(gduTiming.cpu));
    else
        std::printf("gdu is not installed: no comparison with it\n");

    // With an error code the removal reports failure without throwing, so leftovers in /tmp do not
    // change the exit status.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
