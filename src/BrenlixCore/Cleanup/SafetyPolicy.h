#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrenlixCore/Cleanup/FileIdentity.h"

namespace brenlix {

// True when `path` equals `root` or starts with `root` followed by "/"
// (no second slash when `root` already ends with one). Exact, case-sensitive.
bool isWithin(std::string_view path, std::string_view root);

// The real path of `path` (realpath(3)), absent when it cannot be resolved.
std::optional<std::string> realPath(const std::string& path);

// The outcome of one check. On `allowed` it keeps the real path, the identity
// (device, inode, kind) of the entry it judged and that entry itself, held
// open, so measuring and deleting act on that same entry.
class SafetyDecision {
public:
    static SafetyDecision allowed(std::string realPath, FileIdentity identity,
                                  std::shared_ptr<const CheckedEntry> entry = nullptr);
    static SafetyDecision refused(std::string reason);

    bool isAllowed() const { return allowed_; }
    // The real path when allowed, else empty.
    const std::string& realPath() const { return allowed_ ? text_ : empty_; }
    // The refusal text when refused, else empty.
    const std::string& reason() const { return allowed_ ? empty_ : text_; }
    // The checked entry when allowed.
    const std::optional<FileIdentity>& identity() const { return identity_; }
    // The checked entry when allowed by a policy.
    const std::shared_ptr<const CheckedEntry>& entry() const { return entry_; }

    // Same case and equal text; the identity is not compared.
    bool operator==(const SafetyDecision& other) const { return allowed_ == other.allowed_ && text_ == other.text_; }

private:
    SafetyDecision(bool allowed, std::string text, std::optional<FileIdentity> identity,
                   std::shared_ptr<const CheckedEntry> entry)
            : allowed_(allowed), text_(std::move(text)), identity_(identity), entry_(std::move(entry)) {}
    bool allowed_;
    std::string text_;
    std::optional<FileIdentity> identity_;
    std::shared_ptr<const CheckedEntry> entry_;
    static const std::string empty_;
};

// Protected places of the home folder and protected name endings.
namespace NeverTouch {

extern const std::array<std::string_view, 21> homeRelativeRoots;
extern const std::array<std::string_view, 5> protectedComponentSuffixes;

// The resolved home path: realpath of `home`, else its lexically normal form.
std::string resolvedHome(const std::filesystem::path& home);

// Each root joined onto the resolved home, replaced by its real path when it
// resolves. Resolved anew on every call.
std::vector<std::string> roots(const std::filesystem::path& home);

bool hasProtectedComponent(std::string_view path);

}  // namespace NeverTouch

// The fixed, ordered refusals every deletion passes first.
class SafetyPolicy {
public:
    explicit SafetyPolicy(const std::filesystem::path& home);

    const std::string& homePath() const { return homePath_; }
    // Resolved now: a protected folder created or relinked after the policy
    // was built still counts.
    std::vector<std::string> neverTouchRoots() const;

    SafetyDecision check(const std::filesystem::path& item,
                         const std::vector<std::filesystem::path>& allowedRoots) const;

    // The refusal of an item with a link (or a swapped folder) anywhere
    // between the home and the item.
    static constexpr const char* linkedPathReason =
        "A folder on its path is a symbolic link or was replaced; links are never followed for deletion";

    // Called between the first look at the item and the walk that opens it
    // (tests change the entry there).
    std::function<void()> afterFirstLook;

private:
    std::filesystem::path home_;
    std::string givenHome_;  // the home as given, lexically standardised
    std::string homePath_;
};

}  // namespace brenlix
