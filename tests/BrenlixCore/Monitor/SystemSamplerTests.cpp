/*
 * Tests SystemSampler on three levels: its static rules on hand-made values, its sampling through
 * a FakeProbe, and the Linux probe reading either a fixture tree or the running machine. CPU load
 * and disk rates need two reads, so tests take a first sample as the baseline, then move the
 * counters and the clock and sample again. sample() and glance() keep separate baselines, which
 * makes the order of calls matter. The last tests cover the raw words of the enums and the memory
 * fraction.
 */
#include "BrenlixCore/Monitor/SystemSampler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/Linux/LinuxSystemProbe.h"
#include "BrenlixCore/Monitor/LiveProc.h"
#include "BrenlixCore/Monitor/SystemFixtureTree.h"

namespace brenlix {
namespace {

using Memory = SystemProbe::Memory;
using Stall = SystemProbe::MemoryStall;
using Ticks = SystemProbe::CPUTicks;
using Zone = SystemProbe::ThermalZone;

constexpr std::uint64_t GiB = 1024ULL * 1024 * 1024;

// A probe whose figures the test sets between calls.
class FakeProbe final : public SystemProbe {
public:
    // Fields left alone describe a machine where nothing can be read: the optionals and lists are
    // empty and zram is 0.
    std::optional<Memory> memoryValue;
    std::uint64_t zram = 0;
    std::optional<Ticks> ticks;
    std::optional<MemoryStall> stall;
    std::vector<ThermalZone> zones;
    std::vector<double> gpus;
    std::optional<BlockBytes> disk;
    std::optional<DiskSpace::Volume> volume;
    // Time stands still unless a test adds nanoseconds to it, so the interval behind each rate is
    // exact.
    std::uint64_t now = 1'000'000'000;

    std::optional<Memory> memory() const override { return memoryValue; }
    std::uint64_t zramCompressedBytes() const override { return zram; }
    std::optional<CPUTicks> cpuTicks() const override { return ticks; }
    std::optional<MemoryStall> memoryStall() const override { return stall; }
    std::vector<ThermalZone> thermalZones() const override { return zones; }
    std::vector<double> gpuBusyPercents() const override { return gpus; }
    std::optional<BlockBytes> blockStorageBytes() const override { return disk; }
    std::optional<DiskSpace::Volume> dataVolume() const override { return volume; }
    std::uint64_t monotonicNanoseconds() const override { return now; }
};

// Keeps an absent load readable in a failure message.
std::string show(const std::optional<double>& value) {
    return value ? std::to_string(*value) : "absent";
}

TEST(SystemSamplerRules, MemoryFigures) {
    struct Case {
        const char* name;
        std::optional<Memory> memory;
        std::uint64_t zram;
        SystemSampler::MemoryFigures expected;
    };
    // In the complete row, wired is 1 + 20 + 300 + 4000 = 4321 and compressed is zswap plus zram,
    // 50000 + 600000. Without a memory report even a known zram size is dropped. Available 200 of
    // 100 must not become an unsigned 100 - 200, which would wrap to a huge figure. Swap with no
    // free line counts as nothing used rather than all 50.
    const Case cases[] = {
        {"unreadable report", std::nullopt, 5000, {}},
        {"complete",
         Memory{.total = 16 * GiB,
                .available = 10 * GiB,
                .unevictable = 1,
                .slabUnreclaimable = 20,
                .kernelStack = 300,
                .pageTables = 4000,
                .zswap = 50000,
                .swapTotal = 2 * GiB,
                .swapFree = GiB},
         600000,
         {.total = 16 * GiB, .used = 6 * GiB, .compressed = 650000, .wired = 4321, .swapUsed = GiB}},
        {"available above total never wraps",
         Memory{.total = 100, .available = 200, .swapTotal = 10, .swapFree = 20},
         0,
         {.total = 100}},
        {"no available line leaves used unknown",
         Memory{.total = 100, .kernelStack = 7},
         0,
         {.total = 100, .wired = 7}},
        {"no zswap line counts zram alone",
         Memory{.total = 100, .available = 40},
         9,
         {.total = 100, .used = 60, .compressed = 9}},
        {"swap without its free line",
         Memory{.total = 100, .available = 40, .swapTotal = 50},
         0,
         {.total = 100, .used = 60}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemSampler::memoryFigures(c.memory, c.zram), c.expected) << c.name;
    }
}

TEST(SystemSamplerRules, PressureFromStallOrAvailableMemory) {
    struct Case {
        const char* name;
        std::optional<Stall> stall;
        std::optional<Memory> memory;
        MemoryPressure expected;
    };
    // With 90 percent available, the rows using this can get their pressure only from the stall
    // figures.
    const Memory plenty{.total = 1000, .available = 900};
    // The stall pair is the some figure, then the full one: full at 10 or more is critical,
    // otherwise some at 10 or more is a warning. Without stall figures the available share
    // decides: 50 of 1001 is 4.995 percent and critical, 50 of 1000 is exactly 5 and a warning. A
    // total of 0 or a missing available figure leaves no share to judge, so the result is normal.
    const Case cases[] = {
        {"full stall at 10", Stall{0, 10.0}, plenty, MemoryPressure::critical},
        {"full stall wins over some", Stall{80, 25.0}, plenty, MemoryPressure::critical},
        {"some stall at 10", Stall{10.0, 9.99}, plenty, MemoryPressure::warning},
        {"some stall without a full line", Stall{55, std::nullopt}, plenty, MemoryPressure::warning},
        {"stall just below", Stall{9.99, 9.99}, plenty, MemoryPressure::normal},
        // the stall figures decide even when memory is nearly gone
        {"stall rules over available", Stall{0, 0.0}, Memory{.total = 1000, .available = 1}, MemoryPressure::normal},
        {"no stall: below 5 percent", std::nullopt, Memory{.total = 1000, .available = 49}, MemoryPressure::critical},
        {"no stall: just below 5 percent", std::nullopt, Memory{.total = 1001, .available = 50},
         MemoryPressure::critical},
        {"no stall: exactly 5 percent", std::nullopt, Memory{.total = 1000, .available = 50}, MemoryPressure::warning},
        {"no stall: below 10 percent", std::nullopt, Memory{.total = 1000, .available = 99}, MemoryPressure::warning},
        {"no stall: exactly 10 percent", std::nullopt, Memory{.total = 1000, .available = 100}, MemoryPressure::normal},
        {"no stall: large machine", std::nullopt, Memory{.total = 1ULL << 50, .available = (1ULL << 50) / 20 - 1},
         MemoryPressure::critical},
        {"no stall: total 0", std::nullopt, Memory{.total = 0, .available = 0}, MemoryPressure::normal},
        {"no stall: no available line", std::nullopt, Memory{.total = 1000}, MemoryPressure::normal},
        {"nothing readable", std::nullopt, std::nullopt, MemoryPressure::normal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemSampler::pressure(c.stall, c.memory), c.expected) << c.name;
    }
}

TEST(SystemSamplerRules, ThermalFromReachedTripPoints) {
    struct Case {
        const char* name;
        std::vector<Zone> zones;
        ThermalLevel expected;
    };
    // Temperatures are in thousandths of a degree Celsius, so 80000 is 80 degrees. The active trip
    // only concerns a fan and raises no level.
    const std::vector<SystemProbe::TripPoint> laptop = {
        {"active", 60000}, {"passive", 80000}, {"hot", 95000}, {"critical", 105000}};
    // A trip counts as reached when the temperature equals it. With several zones the most severe
    // result wins: 99000 passes hot at 95000 but not critical at 105000, hence serious. The order
    // of the trips must not matter either: 100000 passes both hot and passive, and hot decides.
    const Case cases[] = {
        {"no zones", {}, ThermalLevel::nominal},
        {"zone without trips", {Zone{120000, {}}}, ThermalLevel::nominal},
        {"cool", {Zone{40000, laptop}}, ThermalLevel::nominal},
        {"fan trip only", {Zone{70000, laptop}}, ThermalLevel::nominal},
        {"passive reached exactly", {Zone{80000, laptop}}, ThermalLevel::fair},
        {"hot", {Zone{96000, laptop}}, ThermalLevel::serious},
        {"critical", {Zone{105000, laptop}}, ThermalLevel::critical},
        {"hottest zone counts", {Zone{40000, laptop}, Zone{99000, laptop}, Zone{81000, laptop}}, ThermalLevel::serious},
        {"trips out of order",
         {Zone{100000, {{"critical", 110000}, {"hot", 90000}, {"passive", 50000}}}},
         ThermalLevel::serious},
        {"unused trip marker", {Zone{-300000, {{"critical", -274000}}}}, ThermalLevel::nominal},
        {"unknown trip type", {Zone{50000, {{"bogus", 1000}}}}, ThermalLevel::nominal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemSampler::thermal(c.zones), c.expected) << c.name;
    }
}

TEST(SystemSamplerRules, GpuUtilizationIsTheLargest) {
    // An empty list means no reading and stays absent, whereas an idle GPU at 0 is a real value.
    // The pair is tried in both orders so that taking just the first or last entry would fail.
    EXPECT_EQ(SystemSampler::gpuUtilization({}), std::nullopt);
    EXPECT_EQ(SystemSampler::gpuUtilization({12, 47}), 47.0);
    EXPECT_EQ(SystemSampler::gpuUtilization({47, 12}), 47.0);
    EXPECT_EQ(SystemSampler::gpuUtilization({0}), 0.0);
}

// Each row is one read of the counters and the load it must give.
TEST(SystemSamplerRules, CpuLoadSequence) {
    struct Step {
        const char* name;
        std::optional<Ticks> read;
        std::optional<double> load;
    };
    // Load is the growth of busy over the growth of total: {100, 1000} to {150, 1200} is 50 of
    // 200, or 25. The failed read leaves {150, 1200} in place, so {250, 1400} gives 100 of 200. A
    // counter that falls gives no load but becomes the new baseline, so {300, 1600} is measured
    // from {200, 1500}. Growth of 90 busy in 50 total is capped at 100.
    const Step steps[] = {
        {"first read primes", Ticks{100, 1000}, std::nullopt},
        {"a quarter busy", Ticks{150, 1200}, 25.0},
        {"no new ticks", Ticks{150, 1200}, std::nullopt},
        {"failed read keeps the baseline", std::nullopt, std::nullopt},
        {"measured from the kept baseline", Ticks{250, 1400}, 50.0},
        {"busy went back", Ticks{200, 1500}, std::nullopt},
        {"measured from the lower busy", Ticks{300, 1600}, 100.0},
        {"total went back", Ticks{310, 1000}, std::nullopt},
        {"busy grew more than total", Ticks{400, 1050}, 100.0},
        {"idle only", Ticks{400, 2050}, 0.0},
        {"counter wrapped above int64", Ticks{400, std::numeric_limits<std::uint64_t>::max()}, std::nullopt},
    };
    // Lives outside the loop because cpuLoad updates it on each usable read. The rows therefore
    // depend on their order, and inserting one changes the expected load of the next.
    std::optional<Ticks> baseline;
    for (const auto& step : steps) {
        const auto load = SystemSampler::cpuLoad(baseline, step.read);
        EXPECT_EQ(load, step.load) << step.name << ": got " << show(load);
        if (load) {
            EXPECT_GE(*load, 0.0);
            EXPECT_LE(*load, 100.0);
        }
    }
}

// Starts from a machine with 12 of 16 GiB available and a known volume. Ticks and disk counters
// stay unset until a test supplies them.
class SystemSamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        probe->memoryValue = Memory{.total = 16 * GiB, .available = 12 * GiB};
        probe->volume = DiskSpace::Volume{.free = 100, .total = 1000};
    }
    // Declared before the sampler, which is built from it. Both share the same object, so a field
    // set here is what the next sample reads.
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    SystemSampler sampler{probe};
};

TEST_F(SystemSamplerTest, FirstSampleHasNoRatesSecondHasThem) {
    // Counters of zero are a valid baseline, not a sign of a failed read.
    probe->ticks = Ticks{0, 0};
    probe->disk = SystemProbe::BlockBytes{1000, 5000};
    const auto first = sampler.sample();
    EXPECT_EQ(first.cpuLoad, std::nullopt);
    EXPECT_EQ(first.diskReadPerSecond, std::nullopt);
    EXPECT_EQ(first.diskWritePerSecond, std::nullopt);

    probe->ticks = Ticks{30, 200};
    probe->disk = SystemProbe::BlockBytes{3000, 5000 + 1'000'000};
    // Two seconds pass, so 2000 bytes read become 1000 per second and 1'000'000 written become
    // 500000. The load is 30 of 200 ticks, or 15.
    probe->now += 2'000'000'000;
    const auto second = sampler.sample();
    EXPECT_EQ(second.cpuLoad, 15.0);
    EXPECT_EQ(second.diskReadPerSecond, 1000.0);
    EXPECT_EQ(second.diskWritePerSecond, 500000.0);
}

TEST_F(SystemSamplerTest, GlancesAndSamplesKeepTheirOwnBaselines) {
    probe->ticks = Ticks{0, 0};
    probe->disk = SystemProbe::BlockBytes{0, 0};
    // Sets only the baseline of sample(), at zero ticks and zero bytes.
    sampler.sample();
    EXPECT_EQ(sampler.glance().cpuLoad, std::nullopt);  // the glance's own first read

    // Glances in between see only their own intervals.
    probe->ticks = Ticks{100, 100};
    // Measured from the previous glance: 100 busy of 100 total here, then 0 of 100 for the next
    // one.
    EXPECT_EQ(sampler.glance().cpuLoad, 100.0);
    probe->ticks = Ticks{100, 200};
    EXPECT_EQ(sampler.glance().cpuLoad, 0.0);
    probe->ticks = Ticks{100, 400};

    probe->disk = SystemProbe::BlockBytes{4000, 8000};
    // Four seconds turn 4000 and 8000 bytes into 1000 and 2000 per second.
    probe->now += 4'000'000'000;
    const auto stats = sampler.sample();
    EXPECT_EQ(stats.cpuLoad, 25.0);  // 100 of 400 since the first sample
    EXPECT_EQ(stats.diskReadPerSecond, 1000.0);
    EXPECT_EQ(stats.diskWritePerSecond, 2000.0);

    // And samples do not move the glance's baseline.
    probe->ticks = Ticks{500, 800};
    // Moves the sample baseline to {500, 800}. Had the glance shared it, the load below would be
    // 100 of 400, or 25, instead of 50.
    sampler.sample();
    probe->ticks = Ticks{600, 1200};
    EXPECT_EQ(sampler.glance().cpuLoad, 50.0);  // 500 of 1000 since the last glance
}

TEST_F(SystemSamplerTest, DiskCounterGoingBackBecomesTheNewBaseline) {
    struct Step {
        std::optional<SystemProbe::BlockBytes> disk;
        std::uint64_t advance;
        std::optional<double> read;
        std::optional<double> write;
    };
    // One counter going back voids both rates: in the second row reads fall to 5'000, and the
    // write rate is absent although writes grew. The third row is then measured from that row. In
    // the last row 2'000 bytes were read since the last readable state two seconds earlier, giving
    // 1000; had the unreadable step moved the clock baseline, it would be 2000.
    const Step steps[] = {
        {SystemProbe::BlockBytes{10'000, 10'000}, 0, std::nullopt, std::nullopt},
        {SystemProbe::BlockBytes{5'000, 20'000}, 1'000'000'000, std::nullopt, std::nullopt},
        {SystemProbe::BlockBytes{6'000, 20'500}, 1'000'000'000, 1000.0, 500.0},
        {SystemProbe::BlockBytes{7'000, 20'400}, 1'000'000'000, std::nullopt, std::nullopt},
        {SystemProbe::BlockBytes{7'000, 20'400}, 0, std::nullopt, std::nullopt},  // no time passed
        {std::nullopt, 1'000'000'000, std::nullopt, std::nullopt},                // unreadable keeps the baseline
        {SystemProbe::BlockBytes{9'000, 20'400}, 1'000'000'000, 1000.0, 0.0},
    };
    int index = 0;
    for (const auto& step : steps) {
        probe->disk = step.disk;
        probe->now += step.advance;
        const auto stats = sampler.sample();
        EXPECT_EQ(stats.diskReadPerSecond, step.read) << "step " << index;
        EXPECT_EQ(stats.diskWritePerSecond, step.write) << "step " << index;
        ++index;
    }
}

TEST_F(SystemSamplerTest, SampleCarriesEveryFigure) {
    // Each sum can be traced: wired is 10 + 20 + 30 + 40 = 100, and compressed is 1000 from zswap
    // plus 500 from zram.
    probe->memoryValue = Memory{.total = 8 * GiB,
                                .available = 2 * GiB,
                                .unevictable = 10,
                                .slabUnreclaimable = 20,
                                .kernelStack = 30,
                                .pageTables = 40,
                                .zswap = 1000,
                                .swapTotal = GiB,
                                .swapFree = GiB / 2};
    probe->zram = 500;
    // Some at 11 passes 10 while full at 2 does not, so the pressure is a warning. A quarter of
    // the memory is available, which alone would give normal.
    probe->stall = Stall{11, 2.0};
    probe->zones = {Zone{85000, {{"passive", 80000}}}};
    probe->gpus = {12, 47};
    const auto stats = sampler.sample();
    // Starts from defaults, so the fields not set below, the CPU load and the disk rates, must
    // come back absent. Comparing the whole struct also catches a figure that is filled
    // unexpectedly.
    SystemStats expected;
    expected.memoryTotal = 8 * GiB;
    expected.memoryUsed = 6 * GiB;
    expected.memoryCompressed = 1500;
    expected.memoryWired = 100;
    expected.pressure = MemoryPressure::warning;
    expected.swapUsed = GiB / 2;
    expected.thermal = ThermalLevel::fair;
    expected.gpuUtilization = 47.0;
    expected.diskFree = 100;
    expected.diskTotal = 1000;
    EXPECT_EQ(stats, expected);

    const auto glance = sampler.glance();
    EXPECT_EQ(glance, (SystemGlance{.memoryUsed = 6 * GiB,
                                    .memoryTotal = 8 * GiB,
                                    .pressure = MemoryPressure::warning,
                                    .cpuLoad = std::nullopt,
                                    .diskFree = 100}));
}

TEST_F(SystemSamplerTest, NothingReadableGivesZerosAndAbsentValues) {
    probe->memoryValue.reset();
    // zram can still be read here, but without a memory report it must not show up as compressed
    // memory.
    probe->zram = 4096;
    probe->volume.reset();
    // The second pass has an earlier call and elapsed time behind it, so it shows that unreadable
    // counters never yield a rate.
    for (int i = 0; i < 2; ++i) {
        probe->now += 1'000'000'000;
        EXPECT_EQ(sampler.sample(), SystemStats{});
        EXPECT_EQ(sampler.glance(), SystemGlance{});
    }
}

// The whole road: fixture files, the Linux probe and the sampler's rules.
TEST(SystemSamplerFixture, ReadsAFixtureMachineAcrossTwoSamples) {
    testing::SystemFixtureTree tree;
    // The clock captures this by reference, so adding to it moves the probe's time. It is declared
    // before the sampler so that it outlives it.
    std::uint64_t now = 5'000'000'000;
    SystemSampler sampler(makeLinuxSystemProbe(
        {.procRoot = tree.proc(), .sysRoot = tree.sys(), .volumePaths = {tree.root().string()}, .clock = [&now] {
             return now;
         }}));
    // Written after the sampler was built, since the files are read when a sample is taken. A kB
    // in this format is 1024 bytes, so used is (8000000 - 600000) * 1024.
    tree.write("proc/meminfo",
               "MemTotal: 8000000 kB\nMemAvailable: 600000 kB\nSwapTotal: 1000 kB\nSwapFree: 400 kB\n"
               "Unevictable: 1 kB\nSUnreclaim: 2 kB\nKernelStack: 3 kB\nPageTables: 4 kB\nZswap: 5 kB\n");
    // The second figure, 2048 bytes, is what counts as compressed; it is added to the 5 kB of
    // Zswap.
    tree.write("sys/block/zram0/mm_stat", "100 2048 300 0 300 0 0\n");
    // Busy is 100 + 100 of a total of 1000 ticks, the remaining 800 being idle.
    tree.write("proc/stat", "cpu 100 0 100 800 0 0 0 0 0 0\n");
    // The third figure counts sectors read and the seventh sectors written, here 10 and 20.
    tree.write("sys/block/sda/stat", "1 0 10 0 1 0 20 0 0 0 0\n");
    // On Linux a disk backed by hardware has a device entry, while virtual ones such as zram have
    // none.
    tree.mkdir("sys/block/sda/device");
    tree.write("sys/class/drm/card0/device/gpu_busy_percent", "12\n");
    tree.write("sys/class/drm/card1/device/gpu_busy_percent", "47\n");
    tree.write("sys/class/thermal/thermal_zone0/temp", "99000\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "hot\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "95000\n");

    const auto first = sampler.sample();
    EXPECT_EQ(first.memoryTotal, 8000000ULL * 1024);
    EXPECT_EQ(first.memoryUsed, 7400000ULL * 1024);
    EXPECT_EQ(first.memoryWired, 10ULL * 1024);
    EXPECT_EQ(first.memoryCompressed, 5ULL * 1024 + 2048);
    EXPECT_EQ(first.swapUsed, 600ULL * 1024);
    // Without a stall file, 600000 of 8000000 available is below 10 percent.
    EXPECT_EQ(first.pressure, MemoryPressure::warning);
    EXPECT_EQ(first.thermal, ThermalLevel::serious);
    EXPECT_EQ(first.gpuUtilization, 47.0);
    EXPECT_EQ(first.cpuLoad, std::nullopt);
    EXPECT_EQ(first.diskReadPerSecond, std::nullopt);
    // The volume is the real file system under the fixture, so its size cannot be stated exactly.
    EXPECT_GT(first.diskTotal, 0u);

    // Busy goes from 200 to 300 and total from 1000 to 1200, so the load is 100 of 200, or 50.
    tree.write("proc/stat", "cpu 150 0 150 900 0 0 0 0 0 0\n");
    // Adds 2000 sectors read and 4000 written. Sectors in this file are 512 bytes, and the two
    // seconds added below divide the result.
    tree.write("sys/block/sda/stat", "1 0 2010 0 1 0 4020 0 0 0 0\n");
    // Now that stall figures exist they replace the available-memory rule: full at 12 makes the
    // pressure critical, where the first sample had only a warning.
    tree.write("proc/pressure/memory",
               "some avg10=30.00 avg60=0 avg300=0 total=0\nfull avg10=12.00 avg60=0 avg300=0 total=0\n");
    tree.remove("sys/class/drm/card1");
    // With no zone left the level drops to nominal, so the earlier serious is not carried over.
    tree.remove("sys/class/thermal/thermal_zone0");
    now += 2'000'000'000;
    const auto second = sampler.sample();
    EXPECT_EQ(second.cpuLoad, 50.0);
    EXPECT_EQ(second.diskReadPerSecond, 2000.0 * 512 / 2);
    EXPECT_EQ(second.diskWritePerSecond, 4000.0 * 512 / 2);
    EXPECT_EQ(second.pressure, MemoryPressure::critical);
    EXPECT_EQ(second.gpuUtilization, 12.0);
    EXPECT_EQ(second.thermal, ThermalLevel::nominal);

    // The counters went back (a disk was swapped, processors went offline).
    tree.write("proc/stat", "cpu 120 0 120 2000 0 0 0 0 0 0\n");
    tree.write("sys/block/sda/stat", "1 0 5 0 1 0 5 0 0 0 0\n");
    // With the whole folder gone the utilization must be absent, not 0.
    tree.remove("sys/class/drm");
    now += 2'000'000'000;
    const auto third = sampler.sample();
    // Busy fell from 300 to 240 although total rose to 2240, and one falling counter is enough to
    // give no load.
    EXPECT_EQ(third.cpuLoad, std::nullopt);
    EXPECT_EQ(third.diskReadPerSecond, std::nullopt);
    EXPECT_EQ(third.diskWritePerSecond, std::nullopt);
    EXPECT_EQ(third.gpuUtilization, std::nullopt);
}

TEST(SystemSamplerLive, SampleOfThisMachine) {
    // Without a probe argument the sampler reads the running machine, so the checks are bounds and
    // relations, not fixed numbers.
    SystemSampler sampler;
    const auto stats = sampler.sample();
    EXPECT_EQ(stats.memoryTotal, testing::liveMemTotalBytes());
    EXPECT_GT(stats.memoryUsed, 0u);
    EXPECT_LE(stats.memoryUsed, stats.memoryTotal);
    EXPECT_GT(stats.diskTotal, 0u);
    EXPECT_LE(stats.diskFree, stats.diskTotal);
    EXPECT_EQ(stats.cpuLoad, std::nullopt);

    // Work until the kernel has counted new ticks, then the load is measurable.
    const auto glanceProbe = makeLinuxSystemProbe();
    // A separate probe is polled because calling sample() in the loop would keep moving the
    // baseline that the second sample is measured from.
    const auto start = glanceProbe->cpuTicks();
    ASSERT_TRUE(start);
    // Volatile keeps the compiler from removing the loop as work without effect.
    volatile std::uint64_t sink = 0;
    // The upper bound ends the loop even if the ticks hardly move.
    for (std::uint64_t spin = 0; spin < 4'000'000'000ULL; ++spin) {
        sink = sink + spin;
        // The counters are read only once per million rounds, so most of the time goes into work.
        // Stopping needs at least two new ticks, because a total that has not grown gives no load.
        if (spin % 1'000'000 == 0 && glanceProbe->cpuTicks()->total > start->total + 1) break;
    }
    const auto again = sampler.sample();
    ASSERT_TRUE(again.cpuLoad);
    EXPECT_GE(*again.cpuLoad, 0.0);
    EXPECT_LE(*again.cpuLoad, 100.0);
    EXPECT_EQ(again.memoryTotal, stats.memoryTotal);

    const auto glance = sampler.glance();
    EXPECT_EQ(glance.memoryTotal, stats.memoryTotal);
    // This is the first glance, so it has no load even though two samples came before it.
    EXPECT_EQ(glance.cpuLoad, std::nullopt);
}

TEST(SystemStatsTest, RawValuesRoundTrip) {
    for (auto p : {MemoryPressure::normal, MemoryPressure::warning, MemoryPressure::critical}) {
        EXPECT_EQ(memoryPressureFromRaw(rawValue(p)), p);
    }
    for (auto t : {ThermalLevel::nominal, ThermalLevel::fair, ThermalLevel::serious, ThermalLevel::critical}) {
        EXPECT_EQ(thermalLevelFromRaw(rawValue(t)), t);
    }
    EXPECT_EQ(rawValue(MemoryPressure::warning), "warning");
    EXPECT_EQ(rawValue(ThermalLevel::serious), "serious");
    // Parsing is case-sensitive, and the empty word is no level either.
    EXPECT_EQ(memoryPressureFromRaw("Critical"), std::nullopt);
    EXPECT_EQ(memoryPressureFromRaw(""), std::nullopt);
    // "hot" names a trip type; the level it leads to is "serious".
    EXPECT_EQ(thermalLevelFromRaw("hot"), std::nullopt);
    // The enum order is part of the contract: a worse pressure compares greater.
    EXPECT_LT(MemoryPressure::normal, MemoryPressure::warning);
    EXPECT_LT(MemoryPressure::warning, MemoryPressure::critical);
}

TEST(SystemStatsTest, MemoryFraction) {
    struct Case {
        std::uint64_t used, total;
        double fraction;
    };
    // A total of 0 gives 0.0 instead of a division by zero, even with 5 used, and 9 of 4 is capped
    // at 1.0. The remaining fractions are exact in binary, so plain equality holds.
    const Case cases[] = {
        {0, 0, 0.0}, {5, 0, 0.0}, {1, 4, 0.25}, {4, 4, 1.0}, {9, 4, 1.0}, {0, 4, 0.0},
    };
    for (const auto& c : cases) {
        SystemGlance glance;
        glance.memoryUsed = c.used;
        glance.memoryTotal = c.total;
        EXPECT_EQ(glance.memoryFraction(), c.fraction) << c.used << "/" << c.total;
    }
}

}  // namespace
}  // namespace brenlix
