// allocatedSize of a generated tree against `du -s` of the same tree, both
// warm, in the same run. Usage: bench_allocated_size [entries] [rounds]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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
                if (f == 97) {
                    (void)!::link((mid + "/file00.js").c_str(), file.c_str());
                } else if (f == 98) {
                    (void)!::symlink("file01.js", file.c_str());
                } else {
                    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                    if (fd >= 0) {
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

    char pattern[] = "/tmp/brenlix-bench-XXXXXX";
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
    std::vector<double> ours;
    std::vector<double> theirs;
    brenlix::MeasuredSize size;
    std::string duText;
    // One warm-up round each, then alternate so both see the same cache.
    for (int round = -1; round < rounds; ++round) {
        const auto a = Clock::now();
        size = brenlix::SizeMeasurer::allocatedSize(tree);
        const auto b = Clock::now();
        const brenlix::ToolResult result = brenlix::runTool(du, {"-s", "-B1", tree});
        const auto c = Clock::now();
        duText = result.standardOutput;
        if (round >= 0) {
            ours.push_back(seconds(b - a));
            theirs.push_back(seconds(c - b));
        }
    }

    const unsigned long long duBytes = std::strtoull(duText.c_str(), nullptr, 10);
    struct stat st {};
    ::lstat(tree.c_str(), &st);
    std::printf(
        "allocatedSize: %llu bytes, %d unreadable (du -s -B1: %llu, which also counts the folder itself: %llu)\n",
        static_cast<unsigned long long>(size.bytes), size.unreadable, duBytes,
        static_cast<unsigned long long>(st.st_blocks) * 512ull);
    const double mine = median(ours);
    const double reference = median(theirs);
    std::printf("median of %d rounds: allocatedSize %.1f ms, du -s %.1f ms, ratio %.2f (below 1 is faster than du)\n",
                rounds, mine * 1000, reference * 1000, mine / reference);

    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
