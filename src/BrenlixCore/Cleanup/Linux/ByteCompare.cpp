/*
 * Decides whether two files hold the same bytes, reading both in step through large buffers. The
 * path form opens the files and hands the descriptors to the descriptor form, which does the
 * comparing. Any failure counts as "not equal", so true means both were read to the end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "BrenlixCore/Cleanup/ApprovalScanner.h"
#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix {

namespace {

constexpr std::size_t kChunk = 1048576;

// Fills `buffer` as far as the file allows; the byte count, or -1 on error.
long long readChunk(int fd, char* buffer) {
    // A read may return fewer bytes than asked, so it repeats until the buffer is full or the file
    // ends. Otherwise equal files could yield unequal counts and look different.
    std::size_t filled = 0;
    while (filled < kChunk) {
        const ssize_t n = quorvel::linuxio::readSome(fd, buffer + filled, kChunk - filled);
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(filled);
}

bool isRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ApprovalScanner::bytesEqual(int fdA, int fdB) {
    if (fdA < 0 || fdB < 0 || !isRegular(fdA) || !isRegular(fdB)) return false;
    // Rewinds both, since a descriptor handed in may already have been read from.
    if (::lseek(fdA, 0, SEEK_SET) != 0 || ::lseek(fdB, 0, SEEK_SET) != 0) return false;
    auto a = std::make_unique<char[]>(kChunk);
    auto b = std::make_unique<char[]>(kChunk);
    for (;;) {
        const long long na = readChunk(fdA, a.get());
        const long long nb = readChunk(fdB, b.get());
        if (na < 0 || nb < 0) return false;
        if (na != nb || std::memcmp(a.get(), b.get(), static_cast<std::size_t>(na)) != 0) return false;
        // Both ended together with no difference found; two empty files get here in the first
        // round and are equal.
        if (na == 0) return true;
    }
}

bool ApprovalScanner::bytesEqual(const std::filesystem::path& a, const std::filesystem::path& b) {
    // O_NOFOLLOW makes the open fail on a link at the last component, and O_NONBLOCK keeps a FIFO
    // without a writer from hanging it; the regular-file check then rejects the FIFO.
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const quorvel::linuxio::UniqueFd fdA(::open(a.c_str(), flags));
    const quorvel::linuxio::UniqueFd fdB(::open(b.c_str(), flags));
    return bytesEqual(fdA.get(), fdB.get());
}

}  // namespace brenlix
