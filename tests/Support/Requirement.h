#pragma once

// A test whose tool or right is missing here (Xvfb, a window manager, a
// package of scripts/setup, root): on a developer's machine it is skipped,
// in CI (CI set in the environment) it fails, since CI runs as root with
// every package of scripts/setup installed and a skip there would hide a
// test that never ran.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quorvel::testing {

inline bool runsInCI() {
    return std::getenv("CI") != nullptr;
}

// For one row of a table that this machine cannot run: a failure in CI,
// nothing elsewhere; the caller leaves the row out either way.
inline void rowMissingHere(const std::string& what) {
    if (runsInCI()) ADD_FAILURE() << what << ", which CI must have (CI is set)";
}

}  // namespace quorvel::testing

// In a test body: skips, or fails in CI, saying what is missing.
#define QUORVEL_SKIP_OR_FAIL_IN_CI(what)                                                                  \
    do {                                                                                                  \
        if (::quorvel::testing::runsInCI()) GTEST_FAIL() << (what) << ", which CI must have (CI is set)"; \
        GTEST_SKIP() << (what);                                                                           \
    } while (false)
