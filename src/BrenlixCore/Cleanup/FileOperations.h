#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "BrenlixCore/Cleanup/FileIdentity.h"

namespace brenlix {

// What a deletion acts on: the resolved real path the policy allowed, the
// identity (device, inode, kind) of the entry it checked there and, from the
// policy, that entry held open. The operations check the identity again and
// refuse when the entry was swapped.
struct DeletionTarget {
    std::string realPath;
    FileIdentity identity;
    std::shared_ptr<const CheckedEntry> entry;  // absent: found again by path, without links
};

// Thrown by the file operations; what() is the text the report shows after
// "Error: ".
class FileOperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two deleting operations. Both throw FileOperationError on failure.
class FileOperations {
public:
    virtual ~FileOperations() = default;
    virtual void moveToTrash(const DeletionTarget& target) = 0;
    virtual void removePermanently(const DeletionTarget& target) = 0;
    // The removal with the bytes it freed, where the operations know them;
    // absent: the caller's measure of what could be freed stands.
    virtual std::optional<std::uint64_t> removePermanentlyCounting(const DeletionTarget& target) {
        removePermanently(target);
        return std::nullopt;
    }
};

}  // namespace brenlix
