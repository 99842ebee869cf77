/*
 * Forwards the suite's atomic writes to the Foundation writer, with all three arguments unchanged.
 */
#include "Foundation/LockedJsonDocument.h"
#include "QuorvelSuite/AtomicWrite.h"

namespace quorvel::suite {

void writeAtomically(const std::filesystem::path& path, std::string_view bytes, Durability durability) {
    quorvel::writeFileAtomically(path, bytes, durability);
}

}  // namespace quorvel::suite
