// A stand-in for a running app: says "ready", answers "ping" with "pong",
// and on SIGTERM says "terminated" and exits 0. Dies with its parent.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {
void onTerm(int) {
    static const char text[] = "terminated\n";
    (void)!::write(STDOUT_FILENO, text, sizeof text - 1);
    ::_exit(0);
}
void say(const char* text) {
    (void)!::write(STDOUT_FILENO, text, std::strlen(text));
}
}  // namespace

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGTERM, onTerm);
    say("ready\n");
    std::string line;
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "ping") say("pong\n");
        line.clear();
    }
    return 3;
}
