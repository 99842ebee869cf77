#include "QuorvelSuite/AtomicWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorvel::suite {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Removes the temporary file unless the rename consumed it.
struct TemporaryFile {
    std::string path;
    int fd = -1;
    bool renamed = false;
    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!renamed && !path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

void writeAtomically(const fs::path& path, std::string_view bytes) {
    if (!path.has_filename()) fail("no file name", path, EINVAL);
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");

    // A hidden name that no reader takes for one of its files.
    std::string pattern = (directory / ("." + path.filename().native() + ".tmp-XXXXXX")).native();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    TemporaryFile temporary;
    temporary.fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (temporary.fd < 0) fail("cannot create temporary file", path, errno);
    temporary.path = name.data();

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("cannot write temporary file", path, errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(temporary.fd) != 0) fail("cannot sync temporary file", path, errno);
    const int closed = ::close(temporary.fd);
    temporary.fd = -1;
    if (closed != 0 && errno != EINTR) fail("cannot close temporary file", path, errno);

    if (::rename(temporary.path.c_str(), path.c_str()) != 0) fail("cannot replace file", path, errno);
    temporary.renamed = true;

    // Make the rename itself durable; a failure here leaves the new content in place.
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace quorvel::suite
