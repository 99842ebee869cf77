// One full engine pass against a plain loop that only reads stat, status and
// io of every process (and one that skips status and io of kernel threads, as
// the pass does; and the same reads through descriptors kept between loops),
// and against one `ps` listing of the same processes (and a ps
// run that lists nothing, its start-up cost);
// first over the live /proc, then with 1000 extra sleeping children. Ends
// with whole headless runs of the program against whole ps listings, side by
// side (user+system CPU, medians of alternating runs) at about 200 and 1000
// processes, and the peak resident memory of the headless runs.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/MonitorEngine.h"
#include "BrenlixCore/Monitor/ProcessSampler.h"

extern char** environ;

namespace {

constexpr int syntheticCount = 1000;
std::vector<pid_t> children;

void spawnChildren(int count = syntheticCount) {
    if (!children.empty()) return;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;) ::pause();
        }
        if (child > 0) children.push_back(child);
    }
}

void reapChildren() {
    for (pid_t child : children) ::kill(child, SIGKILL);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    children.clear();
}

std::size_t countProcesses() {
    std::size_t count = 0;
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] >= '1' && entry->d_name[0] <= '9';
    ::closedir(dir);
    return count;
}

void readFile(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    benchmark::DoNotOptimize(::read(fd, buffer, size));
    ::close(fd);
}

void plainLoop() {
    char path[320];
    char buffer[16384];
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        readFile(path, buffer, sizeof buffer);
        std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
        readFile(path, buffer, sizeof buffer);
        std::snprintf(path, sizeof path, "/proc/%s/io", entry->d_name);
        readFile(path, buffer, sizeof buffer);
    }
    ::closedir(dir);
}

// The same loop over the processes the pass reads in full: stat of every
// process, status and io only of those that are not kernel threads.
void plainLoopUserSpace() {
    char path[320];
    char buffer[16384];
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n <= 0) continue;
        buffer[n] = '\0';
        // Field 9, the flags, counted after the name's closing parenthesis.
        const char* field = std::strrchr(buffer, ')');
        for (int i = 2; field != nullptr && i < 9; ++i) field = std::strchr(field + 1, ' ');
        if (field == nullptr || (std::strtoull(field + 1, nullptr, 10) & 0x00200000) != 0) continue;
        std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
        readFile(path, buffer, sizeof buffer);
        std::snprintf(path, sizeof path, "/proc/%s/io", entry->d_name);
        readFile(path, buffer, sizeof buffer);
    }
    ::closedir(dir);
}

// The same files as plainLoop, opened relative to a descriptor of each
// process's folder kept between loops (no walk from /proc), or kept open
// themselves and read again from offset 0: the two ways to keep descriptors.
struct KeptFolder {
    int folder = -1;
    int files[3] = {-1, -1, -1};
};
std::vector<std::pair<int, KeptFolder>> kept;

void dropKept() {
    for (auto& [pid, entry] : kept) {
        if (entry.folder >= 0) ::close(entry.folder);
        for (int fd : entry.files) {
            if (fd >= 0) ::close(fd);
        }
    }
    kept.clear();
}

KeptFolder& keptFor(int pid) {
    const auto at = std::lower_bound(kept.begin(), kept.end(), pid, [](const auto& e, int p) { return e.first < p; });
    if (at != kept.end() && at->first == pid) return at->second;
    return kept.insert(at, {pid, KeptFolder{}})->second;
}

void keptFolderLoop() {
    static const char* const names[] = {"stat", "status", "io"};
    char path[320];
    char buffer[16384];
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        KeptFolder& folder = keptFor(std::atoi(entry->d_name));
        if (folder.folder < 0) {
            std::snprintf(path, sizeof path, "/proc/%s", entry->d_name);
            folder.folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        for (const char* name : names) {
            const int fd = ::openat(folder.folder, name, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
            ::close(fd);
        }
    }
    ::closedir(dir);
}

void keptFilesLoop() {
    static const char* const names[] = {"stat", "status", "io"};
    char path[320];
    char buffer[16384];
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        KeptFolder& files = keptFor(std::atoi(entry->d_name));
        for (int i = 0; i < 3; ++i) {
            if (files.files[i] < 0) {
                std::snprintf(path, sizeof path, "/proc/%s/%s", entry->d_name, names[i]);
                files.files[i] = ::open(path, O_RDONLY | O_CLOEXEC);
            }
            if (files.files[i] >= 0) benchmark::DoNotOptimize(::pread(files.files[i], buffer, sizeof buffer, 0));
        }
    }
    ::closedir(dir);
}

// Runs `argv` with standard output to /dev/null; gives the user+system CPU
// it used, in milliseconds.
double runQuietly(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The peak resident memory of the program itself, in KiB: its VmHWM read at
// its exit stop. (A child's ru_maxrss starts from the parent's high-water
// mark, whether it was started by posix_spawn or by fork and exec.)
long peakResidentKiB(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::execv(argv[0], const_cast<char**>(argv.data()));
        ::_exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
    long peak = -1;
    while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        int forward = 0;
        if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::ifstream in("/proc/" + std::to_string(child) + "/status");
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("VmHWM:", 0) == 0) peak = std::strtol(line.c_str() + 6, nullptr, 10);
            }
        } else if (WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP) {
            forward = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(forward)));
    }
    return peak;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Whole runs, alternating, so both see the same machine.
void compareWithPs(const std::string& program) {
    constexpr int runs = 15;
    std::vector<double> headless, ps;
    for (int i = 0; i < runs; ++i) {
        headless.push_back(runQuietly({program.c_str(), "--snapshot-json"}));
        ps.push_back(runQuietly({"/bin/ps", "-e", "-o", "pid,ppid,rss,pcpu,comm"}));
    }
    const double h = median(headless), p = median(ps);
    std::printf(
        "%zu processes: headless run %.1f ms CPU, ps listing %.1f ms CPU, ratio %.2f; headless peak RSS %ld KiB\n",
        countProcesses(), h, p, h / p, peakResidentKiB({program.c_str(), "--snapshot-json"}));
}

void setup(const benchmark::State& state) {
    if (state.range(0) != 0) spawnChildren();
}

void BM_EnginePass(benchmark::State& state) {
    setup(state);
    brenlix::MonitorEngine engine;
    engine.snapshot().get();  // baselines and identities, as in steady sampling
    for (auto _ : state) benchmark::DoNotOptimize(engine.snapshot().get());
    state.counters["processes"] = static_cast<double>(countProcesses());
}

void BM_ProcessSamplerPass(benchmark::State& state) {
    setup(state);
    brenlix::ProcessSampler sampler;
    sampler.sample();
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample());
}

void BM_PlainLoop(benchmark::State& state) {
    setup(state);
    for (auto _ : state) plainLoop();
}

// Room for the kept descriptors of a thousand processes while a loop runs;
// the engine's own passes and the headless runs keep the inherited limit.
class RoomForDescriptors {
public:
    RoomForDescriptors() {
        if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
        rlimit wider = saved_;
        wider.rlim_cur = std::min<rlim_t>(saved_.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &wider);
    }
    ~RoomForDescriptors() {
        dropKept();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
};

// How many descriptors the loop keeps: fewer than the processes (or three
// times them) means the hard limit left no room and the figure is too low.
double keptCount() {
    double count = 0;
    for (const auto& [pid, entry] : kept) {
        count += entry.folder >= 0;
        for (int fd : entry.files) count += fd >= 0;
    }
    return count;
}

void BM_KeptFolderLoop(benchmark::State& state) {
    setup(state);
    const RoomForDescriptors room;
    for (auto _ : state) keptFolderLoop();
    state.counters["kept"] = keptCount();
}

void BM_KeptFilesLoop(benchmark::State& state) {
    setup(state);
    const RoomForDescriptors room;
    for (auto _ : state) keptFilesLoop();
    state.counters["kept"] = keptCount();
}

void BM_PlainLoopUserSpace(benchmark::State& state) {
    setup(state);
    for (auto _ : state) plainLoopUserSpace();
}

// What a ps run costs without listing anything (even "-p" reads every
// process): its start-up, the part of a listing that is not per process.
void BM_PsStartup(benchmark::State& state) {
    setup(state);
    for (auto _ : state) benchmark::DoNotOptimize(runQuietly({"/bin/ps", "--version"}));
}

void BM_PsListing(benchmark::State& state) {
    setup(state);
    for (auto _ : state) benchmark::DoNotOptimize(runQuietly({"/bin/ps", "-e", "-o", "pid,ppid,rss,pcpu,comm"}));
}

// Live first (argument 0), then with the synthetic children (argument 1).
BENCHMARK(BM_EnginePass)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessSamplerPass)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptFolderLoop)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptFilesLoop)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopUserSpace)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsListing)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsStartup)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePass)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessSamplerPass)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptFolderLoop)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptFilesLoop)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopUserSpace)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsListing)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsStartup)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                                 "src/QuorvelBrenlix/quorvel-brenlix")
                                    .string();
    reapChildren();
    compareWithPs(program);
    const int topUp = 1000 - static_cast<int>(countProcesses());
    if (topUp > 0) spawnChildren(topUp);
    compareWithPs(program);
    reapChildren();
    return 0;
}
