#pragma once

#include <filesystem>
#include <string_view>

#include "Foundation/LockedJsonDocument.h"

namespace quorvel::suite {

// Replaces the file at `path` with `bytes` so that readers see either the old
// or the new content, never a part: a new temporary file (mode 0600) in the
// same directory, written in full, fsync'd, then renamed over `path`; the
// directory is fsync'd afterwards. The directory must exist. On failure the
// temporary file is removed, the old file stays as it was, and
// std::filesystem::filesystem_error is thrown. Temporary files that killed
// writers of this user left in the directory over a minute ago go first.
// `shortLived` skips the syncs and that clean-up, for glance records that
// are rewritten every few seconds and expire on their own; folders are still
// cleared when they are prepared.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     Durability durability = Durability::durable);

}  // namespace quorvel::suite
