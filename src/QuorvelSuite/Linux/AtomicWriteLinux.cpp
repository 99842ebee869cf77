#include "QuorvelSuite/AtomicWrite.h"

#include "Foundation/LockedJsonDocument.h"

namespace quorvel::suite {

void writeAtomically(const std::filesystem::path& path, std::string_view bytes, bool frequent) {
    quorvel::writeFileAtomically(path, bytes,
                                 frequent ? quorvel::Durability::shortLived : quorvel::Durability::durable);
}

}  // namespace quorvel::suite
