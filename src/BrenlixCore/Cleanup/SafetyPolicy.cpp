/*
 * Decides whether an item may be deleted, refusing at the first rule it breaks. A check resolves
 * the item, proves that no link lies between the home and it, and opens it from the resolved home
 * downwards. The real path is then held against the allowlist, a minimum depth below the home, the
 * protected folders and the protected name endings. An approval hands the opened entry to the
 * caller, so later steps need not find it by path again. Comparisons use real paths on both sides,
 * since a link could otherwise make one place look like another.
 */
#include "BrenlixCore/Cleanup/SafetyPolicy.h"

#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "Foundation/PathText.h"

namespace brenlix {

// The accessors return references, so the empty answer needs an object that outlives the call.
const std::string SafetyDecision::empty_;

SafetyDecision SafetyDecision::allowed(std::string realPath, FileIdentity identity,
                                       std::shared_ptr<const CheckedEntry> entry) {
    return SafetyDecision(true, std::move(realPath), identity, std::move(entry));
}

// The reason shares the text field with the real path, and `allowed_` tells which one it is. A
// refusal carries no identity and no entry.
SafetyDecision SafetyDecision::refused(std::string reason) {
    return SafetyDecision(false, std::move(reason), std::nullopt, nullptr);
}

bool isWithin(std::string_view path, std::string_view root) {
    if (root.empty()) return path.empty();
    if (path == root) return true;
    if (!path.starts_with(root)) return false;
    if (root.back() == '/') return true;
    // The slash test keeps siblings apart: "/home/user" starts with "/home/u", but the character
    // at index 7 is "s", so it is not within it.
    return path.size() > root.size() && path[root.size()] == '/';
}

std::optional<std::string> realPath(const std::string& path) {
    return EntryLookup::realPath(path);
}

namespace NeverTouch {

const std::array<std::string_view, 21> homeRelativeRoots{
    ".claude/projects",
    ".ssh",
    ".gnupg",
    "Pictures",
    "Library/Keychains",
    "Library/Mobile Documents",
    "Library/Application Support/MobileSync/Backup",
    "Library/Safari",
    "Library/Containers/com.apple.Safari",
    "Library/Application Support/Google/Chrome",
    "Library/Application Support/Arc",
    "Library/Application Support/Firefox",
    "Library/Application Support/BraveSoftware",
    "Library/Application Support/Microsoft Edge",
    // The same kinds of places where Linux programs keep them.
    ".local/share/keyrings",
    ".password-store",
    ".mozilla",
    ".config/google-chrome",
    ".config/chromium",
    ".config/BraveSoftware",
    ".config/microsoft-edge",
};

const std::array<std::string_view, 5> protectedComponentSuffixes{
    ".photoslibrary", ".backupbundle", "Backups.backupdb", ".keychain-db", ".keychain",
};

std::string resolvedHome(const std::filesystem::path& home) {
    if (std::optional<std::string> real = realPath(home.native())) return *real;
    // A home that cannot be resolved still gets a comparable form: "/home/u//" becomes "/home/u".
    // The size test lets "/" itself survive.
    std::string normal = home.lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::vector<std::string> roots(const std::filesystem::path& home) {
    const std::string base = resolvedHome(home);
    std::vector<std::string> out;
    out.reserve(homeRelativeRoots.size());
    for (std::string_view relative : homeRelativeRoots) {
        std::string joined = base;
        if (joined.empty() || joined.back() != '/') joined.push_back('/');
        joined.append(relative);
        // A protected folder that is a link is replaced by its target, because items are compared
        // by real path. One that does not resolve stays in the list as joined text and still
        // protects that place.
        if (std::optional<std::string> real = realPath(joined)) joined = std::move(*real);
        out.push_back(std::move(joined));
    }
    return out;
}

// Tests each component and not just the last, so an item deep inside "Trip.photoslibrary" is
// protected as well. The comparison is case-sensitive.
bool hasProtectedComponent(std::string_view path) {
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t end = std::min(path.find('/', i), path.size());
        const std::string_view piece = path.substr(i, end - i);
        if (!piece.empty()) {
            for (std::string_view suffix : protectedComponentSuffixes)
                if (piece.ends_with(suffix)) return true;
        }
        i = end + 1;
    }
    return false;
}

}  // namespace NeverTouch

namespace {

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The views point into `text`, which must
// outlive the result.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find('/', i), text.size());
        if (end > i) out.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

}  // namespace

// Keeps the home in three forms: as given for resolving the protected roots anew, standardised
// with its links intact for matching written paths, and resolved once for comparing real paths.
SafetyPolicy::SafetyPolicy(const std::filesystem::path& home)
        : home_(home),
          givenHome_(quorvel::pathtext::standardized(home.native())),
          homePath_(NeverTouch::resolvedHome(home)) {}

std::vector<std::string> SafetyPolicy::neverTouchRoots() const {
    return NeverTouch::roots(home_);
}

SafetyDecision SafetyPolicy::check(const std::filesystem::path& item,
                                   const std::vector<std::filesystem::path>& allowedRoots) const {
    // A home of "/" or directly under it would make everything "inside home".
    if (std::optional<std::string> unusable = HomeFolder::refusal(homePath_)) return SafetyDecision::refused(*unusable);

    const std::string& path = item.native();
    const std::optional<FileIdentity> looked = EntryLookup::lookAt(path);
    if (!looked) return SafetyDecision::refused("Already gone");
    // Must come before realPath, which would follow the link and judge its target instead.
    if (looked->isLink) return SafetyDecision::refused("Is a symbolic link; links are never followed for deletion");

    const std::optional<std::string> resolved = realPath(path);
    if (!resolved) return SafetyDecision::refused("Could not resolve the real path");
    const std::string& real = *resolved;

    // The home counts as within itself, so the next test alone would let it through.
    if (real == "/" || real == homePath_) return SafetyDecision::refused("Refusing to delete the root or home folder");
    if (!isWithin(real, homePath_)) return SafetyDecision::refused("Outside the home folder");

    // No link anywhere between the home and the item: the path as written
    // below the home must be the real path below the resolved home. (The
    // home itself may be reached through a link.)
    const std::string lexical = quorvel::pathtext::standardized(path);
    // With a home "/home/u" that links to "/data/u", the item "/home/u/.cache/x" leaves
    // "/.cache/x", and "/data/u/.cache/x" must then equal the real path. A given home of "/" is
    // left out because cutting one character would lose the leading slash.
    std::string relative;
    if (isWithin(lexical, givenHome_) && givenHome_ != "/")
        relative = lexical.substr(givenHome_.size());
    else if (isWithin(lexical, homePath_))
        relative = lexical.substr(homePath_.size());
    else
        return SafetyDecision::refused(linkedPathReason);
    if (homePath_ + relative != real) return SafetyDecision::refused(linkedPathReason);

    if (afterFirstLook) afterFirstLook();
    // Opened once, component by component without following links; what is
    // judged below and later deleted is this entry.
    auto walked = EntryLookup::openBelow(homePath_, relative);
    if (const auto* failure = std::get_if<EntryLookup::WalkFailure>(&walked)) {
        switch (*failure) {
            case EntryLookup::WalkFailure::gone:
                return SafetyDecision::refused("Already gone");
            case EntryLookup::WalkFailure::linked:
                return SafetyDecision::refused(linkedPathReason);
            case EntryLookup::WalkFailure::failed:
                return SafetyDecision::refused("Could not resolve the real path");
        }
    }
    std::shared_ptr<const CheckedEntry> entry = std::get<std::shared_ptr<const CheckedEntry>>(std::move(walked));
    // The real path must name the entry that was looked at; anything else
    // means the path changed under the check.
    if (!entry->identity().sameObject(*looked)) return SafetyDecision::refused("Could not resolve the real path");

    // An allowed root that does not resolve is dropped and so permits nothing; with none left, the
    // item is refused.
    std::vector<std::string> roots;
    for (const std::filesystem::path& root : allowedRoots)
        if (std::optional<std::string> r = realPath(root.native())) roots.push_back(std::move(*r));
    bool listed = false;
    for (const std::string& root : roots) listed = listed || isWithin(real, root);
    if (!listed) return SafetyDecision::refused("Not on the cleanup allowlist");

    const std::vector<std::string_view> below = pieces(std::string_view(real).substr(homePath_.size()));
    if (below.empty()) return SafetyDecision::refused("Too close to the home folder");
    // An item directly below the home passes only when its name starts with a dot and it is itself
    // an allowed root. "~/.cache" can pass when listed exactly, while "~/Downloads" is refused
    // even then.
    if (below.size() == 1) {
        bool exactRoot = false;
        for (const std::string& root : roots) exactRoot = exactRoot || root == real;
        if (!below.front().starts_with(".") || !exactRoot)
            return SafetyDecision::refused("Too close to the home folder");
    }

    for (const std::string& root : neverTouchRoots()) {
        std::string shown = root;
        // Shortens "/home/u/.ssh" to "~/.ssh" for the message; a root that resolves outside the
        // home is shown in full.
        if (root.starts_with(homePath_)) shown = std::string("~").append(root, homePath_.size());
        if (isWithin(real, root)) return SafetyDecision::refused("Protected: " + shown);
        // The reverse direction matters because deleting a folder takes its contents along:
        // "~/.config" is refused since "~/.config/chromium" lies below it.
        if (isWithin(root, real)) return SafetyDecision::refused("Contains protected data: " + shown);
    }

    if (NeverTouch::hasProtectedComponent(real)) return SafetyDecision::refused("Protected library or backup");

    // Copied first, because the order in which arguments are evaluated is not fixed and `entry`
    // could already be moved from.
    const FileIdentity identity = entry->identity();
    return SafetyDecision::allowed(real, identity, std::move(entry));
}

}  // namespace brenlix
