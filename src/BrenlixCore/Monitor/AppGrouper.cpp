/*
 * Turns one pass of process samples into per-app groups. Each sample is reduced to an identity,
 * either the one it already carries or one worked out from its path, argv0 and name, and the
 * identity's key selects the group the sample is folded into. Groups are sorted only after all
 * samples are added, because the index refers to them by position.
 */
#include "BrenlixCore/Monitor/AppGrouper.h"

#include <algorithm>
#include <unordered_map>

#include "BrenlixCore/Monitor/ProcessSample.h"
#include "Foundation/PathText.h"

namespace brenlix {
namespace {

constexpr std::string_view bundleSuffix = ".app";

}  // namespace

std::optional<AppGrouper::Bundle> AppGrouper::outermostBundle(const std::optional<std::string>& path) {
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    std::string rebuilt;
    for (const std::string& component : quorvel::pathtext::components(*path)) {
        rebuilt += '/';
        rebuilt += component;
        // The size test excludes a folder named just ".app". For "/Apps/A.app/Contents/B.app/x"
        // the walk stops at A.app, so a helper nested in a bundle counts towards the outer one.
        if (component.size() > bundleSuffix.size() && component.ends_with(bundleSuffix)) {
            return Bundle{rebuilt, component.substr(0, component.size() - bundleSuffix.size())};
        }
    }
    return std::nullopt;
}

AppGrouper::Identity AppGrouper::identity(const std::optional<std::string>& path,
                                          const std::optional<std::string>& argv0, std::string_view name) {
    if (auto bundle = outermostBundle(path)) return Identity{bundle->path, bundle->name, bundle->path};
    if (argv0) {
        const std::string last = quorvel::pathtext::lastComponent(*argv0);
        std::string_view command = last;
        // A login shell's argv0 carries one leading dash ("-zsh").
        if (command.starts_with('-')) command.remove_prefix(1);
        if (!command.empty()) return Identity{"cmd:" + std::string(command), std::string(command), std::nullopt};
    }
    return Identity{"cmd:" + std::string(name), std::string(name), std::nullopt};
}

std::vector<AppGroup> AppGrouper::group(const std::vector<ProcessSample>& samples) {
    std::vector<AppGroup> groups;
    groups.reserve(samples.size());
    // Keys point into the samples or into `computed`, which never reallocates.
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(samples.size());
    std::vector<Identity> computed;
    for (const ProcessSample& sample : samples) {
        const Identity* identity = sample.app ? &*sample.app : nullptr;
        if (identity == nullptr) {
            // Room for the worst case, one computed identity per sample, is reserved at the first
            // need; growing later would invalidate the string views already used as keys.
            if (computed.capacity() == 0) computed.reserve(samples.size());
            computed.push_back(AppGrouper::identity(sample.path, sample.argv0, sample.name));
            identity = &computed.back();
        }
        // groups.size() is the position a new group is about to take; try_emplace ignores it when
        // the key is already there.
        auto [at, inserted] = index.try_emplace(identity->key, groups.size());
        if (inserted) {
            AppGroup& created = groups.emplace_back();
            created.id = identity->key;
            created.name = identity->name;
            created.bundlePath = identity->bundlePath;
            created.icon = identity->icon;
        }
        groups[at->second].add(sample);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const AppGroup& a, const AppGroup& b) { return a.footprint > b.footprint; });
    return groups;
}

}  // namespace brenlix
