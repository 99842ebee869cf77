#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel {

// The document was left as it is on purpose: it is a link, not a regular
// file, unreadable, owned by another user, or the new text would be longer
// than readers accept. The text says which.
class JsonDocumentRefused : public std::runtime_error {
public:
    JsonDocumentRefused(const std::string& what, std::string reason)
            : std::runtime_error(what), reason_(std::move(reason)) {}
    // The reason alone ("a symbolic link"), without the file's path.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// One JSON object kept in a file that several processes update, each its
// own keys. An update re-reads the file under an advisory lock (flock of
// "<file>.lock" beside it), lets the writer apply only its own changes to
// what is there now, and replaces the file atomically (a temporary file in
// the same folder, mode 0600, synced, renamed, the folder synced). Just
// before the rename the file must still be the one that was read (device,
// inode, size and modification time); otherwise it is read and merged
// again, so a writer that does not lock is no worse off than without the
// lock. Writers that lock never lose each other's updates.
//
// A file that cannot be used (not JSON, not an object, too long, nested too
// deep) is kept beside it under a dated name ("<file>.unusable-<UTC time>")
// and a new one is written; links, non-regular, unreadable and foreign
// files are never touched.
struct JsonDocumentLimits {
    std::size_t maxBytes = 65536;  // longer files are unusable; longer new text is refused
    std::size_t maxDepth = 256;    // nesting of arrays and objects, checked before parsing
};

class LockedJsonDocument {
public:
    using Limits = JsonDocumentLimits;

    struct Read {
        enum class Status {
            loaded,    // a JSON object within the limits
            missing,   // no file, or an empty one
            unusable,  // not JSON, not an object, too long or too deep: set aside on the next update
            refused,   // a link, not a regular file, unreadable or owned by another user
        };
        Status status = Status::missing;
        nlohmann::json object = nlohmann::json::object();  // empty unless loaded
        std::string reason;                                // why unusable or refused
    };

    // What the change is given and may return.
    // `current`: the object now in the file ({} when missing or unusable).
    // Returns the complete new text, or nothing to leave the file alone.
    using Change = std::function<std::optional<std::string>(const nlohmann::json& current)>;

    struct Outcome {
        bool written = false;
        std::optional<std::filesystem::path> setAside;  // where an unusable file was kept
        std::string setAsideReason;
    };

    explicit LockedJsonDocument(std::filesystem::path path, Limits limits = {});

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path lockPath() const;  // "<file>.lock"
    const Limits& limits() const { return limits_; }

    // Reads the file without the lock.
    Read read() const;

    // One locked update. Throws JsonDocumentRefused, or
    // std::filesystem::filesystem_error when a call of the file system fails
    // (a missing folder, a full disk); the file then stays as it was.
    // Exceptions of `change` pass through. Blocks while another writer holds
    // the lock, which writers keep only for one read and write.
    Outcome update(const Change& change) const;

    // Key-level changes to the top-level object: each key set to its value,
    // or removed when the value is nothing. Written compact with sorted keys.
    using KeyChanges = std::map<std::string, std::optional<nlohmann::json>>;
    Outcome updateKeys(const KeyChanges& changes) const;

private:
    std::filesystem::path path_;
    Limits limits_;
};

// Replaces the file at `path` with `bytes` so that readers see the old or
// the new content, never a part: a temporary file (mode 0600) in the same
// folder, written, synced, renamed over `path`, the folder synced. The
// folder must exist. On failure nothing is left behind and
// std::filesystem::filesystem_error is thrown. Stale temporary files in the
// folder are removed first.
//
// `shortLived` is for small records that are rewritten every few seconds and
// expire on their own: written and renamed without syncing or clearing the
// folder (readers still never see a part; after a crash the record may be
// missing or old, which its readers treat as absent or stale).
enum class Durability { durable, shortLived };
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         Durability durability = Durability::durable);

// Removes the temporary files of the two writers above that belong to this
// user and are older than a minute: leftovers of writers that were killed.
// Silently does nothing when the folder cannot be listed. Answers how many
// were removed.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder);

// The deepest nesting of arrays and objects in a JSON text, counted without
// parsing (brackets inside strings do not count).
std::size_t jsonNestingDepth(std::string_view text);

}  // namespace quorvel
