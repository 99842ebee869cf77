#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "BrenlixCore/Cleanup/CleanupSession.h"

namespace brenlix {

CleanupApproval::Token secureRandomToken() {
    std::uint64_t words[2] = {0, 0};
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    std::size_t filled = 0;
    while (filled < sizeof words) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof words - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Approvals must not be guessable: without a secure source there
            // is no safe way on.
            std::abort();
        }
        filled += static_cast<std::size_t>(n);
    }
    return CleanupApproval::Token{words[0], words[1]};
}

}  // namespace brenlix
