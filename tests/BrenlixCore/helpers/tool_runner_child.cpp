// A stand-in developer tool for the tool-runner tests.
//   echo ARGS...       prints each argument on its own line to standard output
//   flood N            writes N bytes to standard error, then N to standard output
//   exit CODE TEXT     prints TEXT to standard error and exits with CODE
//   hang               prints "started" and then blocks until killed
//   detach             closes both output streams and then blocks until killed
//   garbage            prints bytes that are not UTF-8
//   fds                prints how many descriptors above 2 are open
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const std::string mode = argv[1];
    if (mode == "echo") {
        for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
        return 0;
    }
    if (mode == "flood" && argc == 3) {
        const long n = std::atol(argv[2]);
        std::string chunk(4096, 'e');
        for (long left = n; left > 0; left -= 4096) std::fwrite(chunk.data(), 1, std::min<long>(left, 4096), stderr);
        std::fflush(stderr);
        chunk.assign(4096, 'o');
        for (long left = n; left > 0; left -= 4096) std::fwrite(chunk.data(), 1, std::min<long>(left, 4096), stdout);
        return 0;
    }
    if (mode == "exit" && argc == 4) {
        std::fprintf(stderr, "%s", argv[3]);
        return std::atoi(argv[2]);
    }
    if (mode == "hang") {
        std::printf("started\n");
        std::fflush(stdout);
        for (;;) ::pause();
    }
    if (mode == "detach") {
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        for (;;) ::pause();
    }
    if (mode == "garbage") {
        std::fwrite("ok \xFF\xFE end", 1, 9, stdout);
        return 0;
    }
    if (mode == "fds") {
        int count = 0;
        DIR* d = ::opendir("/proc/self/fd");
        if (d == nullptr) return 65;
        const int own = ::dirfd(d);
        while (const dirent* e = ::readdir(d)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != own) ++count;
        }
        ::closedir(d);
        std::printf("%d\n", count);
        return 0;
    }
    return 64;
}
