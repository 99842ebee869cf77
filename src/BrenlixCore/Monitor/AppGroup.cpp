/*
 * Sums process samples into one app's totals while keeping "no reading" apart from zero.
 */
#include "BrenlixCore/Monitor/AppGroup.h"

#include "BrenlixCore/Monitor/ProcessSample.h"

namespace brenlix {
namespace {

void addRate(std::optional<double>& total, const std::optional<double>& value) {
    // Two absent values stay absent. Once a member reports 2.5 the total is 2.5, and a later
    // absent value adds 0 instead of clearing it.
    if (!total && !value) return;
    total = total.value_or(0) + value.value_or(0);
}

}  // namespace

std::optional<double> AppGroup::diskTotalPerSecond() const {
    if (!diskReadPerSecond && !diskWritePerSecond) return std::nullopt;
    return diskReadPerSecond.value_or(0) + diskWritePerSecond.value_or(0);
}

void AppGroup::add(const ProcessSample& sample) {
    pids.push_back(sample.key.pid);
    footprint += sample.footprint;
    addRate(cpuPercent, sample.cpuPercent);
    addRate(diskReadPerSecond, sample.diskReadPerSecond);
    addRate(diskWritePerSecond, sample.diskWritePerSecond);
}

}  // namespace brenlix
