/*
 * Builds model records with fixed, known figures, so the tests can state the exact texts and
 * fractions they expect. Times count in seconds from one fixed base instant, which puts the
 * snapshot and the history on the same time line. The snapshot draws its apps from the same
 * builder the tests call for single ones, and tests usually take a ready record and change just
 * the field in question.
 */
#pragma once

// Small builders of core records for the views' tests.

#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "BrenlixCore/Cleanup/CleanupReport.h"
#include "BrenlixCore/Monitor/MetricsHistory.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace brenlix::app::testing {

inline constexpr std::uint64_t GiB = 1073741824ULL;

inline WallTime at(double seconds) {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(1'800'000'000.0 + seconds)));
}

inline AppGroup app(std::string name, std::uint64_t footprint, std::optional<double> cpu = std::nullopt, int pids = 1,
                    std::optional<std::string> bundle = std::nullopt) {
    AppGroup g;
    // The bundle path serves as the id when there is one, otherwise the prefixed name. This has to
    // come before the moves below, which empty both arguments.
    g.id = bundle ? *bundle : "cmd:" + name;
    g.name = std::move(name);
    g.bundlePath = std::move(bundle);
    for (int i = 0; i < pids; ++i) g.pids.push_back(1000 + i);
    g.footprint = footprint;
    g.cpuPercent = cpu;
    return g;
}

inline MonitorSnapshot snapshot() {
    MonitorSnapshot s;
    s.date = at(0);
    s.system.memoryTotal = 16 * GiB;
    s.system.memoryUsed = 12 * GiB;
    s.system.memoryCompressed = 2 * GiB;
    s.system.memoryWired = 3 * GiB;
    s.system.cpuLoad = 37.6;
    s.system.diskFree = 245'300'000'000ULL;
    s.system.diskTotal = 500'000'000'000ULL;
    s.system.diskReadPerSecond = 1'260'000;
    s.system.diskWritePerSecond = 0;
    // Listed by falling memory. By CPU the order differs, with "code" at 40% ahead of Firefox at
    // 12.5%, which lets tests see a re-ranking.
    s.apps = {app("Firefox", 3 * GiB, 12.5, 7, "/usr/share/applications/firefox.desktop"),
              app("code", 2 * GiB, 40.0, 3), app("bash", 5'000'000, 0.0)};
    s.readableProcessCount = 412;
    s.hiddenProcessCount = 3;
    return s;
}

// A history of `count` points two seconds apart with rising figures.
inline MetricsHistory history(int count) {
    // Holds 150 points, so a larger count pushes out the oldest ones.
    MetricsHistory h(150);
    for (int i = 0; i < count; ++i) {
        HistoryPoint p;
        p.date = at(2.0 * i);
        p.memoryUsed = 8 * GiB + std::uint64_t(i) * 10'000'000ULL;
        p.memoryCompressed = 1 * GiB + std::uint64_t(i % 10) * 20'000'000ULL;
        // The first point has no CPU or disk figures, so a history of 10 points has 9 with rates.
        if (i > 0) {
            p.cpuLoad = 20.0 + (i % 30);
            p.diskReadPerSecond = 1'000'000.0 * (i % 7);
            p.diskWritePerSecond = 500'000.0 * (i % 5);
        }
        h.append(p);
    }
    return h;
}

inline CleanupItem item(std::string id, std::string title, std::optional<std::uint64_t> size,
                        std::string path = "/home/al/.cache/x", CleanupKind kind = CleanupKind::regenerable) {
    CleanupItem i;
    i.id = std::move(id);
    i.title = std::move(title);
    i.detail = "Rebuilds on the next build";
    i.url = path;
    i.kind = kind;
    i.size = size;
    return i;
}

}  // namespace brenlix::app::testing
