#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenlix {

struct ProcessSample;

// One app's aggregate of the processes of one pass.
struct AppGroup {
    std::string id;    // the bundle path (an app's desktop entry), or "cmd:" and a command name
    std::string name;  // of the first member sampled
    std::optional<std::string> bundlePath;
    std::vector<std::int32_t> pids;  // sampling order
    std::uint64_t footprint = 0;
    std::optional<double> cpuPercent;  // percent of one core, may exceed 100
    std::optional<double> diskReadPerSecond;
    std::optional<double> diskWritePerSecond;
    std::optional<std::string> icon{};  // an installed app's icon name or path; not in the snapshot text

    bool isGUIApp() const { return bundlePath.has_value(); }
    // Absent when both rates are; an absent one counts 0 otherwise.
    std::optional<double> diskTotalPerSecond() const;
    // Folds one member into the group.
    void add(const ProcessSample& sample);

    bool operator==(const AppGroup&) const = default;
};

}  // namespace brenlix
