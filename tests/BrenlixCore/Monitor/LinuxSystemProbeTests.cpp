/*
 * Checks the Linux system probe by writing text files into a fixture tree, building a probe whose
 * proc and sys roots point there, and comparing the parsed result with exact values. Files have to
 * be written before the probe call that reads them. Absent files and malformed text are tested
 * beside good input, to separate a missing figure from a zero one. The volume test compares with a
 * direct disk query, the clock test reads the probe's own clock, and the last test uses the
 * default roots on the running machine.
 */
#include "BrenlixCore/Monitor/Linux/LinuxSystemProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/SystemFixtureTree.h"

namespace brenlix {
namespace {

using testing::SystemFixtureTree;
using Memory = SystemProbe::Memory;

// Meminfo counts are in units of 1024 bytes, so expected values are written as the file's number
// times this.
constexpr std::uint64_t KiB = 1024;

// GoogleTest builds a new fixture object for each test, so a test starts with its own tree. The
// tests that first expect an absent or empty result rely on that.
class LinuxSystemProbeTest : public ::testing::Test {
protected:
    // Builds a new probe per call, so state held by one probe cannot reach the next case of a
    // loop. The clock is left empty here, and the clock test still expects a running time from it.
    std::shared_ptr<const SystemProbe> probe(std::vector<std::string> volumes = {"/"}) const {
        return makeLinuxSystemProbe(
            {.procRoot = tree.proc(), .sysRoot = tree.sys(), .volumePaths = std::move(volumes), .clock = {}});
    }
    SystemFixtureTree tree;
};

// Includes lines with no counterpart in the expected result, such as MemFree, Buffers and
// Zswapped, so the reader has to pick lines by name and not by position.
const char* const fullMeminfo =
    "MemTotal:       16318412 kB\n"
    "MemFree:         1200000 kB\n"
    "MemAvailable:    9000000 kB\n"
    "Buffers:          100000 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        2000000 kB\n"
    "Zswap:             40000 kB\n"
    "Zswapped:         160000 kB\n"
    "Unevictable:        8000 kB\n"
    "SUnreclaim:       200000 kB\n"
    "KernelStack:       20000 kB\n"
    "PageTables:        60000 kB\n"
    "HugePages_Total:       0\n";

TEST_F(LinuxSystemProbeTest, MeminfoLinesAreReadInBytes) {
    tree.write("proc/meminfo", fullMeminfo);
    const auto memory = probe()->memory();
    ASSERT_TRUE(memory);
    // Compares the whole struct, so a value stored in the wrong field fails too. For example, 8000
    // kB of Unevictable must arrive as 8192000 bytes.
    EXPECT_EQ(*memory, (Memory{.total = 16318412 * KiB,
                               .available = 9000000 * KiB,
                               .unevictable = 8000 * KiB,
                               .slabUnreclaimable = 200000 * KiB,
                               .kernelStack = 20000 * KiB,
                               .pageTables = 60000 * KiB,
                               .zswap = 40000 * KiB,
                               .swapTotal = 2097148 * KiB,
                               .swapFree = 2000000 * KiB}));
}

TEST_F(LinuxSystemProbeTest, MalformedMeminfoLinesAreAbsent) {
    struct Case {
        const char* text;
        Memory expected;
    };
    // A bad line costs only its own field: the other line in the text must still be read, and the
    // field of the bad line stays at its default.
    const Case cases[] = {
        // no unit, wrong unit, negative, junk after the number, no colon
        {"MemTotal: 1000 kB\nMemAvailable: 500\n", Memory{.total = 1000 * KiB}},
        {"MemTotal: 1000 kB\nMemAvailable: 500 MB\n", Memory{.total = 1000 * KiB}},
        {"MemTotal: 1000 kB\nMemAvailable: -5 kB\n", Memory{.total = 1000 * KiB}},
        {"MemTotal: 1000 kB\nMemAvailable: 5x kB\n", Memory{.total = 1000 * KiB}},
        {"MemTotal 1000 kB\nMemAvailable: 500 kB", Memory{.available = 500 * KiB}},
        // a count that would overflow in bytes
        {"MemTotal: 18446744073709551615 kB\nSwapFree: 7 kB\n", Memory{.swapFree = 7 * KiB}},
        // the first of two lines counts; a truncated last line still reads
        {"MemTotal: 1000 kB\nMemTotal: 2000 kB\nSwapTotal: 3 kB", Memory{.total = 1000 * KiB, .swapTotal = 3 * KiB}},
    };
    for (const auto& c : cases) {
        tree.write("proc/meminfo", c.text);
        EXPECT_EQ(probe()->memory(), c.expected) << c.text;
    }
}

TEST_F(LinuxSystemProbeTest, MeminfoWithoutKnownLinesOrMissingIsAbsent) {
    // No meminfo file has been written yet. A missing file, a file without known lines and an
    // empty file all give no value at all, not a Memory with empty fields.
    EXPECT_EQ(probe()->memory(), std::nullopt);
    tree.write("proc/meminfo", "garbage\n\n: kB\n");
    EXPECT_EQ(probe()->memory(), std::nullopt);
    tree.write("proc/meminfo", "");
    EXPECT_EQ(probe()->memory(), std::nullopt);
}

TEST_F(LinuxSystemProbeTest, ZramCompressedSizeSumsAllZramDevices) {
    // Without zram devices the sum is 0, unlike the other figures that become absent when there is
    // nothing to read.
    EXPECT_EQ(probe()->zramCompressedBytes(), 0u);
    // The second field is the one summed, here 1024000. The leading spaces must not shift the
    // field count.
    tree.write("sys/block/zram0/mm_stat", "  4096000  1024000  1200000 0 1200000 0 0 0 0\n");
    tree.write("sys/block/zram1/mm_stat", "8192 2048 4096 0 4096 0 0\n");
    // Has no second field, so it adds nothing, yet the other devices still count.
    tree.write("sys/block/zram2/mm_stat", "only-one-field\n");
    tree.write("sys/block/zramx/mm_stat", "1 999 1\n");  // not a zram device name
    tree.write("sys/block/vda/mm_stat", "1 777 1\n");
    EXPECT_EQ(probe()->zramCompressedBytes(), 1024000u + 2048u);
}

TEST_F(LinuxSystemProbeTest, CpuTicksFromAggregateLine) {
    struct Case {
        const char* text;
        std::optional<SystemProbe::CPUTicks> expected;
    };
    const Case cases[] = {
        // user nice system idle iowait irq softirq steal guest guest_nice
        {"cpu  100 20 30 400 50 6 7 8 90 10\ncpu0 1 2 3 4 5 6 7 8 9 10\nintr 1 2 3\n",
         SystemProbe::CPUTicks{.busy = 100 + 20 + 30 + 6 + 7 + 8, .total = 171 + 400 + 50}},
        // an old kernel with only four counters
        {"cpu 10 0 5 85\n", SystemProbe::CPUTicks{.busy = 15, .total = 100}},
        {"cpu 10 0 5\n", std::nullopt},
        {"cpu0 10 0 5 85 0 0 0 0\n", std::nullopt},
        {"cpu 10 x 5 85 0 0 0 0\n", std::nullopt},
        {"cpu 10 -1 5 85 0 0 0 0\n", std::nullopt},
        {"", std::nullopt},
    };
    EXPECT_EQ(probe()->cpuTicks(), std::nullopt);
    for (const auto& c : cases) {
        tree.write("proc/stat", c.text);
        EXPECT_EQ(probe()->cpuTicks(), c.expected) << c.text;
    }
}

TEST_F(LinuxSystemProbeTest, MemoryStallReadsTenSecondAverages) {
    struct Case {
        const char* text;
        std::optional<SystemProbe::MemoryStall> expected;
    };
    const Case cases[] = {
        {"some avg10=12.50 avg60=3.00 avg300=1.00 total=99\n"
         "full avg10=4.25 avg60=1.00 avg300=0.50 total=12\n",
         SystemProbe::MemoryStall{12.5, 4.25}},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", SystemProbe::MemoryStall{0, std::nullopt}},
        {"full avg10=40.00 avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"some avg10=abc avg60=0.00 avg300=0.00 total=0\n"
         "full avg10=1.00 avg60=0.00 avg300=0.00 total=0\n",
         std::nullopt},
        {"some avg60=1.00 avg10=2.00\n", std::nullopt},
        {"", std::nullopt},
    };
    EXPECT_EQ(probe()->memoryStall(), std::nullopt);
    for (const auto& c : cases) {
        tree.write("proc/pressure/memory", c.text);
        EXPECT_EQ(probe()->memoryStall(), c.expected) << c.text;
    }
}

TEST_F(LinuxSystemProbeTest, ThermalZonesWithTheirTripPoints) {
    EXPECT_TRUE(probe()->thermalZones().empty());
    tree.write("sys/class/thermal/thermal_zone0/temp", "45000\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "90000\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_1_type", "critical\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_1_temp", "105000\n");
    // a trip whose temperature cannot be read is left out, later ones stay
    tree.write("sys/class/thermal/thermal_zone0/trip_point_2_type", "hot\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_2_temp", "n/a\n");
    // Follows the unreadable trip 2, so the reader must not stop at the first gap. The negative
    // temperature has to come through unchanged.
    tree.write("sys/class/thermal/thermal_zone0/trip_point_3_type", "active\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_3_temp", "-274000\n");
    // a zone without readable temperature is skipped
    tree.write("sys/class/thermal/thermal_zone1/temp", "\n");
    // Valid trip points do not save a zone whose own temperature is blank.
    tree.write("sys/class/thermal/thermal_zone1/trip_point_0_type", "critical\n");
    tree.write("sys/class/thermal/thermal_zone1/trip_point_0_temp", "0\n");
    // cooling devices are not zones
    tree.write("sys/class/thermal/cooling_device0/temp", "99000\n");
    const auto zones = probe()->thermalZones();
    ASSERT_EQ(zones.size(), 1u);
    // Temperatures stay in the file's thousandths of a degree, so 45000 means 45 °C. Trips are
    // expected in index order 0, 1, 3.
    EXPECT_EQ(zones[0],
              (SystemProbe::ThermalZone{45000, {{"passive", 90000}, {"critical", 105000}, {"active", -274000}}}));
}

TEST_F(LinuxSystemProbeTest, GpuBusyPercentOfEveryCardThatReportsOne) {
    EXPECT_TRUE(probe()->gpuBusyPercents().empty());
    tree.write("sys/class/drm/card0/device/gpu_busy_percent", "12\n");
    tree.write("sys/class/drm/card1/device/gpu_busy_percent", "47\n");
    tree.write("sys/class/drm/card2/device/vendor", "0x8086\n");  // no figure
    tree.write("sys/class/drm/card3/device/gpu_busy_percent", "busy\n");
    tree.write("sys/class/drm/card0-DP-1/device/gpu_busy_percent", "99\n");  // a connector
    tree.write("sys/class/drm/renderD128/device/gpu_busy_percent", "98\n");
    auto values = probe()->gpuBusyPercents();
    // Sorted so that the check does not depend on the order in which the cards are found.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<double>{12, 47}));
}

TEST_F(LinuxSystemProbeTest, BlockStatisticsOfRealDisksOnly) {
    EXPECT_EQ(probe()->blockStorageBytes(), std::nullopt);
    // The third field counts sectors read and the seventh sectors written, here 2087426 and
    // 758456.
    const char* stat =
        "   14687     7461  2087426    33005     2721     4891   758456     2710        0    11148    36807\n";
    tree.mkdir("sys/devices/pci0000:00/virtio1");
    tree.write("sys/block/vda/stat", stat);
    // The target is relative to the link's own folder, so it climbs from sys/block/vda to sys and
    // reaches the folder created above. The next disk has a plain device folder instead, and both
    // forms must count as real.
    tree.symlink("../../devices/pci0000:00/virtio1", "sys/block/vda/device");
    tree.write("sys/block/nvme0n1/stat", "1 0 100 0 1 0 200 0 0 0 0\n");
    tree.mkdir("sys/block/nvme0n1/device");
    // virtual devices have no device link and would count twice
    tree.write("sys/block/loop0/stat", "1 0 999999 0 1 0 999999 0 0 0 0\n");
    tree.write("sys/block/dm-0/stat", "1 0 999999 0 1 0 999999 0 0 0 0\n");
    // a real disk whose statistics are malformed or missing is left out
    tree.write("sys/block/sdb/stat", "1 0 oops 0 1 0 5 0\n");
    tree.mkdir("sys/block/sdb/device");
    tree.write("sys/block/sdc/stat", "1 0 5\n");
    tree.mkdir("sys/block/sdc/device");
    tree.mkdir("sys/block/sdd/device");
    EXPECT_EQ(probe()->blockStorageBytes(),
              (SystemProbe::BlockBytes{(2087426ULL + 100) * 512, (758456ULL + 200) * 512}));
}

TEST_F(LinuxSystemProbeTest, BlockStatisticsWithoutRealDiskAreAbsent) {
    tree.write("sys/block/loop0/stat", "1 0 10 0 1 0 10 0 0 0 0\n");
    // Absent and not zero, since a zero would look like a real disk that has been idle.
    EXPECT_EQ(probe()->blockStorageBytes(), std::nullopt);
}

TEST_F(LinuxSystemProbeTest, DataVolumeTriesPathsInOrder) {
    const auto missing = (tree.root() / "no-such-folder").string();
    // The first path does not exist, so the probe must move on to the second. When no path works,
    // as in the last check, the result is absent.
    const auto volume = probe({missing, tree.root().string()})->dataVolume();
    const auto direct = DiskSpace::volume(tree.root().string());
    ASSERT_TRUE(volume && direct);
    EXPECT_EQ(volume->total, direct->total);  // free moves with other writers
    EXPECT_EQ(probe({missing})->dataVolume(), std::nullopt);
}

TEST_F(LinuxSystemProbeTest, MonotonicClockNeverGoesBack) {
    const auto live = probe();
    const auto first = live->monotonicNanoseconds();
    EXPECT_GT(first, 0u);
    // Two quick readings may be equal, so only a step backwards fails.
    EXPECT_GE(live->monotonicNanoseconds(), first);
}

// The running machine, read through the same code.
TEST(LinuxSystemProbeLive, ReadsThisMachine) {
    const auto live = makeLinuxSystemProbe();
    const auto memory = live->memory();
    ASSERT_TRUE(memory);
    // The struct and its total are separate optionals, and both must hold a value before the total
    // is read.
    ASSERT_TRUE(memory->total);
    EXPECT_GT(*memory->total, 0u);
    const auto ticks = live->cpuTicks();
    ASSERT_TRUE(ticks);
    // Total also contains idle and iowait time, so it exceeds busy once the machine has been idle
    // for at least one tick.
    EXPECT_GT(ticks->total, ticks->busy);
}

}  // namespace
}  // namespace brenlix
