#pragma once

#include <functional>
#include <optional>
#include <string>

#include "QuorvelBrenlix/Services/RunningApps.h"

namespace brenlix::app {

// The running applications of this machine: every process under /proc, in
// pid order, that the app identity names an installed entry for.
class ProcRunningApps final : public RunningApps {
public:
    // The entry path of a process's app identity, or nothing for a plain command.
    using BundlePathOf = std::function<std::optional<std::string>(std::int32_t pid)>;

    explicit ProcRunningApps(BundlePathOf bundlePathOf, std::string procRoot = "/proc")
            : bundlePathOf_(std::move(bundlePathOf)), procRoot_(std::move(procRoot)) {}

    std::vector<RunningApp> list() const override;

private:
    BundlePathOf bundlePathOf_;
    std::string procRoot_;
};

}  // namespace brenlix::app
