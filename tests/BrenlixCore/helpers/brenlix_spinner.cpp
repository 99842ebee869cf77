// Spins one core until it is killed; dies with its parent.
#include <sys/prctl.h>

#include <csignal>

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    volatile unsigned long counter = 0;
    for (;;) counter = counter + 1;
}
