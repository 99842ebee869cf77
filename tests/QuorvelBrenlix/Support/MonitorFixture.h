#pragma once

// A monitor model over fakes in virtual time: the test answers the source's
// requests (settle() answers all of them with the current sample) and moves
// the scheduler's clock.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Support/AppFakes.h"
#include "Support/ManualClock.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace brenlix::app::testing {

inline MonitorSnapshot quietSnapshot() {
    MonitorSnapshot s;
    s.system.memoryTotal = 16ULL << 30;
    s.system.memoryUsed = 8ULL << 30;
    s.system.diskTotal = 500000000000ULL;
    s.system.diskFree = 200000000000ULL;
    return s;
}

inline AlertSettings alertsOff() {
    AlertSettings settings;
    settings.memoryPressureEnabled = settings.lowDiskEnabled = settings.heavyAppEnabled = false;
    return settings;
}

struct MonitorFixture {
    quorvel::testing::ManualClock clock;
    quorvel::testing::ManualScheduler scheduler{&clock};
    quorvel::testing::ManualExecutor main;
    MonitorSourceControl source;
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::shared_ptr<FakeAlertPoster> poster = std::make_shared<FakeAlertPoster>();
    std::unique_ptr<MonitorStore> store;
    MonitorSnapshot nextSnapshot = quietSnapshot();
    SystemGlance nextGlance = quietSnapshot().glance();
    std::vector<double> tickTimes;  // virtual seconds at which onTick ran

    MonitorStore& create(std::vector<std::string> arguments = {"quorvel-brenlix"}) {
        store = std::make_unique<MonitorStore>(
            MonitorStoreServices{main, scheduler, clock, defaults, source.make(), poster, std::move(arguments)});
        store->onTick = [this] { tickTimes.push_back(seconds()); };
        return *store;
    }
    double seconds() const { return std::chrono::duration<double>(scheduler.now()).count(); }

    // Answers every waiting request and runs the main thread until nothing is left.
    void settle() {
        for (;;) {
            bool any = false;
            while (source.pendingSnapshots() > 0) {
                nextSnapshot.date = clock.wallNow();
                source.answerSnapshot(nextSnapshot);
                any = true;
            }
            while (source.pendingGlances() > 0) {
                source.answerGlance(nextGlance);
                any = true;
            }
            if (main.runAll() > 0) any = true;
            if (!any) return;
        }
    }
    // Moves virtual time on by `dt`, answering everything as it comes.
    void runFor(std::chrono::nanoseconds dt) {
        const auto end = scheduler.now() + dt;
        settle();
        while (auto next = scheduler.nextDelay()) {
            if (scheduler.now() + *next > end) break;
            scheduler.advance(*next);
            settle();
        }
        scheduler.advance(end - scheduler.now());
        settle();
    }
};

}  // namespace brenlix::app::testing
