/*
 * Answers each query by reading small kernel text files afresh under two configurable roots, so
 * nothing is cached between calls and the sole state is the options fixed at construction. Text
 * passes from readFile through forEachLine or fields to parseNumber, whose views point into the
 * buffer the query holds. CPU ticks and block bytes are running totals, so a rate needs two
 * readings and a subtraction by the caller. A file that is missing or malformed gives an absent
 * value or a skipped entry, except for the zram total, where 0 stands for both none and
 * unreadable.
 */
#include "BrenlixCore/Monitor/Linux/LinuxSystemProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cctype>
#include <charconv>
#include <string_view>
#include <utility>

#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix {
namespace {

namespace linuxio = quorvel::linuxio;

// Reads at most `limit` bytes of a small kernel file; nothing on failure.
std::optional<std::string> readFile(const std::string& path, std::size_t limit = 64 * 1024) {
    // Only a negative result counts as failure. A result of 0 still gives an engaged optional, so
    // the parsers have to cope with empty text.
    std::string text;
    if (linuxio::readFile(path.c_str(), text, limit) < 0) return std::nullopt;
    return text;
}

// Returns a view into the caller's buffer. The casts matter because isspace is undefined for a
// negative char.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The whole of `s` as a number; anything else (sign, junk, overflow) fails.
template <typename Number>
std::optional<Number> parseNumber(std::string_view s) {
    // Sysfs values end in a newline, which would fail the whole-match test below: "45000\n" gives
    // 45000 once trimmed.
    s = trim(s);
    Number value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end check is what
    // rejects "12kB". A leading minus is accepted for signed and floating types, which
    // temperatures below zero rely on, and refused for unsigned ones.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

// Splits at runs of blanks.
std::vector<std::string_view> fields(std::string_view line) {
    // The pieces point into `line`, so its text must outlive them. A newline counts as a blank, so
    // a one-line file can be passed whole.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Trailing blanks leave start equal to i at the end of the line; the test keeps that from
        // adding an empty field.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A return inside the visitor skips just that line; there is no early stop. Text ending in a
// newline yields no extra line, so "a\nb\n" visits "a" and "b", while an empty line in the middle
// is visited.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        visit(text.substr(0, end));
        // Must come before the removal: npos + 1 wraps to 0, so nothing would be removed and the
        // last line would be visited forever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The names in a folder; empty when it cannot be listed.
std::vector<linuxio::DirEntry> entriesOf(const std::string& dir) {
    std::vector<linuxio::DirEntry> entries;
    const linuxio::UniqueFd fd(linuxio::openAt(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY));
    if (fd) linuxio::listEntries(fd.get(), entries);
    return entries;
}

// Paths of the entries of `dir` whose name is `prefix` followed by digits.
std::vector<std::string> numberedEntries(const std::string& dir, std::string_view prefix) {
    std::vector<std::string> out;
    for (const linuxio::DirEntry& entry : entriesOf(dir)) {
        const std::string_view name = entry.name;
        // The bare prefix is refused here, since the digit test below would accept an empty
        // suffix.
        if (name.size() <= prefix.size() || !name.starts_with(prefix)) continue;
        bool digits = true;
        // With the prefix "card", "card0" passes but a connector such as "card0-DP-1" does not, so
        // a GPU is not counted again for its outputs.
        for (char c : name.substr(prefix.size())) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) out.push_back(dir + "/" + entry.name);
    }
    return out;
}

class LinuxSystemProbe final : public SystemProbe {
public:
    explicit LinuxSystemProbe(LinuxSystemProbeOptions options) : options_(std::move(options)) {
        // The home folder is looked up once: a password-database lookup per
        // sample reads and parses /etc/passwd every two seconds.
        if (options_.volumePaths.empty()) options_.volumePaths = {DiskSpace::dataVolumePath(), "/"};
    }

    // A key the kernel does not report leaves its own field empty; the whole result is absent only
    // when no known key could be read.
    std::optional<Memory> memory() const override {
        const auto text = readFile(options_.procRoot + "/meminfo");
        if (!text) return std::nullopt;
        Memory memory;
        bool any = false;
        forEachLine(*text, [&](std::string_view line) {
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) return;
            const std::string_view key = line.substr(0, colon);
            const auto parts = fields(line.substr(colon + 1));
            // Only figures in kB are used; a line in other units is malformed here.
            if (parts.size() != 2 || parts[1] != "kB") return;
            const auto kib = parseNumber<std::uint64_t>(parts[0]);
            // Bounds the figure so that the multiplication below cannot wrap; a larger one is
            // dropped like an unreadable line.
            if (!kib || *kib > UINT64_MAX / 1024) return;
            const std::uint64_t bytes = *kib * 1024;
            // Stays null for keys that are not wanted. "MemTotal: 2048 kB" points it at the total,
            // which then receives 2048 * 1024 = 2097152.
            std::optional<std::uint64_t>* slot = nullptr;
            if (key == "MemTotal")
                slot = &memory.total;
            else if (key == "MemAvailable")
                slot = &memory.available;
            else if (key == "Unevictable")
                slot = &memory.unevictable;
            else if (key == "SUnreclaim")
                slot = &memory.slabUnreclaimable;
            else if (key == "KernelStack")
                slot = &memory.kernelStack;
            else if (key == "PageTables")
                slot = &memory.pageTables;
            else if (key == "Zswap")
                slot = &memory.zswap;
            else if (key == "SwapTotal")
                slot = &memory.swapTotal;
            else if (key == "SwapFree")
                slot = &memory.swapFree;
            // The first line for a key wins; a repeated one changes nothing.
            if (slot && !*slot) {
                *slot = bytes;
                any = true;
            }
        });
        if (!any) return std::nullopt;
        return memory;
    }

    std::uint64_t zramCompressedBytes() const override {
        std::uint64_t total = 0;
        for (const auto& dev : numberedEntries(options_.sysRoot + "/block", "zram")) {
            const auto text = readFile(dev + "/mm_stat");
            if (!text) continue;
            // orig_data_size compr_data_size mem_used_total ...
            const auto parts = fields(*text);
            if (parts.size() < 2) continue;
            if (const auto compressed = parseNumber<std::uint64_t>(parts[1])) {
                // An unsigned sum that wraps comes out smaller than the old total, so it is pinned
                // at the maximum and stays there for the remaining devices.
                total = total + *compressed < total ? UINT64_MAX : total + *compressed;
            }
        }
        return total;
    }

    std::optional<CPUTicks> cpuTicks() const override {
        // The first line is the aggregate; the rest of the file can be long.
        const auto text = readFile(options_.procRoot + "/stat", 4096);
        if (!text) return std::nullopt;
        // Without a newline in the text, find gives npos and substr takes everything.
        const std::string_view first = std::string_view(*text).substr(0, text->find('\n'));
        const auto parts = fields(first);
        // Needs the label and at least the four counters up to idle. The label must match exactly,
        // so a per-core "cpu0" line is refused.
        if (parts.size() < 5 || parts[0] != "cpu") return std::nullopt;
        // user nice system idle iowait irq softirq steal; guest time is
        // already inside user and nice.
        std::uint64_t value[8] = {};
        // Columns that are not printed stay 0, and those after steal, the guest times, are left
        // out so they are not counted twice.
        const std::size_t count = std::min<std::size_t>(parts.size() - 1, 8);
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = parseNumber<std::uint64_t>(parts[i + 1]);
            if (!v) return std::nullopt;
            value[i] = *v;
        }
        // Time waiting for I/O counts as idle. "cpu 100 5 50 800 20 3 2 0" gives busy 160 and idle
        // 820, returned as 160 of 980.
        const std::uint64_t busy = value[0] + value[1] + value[2] + value[5] + value[6] + value[7];
        const std::uint64_t idle = value[3] + value[4];
        return CPUTicks{busy, busy + idle};
    }

    std::optional<MemoryStall> memoryStall() const override {
        // Kernels built without it lack the file or refuse to read it.
        const auto text = readFile(options_.procRoot + "/pressure/memory");
        if (!text) return std::nullopt;
        std::optional<double> some;
        std::optional<double> full;
        forEachLine(*text, [&](std::string_view line) {
            const auto parts = fields(line);
            // The figure is expected right after the label: "some avg10=1.50 avg60=0.80" yields
            // "1.50" from position 6. Taking substr(0, 6) of a shorter field is harmless, as it is
            // cut to the field's length.
            if (parts.size() < 2 || parts[1].substr(0, 6) != "avg10=") return;
            const auto value = parseNumber<double>(parts[1].substr(6));
            if (!value) return;
            if (parts[0] == "some")
                some = value;
            else if (parts[0] == "full")
                full = value;
        });
        // "some" is required, while a missing "full" is passed on as absent.
        if (!some) return std::nullopt;
        return MemoryStall{*some, full};
    }

    std::vector<ThermalZone> thermalZones() const override {
        std::vector<ThermalZone> zones;
        for (const auto& dir : numberedEntries(options_.sysRoot + "/class/thermal", "thermal_zone")) {
            const auto temp = readFile(dir + "/temp");
            // The kernel reports thousandths of a degree and the figure is kept in that unit, so
            // 45000 means 45 °C.
            const auto temperature = temp ? parseNumber<std::int64_t>(*temp) : std::nullopt;
            if (!temperature) continue;
            ThermalZone zone{*temperature, {}};
            for (int index = 0;; ++index) {
                const std::string base = dir + "/trip_point_" + std::to_string(index);
                const auto type = readFile(base + "_type");
                // The count of trip points is not known beforehand, so the first index without a
                // type file ends the search. An unreadable temperature skips just its own trip
                // point.
                if (!type) break;
                const auto tripTemp = readFile(base + "_temp");
                const auto value = tripTemp ? parseNumber<std::int64_t>(*tripTemp) : std::nullopt;
                if (!value) continue;
                // The name is copied because the trimmed view points into `type`, which ends with
                // this iteration.
                zone.trips.push_back(TripPoint{std::string(trim(*type)), *value});
            }
            zones.push_back(std::move(zone));
        }
        return zones;
    }

    std::vector<double> gpuBusyPercents() const override {
        std::vector<double> values;
        for (const auto& card : numberedEntries(options_.sysRoot + "/class/drm", "card")) {
            const auto text = readFile(card + "/device/gpu_busy_percent");
            // Cards without this file add nothing, so a position in the result is not a card
            // number: if card1 alone reports 37, the result is {37}.
            if (!text) continue;
            if (const auto value = parseNumber<double>(*text)) values.push_back(*value);
        }
        return values;
    }

    std::optional<BlockBytes> blockStorageBytes() const override {
        const std::string block = options_.sysRoot + "/block";
        const linuxio::UniqueFd blockFd(linuxio::openAt(AT_FDCWD, block.c_str(), O_RDONLY | O_DIRECTORY));
        if (!blockFd) return std::nullopt;
        std::vector<linuxio::DirEntry> disks;
        linuxio::listEntries(blockFd.get(), disks);
        BlockBytes bytes;
        bool any = false;
        for (const linuxio::DirEntry& disk : disks) {
            // Only disks backed by a device: loop, zram, dm and md have none
            // and would count the same bytes twice.
            struct stat link {};
            // Resolved relative to the open folder. Not following the link means its presence is
            // enough, wherever it leads.
            if (::fstatat(blockFd.get(), (disk.name + "/device").c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const auto text = readFile(block + "/" + disk.name + "/stat");
            if (!text) continue;
            const auto parts = fields(*text);
            if (parts.size() < 7) continue;
            const auto readSectors = parseNumber<std::uint64_t>(parts[2]);
            const auto writtenSectors = parseNumber<std::uint64_t>(parts[6]);
            if (!readSectors || !writtenSectors) continue;
            // These counters use 512-byte units whatever the device's own sector size: 2048
            // sectors are 1048576 bytes.
            bytes.read += *readSectors * 512;
            bytes.written += *writtenSectors * 512;
            any = true;
        }
        // Keeps "no usable disk" apart from disks that have moved 0 bytes.
        if (!any) return std::nullopt;
        return bytes;
    }

    std::optional<DiskSpace::Volume> dataVolume() const override {
        for (const auto& path : options_.volumePaths) {
            if (auto volume = DiskSpace::volume(path)) return volume;
        }
        return std::nullopt;
    }

    std::uint64_t monotonicNanoseconds() const override {
        if (options_.clock) return options_.clock();
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The seconds are widened before multiplying, so the product is computed in 64 bits: 2 s
        // and 500 ns give 2000000500.
        return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(now.tv_nsec);
    }

private:
    LinuxSystemProbeOptions options_;
};

}  // namespace

std::shared_ptr<const SystemProbe> makeLinuxSystemProbe(LinuxSystemProbeOptions options) {
    return std::make_shared<LinuxSystemProbe>(std::move(options));
}

std::shared_ptr<const SystemProbe> makeSystemProbe() {
    return makeLinuxSystemProbe();
}

}  // namespace brenlix
