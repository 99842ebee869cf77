#pragma once

// Sets the process's umask for the scope of a test and puts back the one
// that was there before.

#include <sys/stat.h>

namespace quorvel::testing {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

}  // namespace quorvel::testing
