// Holds one file open (mode "open") or mapped with its descriptor closed
// (mode "map") until its standard input reaches end of file. The file is
// named through the environment, so it never shows in the arguments, and the
// working folder is "/", so only the open or mapped file ties it to the item.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main() {
    const char* path = std::getenv("HOLD_FILE");
    const char* mode = std::getenv("HOLD_MODE");
    if (!path || !mode || ::chdir("/") != 0) return 2;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 3;
    if (std::strcmp(mode, "map") == 0) {
        void* mapped = ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) return 4;
        ::close(fd);
    }
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) return 5;
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {}
    return 0;
}
