/*
 * Checks that the home folder comes from the account's password entry even while HOME points
 * elsewhere.
 */
#include "Foundation/PasswordHome.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "Support/ScopedEnvironment.h"

namespace {

TEST(PasswordHome, IsTheAccountsEntryWhateverHomeSays) {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) GTEST_SKIP() << "this account has no password entry";
    // Copied at once, because a later getpwuid call may overwrite the storage `entry` points to.
    const std::string expected = entry->pw_dir;
    quorvel::testing::ScopedEnvironment home("HOME", "/nonexistent/elsewhere");
    EXPECT_EQ(quorvel::passwordDatabaseHome(), expected);
}

}  // namespace
