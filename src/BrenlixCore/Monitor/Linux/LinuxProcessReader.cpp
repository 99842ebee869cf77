#include "BrenlixCore/Monitor/Linux/LinuxProcessReader.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "BrenlixCore/Monitor/ProcessReader.h"
#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/Utf8.h"

namespace brenlix {
namespace {

namespace linuxio = quorvel::linuxio;
using linuxio::UniqueFd;

constexpr std::uint64_t kernelThreadFlag = 0x00200000;  // PF_KTHREAD in stat's flags

// Room for "<pid>/<file>" relative to the /proc root.
struct RelativePath {
    // A pid takes at most 11 characters with its sign, so the conversion into the first 16 cannot
    // fail. The file name is copied unchecked and must be at most 51 bytes: 11 + 1 + 51 + 1 = 64.
    char text[64];
    RelativePath(std::int32_t pid, std::string_view file) {
        auto [end, ec] = std::to_chars(text, text + 16, pid);
        (void)ec;
        *end++ = '/';
        std::memcpy(end, file.data(), file.size());
        end[file.size()] = '\0';
    }
};

// Reads at most `capacity` bytes of an open file from its start; -1 on
// failure. Reading from offset 0 again gives a /proc record file afresh.
long readFromStart(int fd, char* buffer, std::size_t capacity) {
    std::size_t total = 0;
    while (total < capacity) {
        const ssize_t n = ::pread(fd, buffer + total, capacity - total, static_cast<off_t>(total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        const std::size_t room = capacity - total;
        total += static_cast<std::size_t>(n);
        // A /proc record file comes whole in one read that has room for it;
        // asking again only to see the end would cost a system call.
        if (static_cast<std::size_t>(n) < room) break;
    }
    return static_cast<long>(total);
}

// Reads at most `capacity` bytes of a file below `dirFd`; -1 on failure.
long readInto(int dirFd, const char* relative, char* buffer, std::size_t capacity) {
    const UniqueFd fd(linuxio::openAt(dirFd, relative, O_RDONLY | O_NOCTTY));
    if (!fd) return -1;
    return readFromStart(fd.get(), buffer, capacity);
}

// A whole file of any size (cmdline, maps).
std::optional<std::string> readWhole(int dirFd, const char* relative) {
    const UniqueFd fd(linuxio::openAt(dirFd, relative, O_RDONLY | O_NOCTTY));
    if (!fd) return std::nullopt;
    std::string text;
    if (linuxio::readWhole(fd.get(), text) < 0) return std::nullopt;
    return text;
}

// The target of a link below `dirFd`, as raw bytes; nothing on failure.
std::optional<std::string_view> readLink(int dirFd, const char* relative, char* buffer, std::size_t capacity) {
    // The system call adds no terminating zero, so the length comes from its result. The view
    // borrows the buffer and is valid until the next read into it.
    const ssize_t n = ::readlinkat(dirFd, relative, buffer, capacity);
    if (n < 1) return std::nullopt;
    return std::string_view(buffer, static_cast<std::size_t>(n));
}

// Paths and process names are arbitrary bytes on Linux; text that is not valid UTF-8 is repaired
// before it leaves the reader.
std::string text(std::string_view bytes) {
    return quorvel::isValidUtf8(bytes) ? std::string(bytes) : quorvel::repairUtf8(bytes);
}

// Like text(), but for valid input it reuses the storage of "out", which spares an allocation when
// a pass refills old readings.
void assignText(std::string& out, std::string_view bytes) {
    if (quorvel::isValidUtf8(bytes)) {
        out.assign(bytes);
    } else {
        out = quorvel::repairUtf8(bytes);
    }
}

// Succeeds only when the whole field is a number. For "12x" it returns false although "out"
// already holds 12, so the result must be checked before the value is used; an overflow leaves
// "out" as it was.
template <class Int>
bool parseNumber(std::string_view field, Int& out) {
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    return ec == std::errc() && ptr == field.data() + field.size();
}

// The name is a view into the line that was parsed, so that buffer must outlive this struct.
struct StatFields {
    std::string_view name;
    std::int32_t ppid = 0;
    std::uint64_t flags = 0;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    std::uint64_t startTicks = 0;
    std::uint64_t startCode = 0;
    std::uint64_t endCode = 0;
};

// The name stands between the first "(" and the last ")": a process may put
// either character, and spaces, into its own name.
bool parseStat(std::string_view line, StatFields& out) {
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    out.name = line.substr(open + 1, close - open - 1);
    std::string_view rest = line.substr(close + 1);
    // Fields counted as in proc(5): 3 is the state, right after the name.
    int field = 2;
    bool havePpid = false, haveFlags = false, haveUtime = false, haveStime = false, haveStart = false;
    std::size_t pos = 0;
    while (pos < rest.size() && field < 27) {
        while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\n')) ++pos;
        if (pos >= rest.size()) break;
        std::size_t end = pos;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\n') ++end;
        ++field;
        const std::string_view token = rest.substr(pos, end - pos);
        switch (field) {
            case 4:
                havePpid = parseNumber(token, out.ppid);
                break;
            case 9:
                haveFlags = parseNumber(token, out.flags);
                break;
            case 14:
                haveUtime = parseNumber(token, out.utime);
                break;
            case 15:
                haveStime = parseNumber(token, out.stime);
                break;
            case 22:
                haveStart = parseNumber(token, out.startTicks);
                break;
            // Not required: shown as 1 and 1 without access to the process.
            case 26:
                parseNumber(token, out.startCode);
                break;
            case 27:
                parseNumber(token, out.endCode);
                break;
            default:
                break;
        }
        pos = end;
    }
    return havePpid && haveFlags && haveUtime && haveStime && haveStart;
}

// The kernel leaves out lines that do not apply, so the memory figures default to 0, while a
// missing user id is recorded in its own flag.
struct StatusFields {
    bool haveUid = false;
    std::uint32_t effectiveUid = 0;
    std::uint64_t rssAnonKiB = 0;
    std::uint64_t swapKiB = 0;
};

// The line must be at least keyLength long, since substr throws past the end; the callers pass a
// prefix they have just matched.
std::string_view trimmedValue(std::string_view line, std::size_t keyLength) {
    std::string_view value = line.substr(keyLength);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    return value;
}

// "1234 kB" → 1234.
std::uint64_t kibValue(std::string_view value) {
    // Conversion stops at the space before the unit. Text without a leading number leaves 0.
    std::uint64_t number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

void parseStatus(std::string_view text, StatusFields& out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // May land one past the end after a last line without a line break, which ends the loop.
        pos = end + 1;
        if (line.starts_with("Uid:")) {
            // real, effective, saved, file system
            std::string_view value = trimmedValue(line, 4);
            // Skips the real user id: for "1000 0 0 0" the value kept is 0, the effective one.
            const std::size_t gap = value.find_first_of(" \t");
            if (gap == std::string_view::npos) continue;
            value = trimmedValue(value, gap);
            const std::size_t next = value.find_first_of(" \t");
            std::string_view effective = value.substr(0, next);
            out.haveUid = parseNumber(effective, out.effectiveUid);
        } else if (line.starts_with("RssAnon:")) {
            out.rssAnonKiB = kibValue(trimmedValue(line, 8));
        } else if (line.starts_with("VmSwap:")) {
            out.swapKiB = kibValue(trimmedValue(line, 7));
        }
    }
}

bool parseIo(std::string_view text, std::uint64_t& read, std::uint64_t& written) {
    bool haveRead = false, haveWritten = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The match is at the line's start, so "cancelled_write_bytes:" is not taken for
        // "write_bytes:".
        if (line.starts_with("read_bytes:")) {
            haveRead = parseNumber(trimmedValue(line, 11), read);
        } else if (line.starts_with("write_bytes:")) {
            haveWritten = parseNumber(trimmedValue(line, 12), written);
        }
    }
    return haveRead && haveWritten;
}

bool isPidName(std::string_view name, std::int32_t& pid) {
    // Requiring a first digit from 1 to 9 rules out names such as "self" and numbers with leading
    // zeros; a number too large for a pid fails in the parse below.
    if (name.empty() || name[0] < '1' || name[0] > '9') return false;
    return parseNumber(name, pid) && pid >= 1;
}

// "size resident shared text lib data dt", in pages: resident less shared
// (file and shared-memory pages) is exactly the resident anonymous memory
// that status calls RssAnon.
bool parseStatm(std::string_view text, std::uint64_t& anonymousPages) {
    // Only the first three fields are needed. "1000 300 120" gives 300 - 120 = 180 pages.
    std::uint64_t values[3] = {};
    std::size_t pos = 0;
    for (std::uint64_t& value : values) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        if (!parseNumber(text.substr(pos, end - pos), value)) return false;
        pos = end;
    }
    // The guard keeps the unsigned subtraction from wrapping to a huge figure when shared exceeds
    // resident.
    anonymousPages = values[1] >= values[2] ? values[1] - values[2] : 0;
    return true;
}

// Whether no swap space is in use at all (SwapFree equals SwapTotal, also
// when both are 0): then no process has swapped pages and VmSwap is 0 for all.
bool swapUnused(int rootFd) {
    char buffer[8192];
    const long n = readInto(rootFd, "meminfo", buffer, sizeof buffer);
    // A failed read counts as swap in use, which leads to the slower status files and not to a
    // figure that lacks swap.
    if (n <= 0) return false;
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    auto field = [&](std::string_view key) -> std::optional<std::uint64_t> {
        // A match counts only at the start of a line, so a key that ends with the same letters is
        // passed over.
        std::size_t at = text.find(key);
        while (at != std::string_view::npos && at != 0 && text[at - 1] != '\n') at = text.find(key, at + 1);
        if (at == std::string_view::npos) return std::nullopt;
        std::string_view value = text.substr(at + key.size());
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        std::uint64_t number = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc() || end == value.data()) return std::nullopt;
        return number;
    };
    const auto total = field("SwapTotal:");
    const auto free = field("SwapFree:");
    return total && free && *total == *free;
}

class LinuxProcessReader final : public ProcessReader {
public:
    LinuxProcessReader(std::string root, const LinuxProcessReaderOptions& options)
            : root_(std::move(root)), rootFd_(linuxio::openAt(AT_FDCWD, root_.c_str(), O_RDONLY | O_DIRECTORY)) {
        // Elsewhere a kept descriptor would go on reading a file that was
        // replaced; on procfs one follows its process, never its pid.
        struct statfs fs {};
        const bool procfs = rootFd_ && ::fstatfs(rootFd_.get(), &fs) == 0 && fs.f_type == procSuperMagic;
        if (procfs || options.keepOutsideProcfs) {
            descriptorBudget_ = options.descriptorBudget ? *options.descriptorBudget : defaultDescriptorBudget();
        }
        const long ticks = ::sysconf(_SC_CLK_TCK);
        ticksPerSecond_ = ticks > 0 ? static_cast<std::uint64_t>(ticks) : 100;
        const long page = ::sysconf(_SC_PAGESIZE);
        pageSize_ = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
        bootTime_ = readBootTime();
    }

    std::vector<std::int32_t> allPIDs() const override {
        std::vector<std::int32_t> pids;
        forEachPid([&](std::int32_t pid) {
            char buffer[statCapacity];
            StatFields stat;
            const bool read = readStat(pid, buffer, stat);
            // A process whose stat is gone is still listed: its reads fail
            // like any other unreadable process's.
            if (!read || (stat.flags & kernelThreadFlag) == 0) pids.push_back(pid);
        });
        return pids;
    }

    std::optional<Usage> usage(std::int32_t pid) const override {
        char statBuffer[statCapacity];
        StatFields stat;
        if (!readStat(pid, statBuffer, stat) || (stat.flags & kernelThreadFlag)) return std::nullopt;
        StatusFields status;
        if (!readStatus(pid, status)) return std::nullopt;
        Usage result;
        if (!readUsage(nullptr, pid, stat, status, result)) return std::nullopt;
        return result;
    }

    std::optional<BSDInfo> bsdInfo(std::int32_t pid) const override {
        char statBuffer[statCapacity];
        StatFields stat;
        if (!readStat(pid, statBuffer, stat) || (stat.flags & kernelThreadFlag)) return std::nullopt;
        StatusFields status;
        // Stricter than usage(): without a user id there is no answer at all.
        if (!readStatus(pid, status) || !status.haveUid) return std::nullopt;
        BSDInfo info;
        fillInfo(pid, stat, status.effectiveUid, info);
        return info;
    }

    // The link's text is returned as the kernel gives it, including the " (deleted)" it appends
    // once the file is gone; LinuxAppDirectory strips that mark.
    std::optional<std::string> executablePath(std::int32_t pid) const override {
        char buffer[4096];
        const auto target = readLink(rootFd_.get(), RelativePath(pid, "exe").text, buffer, sizeof buffer);
        if (!target) return std::nullopt;
        return text(*target);
    }

    std::optional<std::string> currentDirectory(std::int32_t pid) const override {
        char buffer[4096];
        const auto target = readLink(rootFd_.get(), RelativePath(pid, "cwd").text, buffer, sizeof buffer);
        if (!target) return std::nullopt;
        return text(*target);
    }

    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const override {
        const std::optional<std::string> block = readArgumentBlock(pid);
        if (!block) return std::nullopt;
        std::string_view rest(*block);
        std::vector<std::string> args;
        // Each argument ends with a zero byte; a process that rewrote its
        // title may leave the last one unterminated.
        if (!rest.empty() && rest.back() == '\0') rest.remove_suffix(1);
        // Tests the block and not the shortened view: an empty file means no arguments, while a
        // single zero byte means one empty argument.
        if (block->empty()) return args;
        for (;;) {
            const std::size_t end = rest.find('\0');
            args.push_back(text(rest.substr(0, end)));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        return args;
    }

    std::vector<std::string> openFiles(std::int32_t pid) const override {
        std::vector<std::string> files;
        std::unordered_set<std::string> seen;
        // Keeps absolute paths only, each once, in first-seen order. Duplicates are common, as a
        // mapped library usually has several lines in maps.
        auto keep = [&](std::string_view path) {
            if (path.empty() || path.front() != '/') return;
            std::string value = text(path);
            if (seen.insert(value).second) files.push_back(std::move(value));
        };

        const UniqueFd fdDir(linuxio::openAt(rootFd_.get(), RelativePath(pid, "fd").text, O_RDONLY | O_DIRECTORY));
        std::vector<linuxio::DirEntry> entries;
        // Without access to the descriptor folder this part adds nothing, and the mapped files are
        // still tried.
        if (fdDir && linuxio::listEntries(fdDir.get(), entries) == 0) {
            char buffer[4096];
            for (const linuxio::DirEntry& entry : entries) {
                // Sockets, pipes and anonymous inodes read as "socket:[…]"
                // and the like, never as absolute paths.
                if (auto target = readLink(fdDir.get(), entry.name.c_str(), buffer, sizeof buffer)) keep(*target);
            }
        }

        if (const auto maps = readWhole(rootFd_.get(), RelativePath(pid, "maps").text)) {
            std::string_view rest(*maps);
            while (!rest.empty()) {
                std::size_t end = rest.find('\n');
                const std::string_view line = rest.substr(0, end);
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
                // address perms offset device inode, then the path (which may hold spaces)
                std::size_t pos = 0;
                // Steps over five fields instead of searching for a slash, so for "1-2 r-xp 0
                // 08:01 7   /lib/a b.so" the rest is "/lib/a b.so" with its inner space.
                for (int field = 0; field < 5 && pos < line.size(); ++field) {
                    while (pos < line.size() && line[pos] == ' ') ++pos;
                    while (pos < line.size() && line[pos] != ' ') ++pos;
                }
                while (pos < line.size() && line[pos] == ' ') ++pos;
                // Marks such as "[heap]" get this far and are dropped by keep().
                if (pos < line.size()) keep(line.substr(pos));
            }
        }
        return files;
    }

    bool pathExists(const std::string& path) const override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }

    void readAll(std::vector<Reading>& out) const override { readEach(out, Memory::status); }

    void readCounters(std::vector<Reading>& out) const override { readEach(out, Memory::none); }

    std::size_t keptDescriptors() const {
        const std::lock_guard lock(keptMutex_);
        return keptOpen_;
    }

    void readPass(std::vector<Reading>& out) const override {
        // The statm figures hold no swap, so they are used only when no swap is in use before the
        // pass and again after it.
        if (!swapUnused(rootFd_.get())) {
            readEach(out, Memory::status);
            return;
        }
        readEach(out, Memory::statm);
        // Swap that came into use while the pass read would make the cheap
        // figures wrong for the swapped processes: read them all again.
        if (!swapUnused(rootFd_.get())) readEach(out, Memory::status);
    }

private:
    // Fits a whole stat record in the usual case; the size is part of the buffer's type, so
    // readStat cannot be handed a smaller one.
    static constexpr std::size_t statCapacity = 1024;
    static constexpr std::size_t statusCapacity = 16384;

    static constexpr unsigned long procSuperMagic = 0x9fa0;

    // Where a pass takes the memory figure: status (with the user id), or
    // statm, a fraction of the cost, when no swap is in use; or nowhere.
    enum class Memory { status, statm, none };

    // The record files of one process that passes keep open: reading one
    // again from its start costs a fraction of opening it by path. Once the
    // process is gone its descriptors fail (ESRCH), also after a new process
    // has taken the pid, and are dropped.
    enum KeptFile { statFile, statmFile, statusFile, ioFile, keptFileCount };
    struct KeptFiles {
        std::int32_t pid = 0;
        std::optional<std::uint64_t> startTicks;
        UniqueFd files[keptFileCount];
    };
    static constexpr const char* keptFileNames[keptFileCount] = {"stat", "statm", "status", "io"};

    // Half the soft descriptor limit: the rest of the program (and a
    // descriptor limit of 1024) keeps room to work.
    static std::size_t defaultDescriptorBudget() {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
        if (limit.rlim_cur == RLIM_INFINITY) return 65536;
        return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur / 2, 65536));
    }

    // The kernel grows a descriptor table shared by threads only after a
    // grace period (tens of milliseconds), at every doubling: grow it once,
    // to what this pass may keep, by asking for a descriptor that high.
    void reserveDescriptorTable(std::size_t listed) const {
        const std::size_t wanted = std::min(descriptorBudget_, listed * 3) + 64;
        if (wanted <= reservedTable_) return;
        reservedTable_ = wanted;
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || wanted >= limit.rlim_cur) return;
        // Only the table's growth is wanted: the descriptor goes at once.
        const UniqueFd high(::fcntl(rootFd_.get(), F_DUPFD_CLOEXEC, static_cast<int>(wanted)));
    }

    void releaseAll() const {
        for (KeptFiles& kept : kept_) dropFiles(kept);
        for (KeptFiles& kept : previous_) dropFiles(kept);
        descriptorBudget_ = 0;
    }

    void dropFiles(KeptFiles& kept) const {
        for (UniqueFd& fd : kept.files) {
            if (!fd) continue;
            fd.reset();
            --keptOpen_;
        }
        kept.startTicks.reset();
    }

    // One record file of `pid` for a pass: through its kept descriptor, or
    // opened by path and kept while the budget allows, or read by path.
    long readRecord(KeptFiles* kept, KeptFile file, std::int32_t pid, char* buffer, std::size_t capacity) const {
        const char* name = keptFileNames[file];
        if (kept != nullptr) {
            UniqueFd& fd = kept->files[file];
            if (fd) {
                const long n = readFromStart(fd.get(), buffer, capacity);
                if (n > 0) return n;
                // The process is gone; the pid may name a new one already.
                dropFiles(*kept);
            } else if (keptOpen_ < descriptorBudget_) {
                UniqueFd opened(linuxio::openAt(rootFd_.get(), RelativePath(pid, name).text, O_RDONLY | O_NOCTTY));
                if (opened.get() == -EMFILE || opened.get() == -ENFILE) {
                    // The program is short of descriptors: give back every
                    // kept one and read by path from now on.
                    releaseAll();
                    return readInto(rootFd_.get(), RelativePath(pid, name).text, buffer, capacity);
                }
                if (!opened) return -1;
                const long n = readFromStart(opened.get(), buffer, capacity);
                if (n > 0) {
                    fd = std::move(opened);
                    ++keptOpen_;
                }
                return n;
            }
        }
        return readInto(rootFd_.get(), RelativePath(pid, name).text, buffer, capacity);
    }

    void readEach(std::vector<Reading>& out, Memory memory) const {
        const std::lock_guard lock(keptMutex_);
        std::vector<KeptFiles>& previous = previous_;
        previous.clear();
        if (descriptorBudget_ > 0) {
            previous.swap(kept_);
            kept_.reserve(previous.size() + 64);
        }
        auto cursor = previous.begin();
        // Processes no longer listed are gone: their descriptors close.
        auto dropUntil = [&](std::int32_t pid) {
            for (; cursor != previous.end() && cursor->pid < pid; ++cursor) dropFiles(*cursor);
        };
        std::size_t count = 0;
        forEachPid(
            [&](std::int32_t pid) {
                KeptFiles* kept = nullptr;
                if (descriptorBudget_ > 0) {
                    dropUntil(pid);
                    if (cursor != previous.end() && cursor->pid == pid) {
                        kept = &kept_.emplace_back(std::move(*cursor++));
                    } else {
                        kept = &kept_.emplace_back();
                        kept->pid = pid;
                    }
                }
                char statBuffer[statCapacity];
                StatFields stat;
                const long statLength = readRecord(kept, statFile, pid, statBuffer, statCapacity);
                const bool statRead =
                    statLength > 0 &&
                    parseStat(std::string_view(statBuffer, static_cast<std::size_t>(statLength)), stat);
                if (kept != nullptr && statRead) {
                    // Another start is another process: none of the other files
                    // may be the old one's.
                    if (kept->startTicks && *kept->startTicks != stat.startTicks) {
                        UniqueFd statFd = std::move(kept->files[statFile]);
                        dropFiles(*kept);
                        kept->files[statFile] = std::move(statFd);
                    }
                    kept->startTicks = stat.startTicks;
                }
                if (statRead && (stat.flags & kernelThreadFlag)) return;
                if (count == out.size()) out.emplace_back();
                Reading& reading = out[count++];
                reading.pid = pid;
                reading.usage.reset();
                reading.image = statRead && stat.endCode > stat.startCode ? stat.startCode : 0;
                StatusFields status;
                bool haveMemory = false;
                bool uidRead = false;
                if (statRead && memory == Memory::none) haveMemory = true;
                if (statRead && memory == Memory::statm) haveMemory = readStatm(kept, pid, status);
                if (statRead && !haveMemory) {
                    haveMemory = readStatus(kept, pid, status);
                    uidRead = haveMemory;
                }
                Usage usage;
                if (!haveMemory || !readUsage(kept, pid, stat, status, usage)) {
                    reading.info.reset();
                    return;
                }
                reading.usage = usage;
                if (uidRead && !status.haveUid) {
                    reading.info.reset();
                    return;
                }
                if (!reading.info) reading.info = BSDInfo{};
                fillInfo(pid, stat, uidRead ? status.effectiveUid : 0, *reading.info, false);
                reading.shortName = true;
                reading.uidRead = uidRead;
            },
            [&](std::size_t listed) {
                if (descriptorBudget_ > 0) reserveDescriptorTable(listed);
            });
        for (; cursor != previous.end(); ++cursor) dropFiles(*cursor);
        previous.clear();
        if (descriptorBudget_ == 0) kept_.clear();
        out.resize(count);
    }

    template <class F>
    void forEachPid(F&& visit) const {
        forEachPid(std::forward<F>(visit), [](std::size_t) {});
    }

    // `listed` hears how many pids the listing holds before the first visit.
    template <class F, class G>
    void forEachPid(F&& visit, G&& listed) const {
        if (!rootFd_) return;
        std::vector<linuxio::DirEntry> entries;
        entries.reserve(1024);
        if (linuxio::listEntries(rootFd_.get(), entries) < 0 && entries.empty()) return;
        // The listing is sorted by name; pids are visited in number order.
        std::vector<std::int32_t> pids;
        pids.reserve(entries.size());
        for (const linuxio::DirEntry& entry : entries) {
            std::int32_t pid = 0;
            if (isPidName(entry.name, pid)) pids.push_back(pid);
        }
        std::sort(pids.begin(), pids.end());
        listed(pids.size());
        for (std::int32_t pid : pids) visit(pid);
    }

    // Most argument blocks come whole in one read of a page; a longer one is
    // read to its end.
    std::optional<std::string> readArgumentBlock(std::int32_t pid) const {
        const UniqueFd fd(linuxio::openAt(rootFd_.get(), RelativePath(pid, "cmdline").text, O_RDONLY | O_NOCTTY));
        if (!fd) return std::nullopt;
        char buffer[4096];
        const ssize_t n = linuxio::readSome(fd.get(), buffer, sizeof buffer);
        if (n < 0) return std::nullopt;
        std::string block(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) == sizeof buffer && linuxio::readWhole(fd.get(), block) < 0)
            return std::nullopt;
        return block;
    }

    // The caller provides the buffer because the name in "out" points into it and has to stay
    // valid after the return.
    bool readStat(std::int32_t pid, char (&buffer)[statCapacity], StatFields& out) const {
        const long n = readInto(rootFd_.get(), RelativePath(pid, "stat").text, buffer, statCapacity);
        if (n <= 0) return false;
        return parseStat(std::string_view(buffer, static_cast<std::size_t>(n)), out);
    }

    bool readStatus(std::int32_t pid, StatusFields& out) const { return readStatus(nullptr, pid, out); }

    bool readStatus(KeptFiles* kept, std::int32_t pid, StatusFields& out) const {
        char buffer[statusCapacity];
        const long n = readRecord(kept, statusFile, pid, buffer, statusCapacity);
        if (n <= 0) return false;
        if (static_cast<std::size_t>(n) == statusCapacity) {
            // Thousands of groups push the memory lines past the buffer; a
            // cut file would read as a footprint of 0.
            const auto whole = readWhole(rootFd_.get(), RelativePath(pid, "status").text);
            if (!whole) return false;
            parseStatus(*whole, out);
            return true;
        }
        parseStatus(std::string_view(buffer, static_cast<std::size_t>(n)), out);
        return true;
    }

    // Fills only the memory figures of `out`: RssAnon, and VmSwap as 0.
    bool readStatm(KeptFiles* kept, std::int32_t pid, StatusFields& out) const {
        char buffer[256];
        const long n = readRecord(kept, statmFile, pid, buffer, sizeof buffer);
        if (n <= 0) return false;
        std::uint64_t pages = 0;
        if (!parseStatm(std::string_view(buffer, static_cast<std::size_t>(n)), pages)) return false;
        out.rssAnonKiB = pages * pageSize_ / 1024;
        out.swapKiB = 0;
        return true;
    }

    bool readUsage(KeptFiles* kept, std::int32_t pid, const StatFields& stat, const StatusFields& status,
                   Usage& out) const {
        char buffer[512];
        const long n = readRecord(kept, ioFile, pid, buffer, sizeof buffer);
        if (n <= 0) return false;
        if (!parseIo(std::string_view(buffer, static_cast<std::size_t>(n)), out.diskRead, out.diskWritten))
            return false;
        out.footprint = (status.rssAnonKiB + status.swapKiB) * 1024;
        out.cpuTicks = stat.utime + stat.stime;
        return true;
    }

    void fillInfo(std::int32_t pid, const StatFields& stat, std::uint32_t uid, BSDInfo& out,
                  bool fullName = true) const {
        out.ppid = stat.ppid;
        out.uid = uid;
        const std::uint64_t hz = ticksPerSecond_;
        // Microseconds since the epoch. Whole seconds and the remainder are scaled apart, which
        // keeps the products small and the fraction exact: at 100 ticks a second, 12345 ticks give
        // 123000000 + 45 * 1000000 / 100 = 123450000 after boot.
        out.startTime = bootTime_ * 1000000 + (stat.startTicks / hz) * 1000000 + (stat.startTicks % hz) * 1000000 / hz;

        // comm holds at most 15 bytes; the executable's file name carries
        // the full name when comm is a cut of it.
        char buffer[4096];
        if (fullName) {
            // When the link cannot be read, the short name from stat is used below.
            if (auto target = readLink(rootFd_.get(), RelativePath(pid, "exe").text, buffer, sizeof buffer)) {
                assignText(out.name, longName(stat.name, *target));
                return;
            }
        }
        assignText(out.name, stat.name);
    }

    std::uint64_t readBootTime() const {
        const auto stat = readWhole(rootFd_.get(), "stat");
        if (!stat) return 0;
        std::string_view rest(*stat);
        // The leading line break anchors the key to a line's start, and 7 is the length of the
        // whole pattern. On failure the boot time is 0, and start times then count from boot.
        const std::size_t at = rest.find("\nbtime ");
        if (at == std::string_view::npos) return 0;
        rest.remove_prefix(at + 7);
        std::uint64_t seconds = 0;
        std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
        return seconds;
    }

    std::string root_;
    UniqueFd rootFd_;
    mutable std::size_t descriptorBudget_ = 0;  // 0: nothing is kept
    // Passes may come from several threads.
    mutable std::mutex keptMutex_;
    mutable std::vector<KeptFiles> kept_;      // by pid
    mutable std::vector<KeptFiles> previous_;  // the last pass's, during a pass
    mutable std::size_t keptOpen_ = 0;
    mutable std::size_t reservedTable_ = 0;
    std::uint64_t ticksPerSecond_ = 100;
    std::uint64_t pageSize_ = 4096;
    std::uint64_t bootTime_ = 0;
};

}  // namespace

std::shared_ptr<const ProcessReader> makeLinuxProcessReader(std::string procRoot) {
    return makeLinuxProcessReader(std::move(procRoot), LinuxProcessReaderOptions{});
}

std::shared_ptr<const ProcessReader> makeLinuxProcessReader(std::string procRoot,
                                                            const LinuxProcessReaderOptions& options) {
    return std::make_shared<LinuxProcessReader>(std::move(procRoot), options);
}

std::size_t keptDescriptors(const ProcessReader& reader) {
    const auto* procReader = dynamic_cast<const LinuxProcessReader*>(&reader);
    return procReader != nullptr ? procReader->keptDescriptors() : 0;
}

const ProcessReader& liveProcessReader() {
    // Created at the first call, which the language makes thread-safe for a local static, and kept
    // until the program exits, so callers may hold on to the reference.
    static const std::shared_ptr<const ProcessReader> reader = makeLinuxProcessReader("/proc");
    return *reader;
}

}  // namespace brenlix
