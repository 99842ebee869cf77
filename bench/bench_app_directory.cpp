// What the installed-app lookup costs a process that starts: reading and
// indexing a typical applications folder (300 entries carrying translations)
// on the first pass, and a refresh when nothing changed on later passes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BrenlixCore/Monitor/Linux/LinuxAppDirectory.h"

namespace {

namespace fs = std::filesystem;

// Owns a temporary folder tree for the length of one benchmark. Each benchmark declares it before
// the directory object, so it is destroyed after it and the files outlive their reader.
struct Fixture {
    fs::path root;
    Fixture() {
        char pattern[] = "/tmp/brenlix-bench-apps-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "share/applications");
        fs::create_directories(root / "cgroup");
        for (int i = 0; i < 300; ++i) {
            std::ofstream out(root / "share/applications" / ("org.example.App" + std::to_string(i) + ".desktop"));
            out << "[Desktop Entry]\nType=Application\nName=App " << i << "\nExec=/usr/bin/app" << i << " %U\nIcon=app"
                << i << "\nCategories=Utility;\n";
            // The translations make up most of each file: 60 languages with two lines each are 120
            // lines, against six in the main entry.
            for (int l = 0; l < 60; ++l)
                out << "Name[l" << l << "]=Localized name " << l << "\nComment[l" << l
                    << "]=A longer localized comment for the app\n";
            // Name and Exec appear again under a second group header, so a reader has to keep them
            // apart from the app's own keys.
            out << "[Desktop Action new]\nName=New Window\nExec=/usr/bin/app" << i << " --new\n";
        }
    }
    ~Fixture() { fs::remove_all(root); }
    brenlix::LinuxAppDirectoryOptions options() const {
        return {(root / "cgroup").string(), {(root / "share").string()}, {"/usr/bin"}};
    }
};

void BM_FirstRefresh(benchmark::State& state) {
    const Fixture fixture;
    for (auto _ : state) {
        // Built inside the loop so that each iteration starts without an index; construction and
        // one lookup are therefore part of the time.
        auto directory = brenlix::makeLinuxAppDirectory(fixture.options());
        directory->refresh();
        benchmark::DoNotOptimize(directory->appOf(1, std::string("/usr/bin/app7")));
    }
}

void BM_LaterRefresh(benchmark::State& state) {
    const Fixture fixture;
    auto directory = brenlix::makeLinuxAppDirectory(fixture.options());
    // The full read happens before timing starts, leaving only refreshes over unchanged files in
    // the loop.
    directory->refresh();
    for (auto _ : state) directory->refresh();
}

BENCHMARK(BM_FirstRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
