#include "Foundation/PasswordHome.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

// Puts $HOME back however the test ends.
class ScopedHome {
public:
    explicit ScopedHome(const char* value) {
        if (const char* old = ::getenv("HOME")) old_ = old;
        ::setenv("HOME", value, 1);
    }
    ~ScopedHome() {
        if (old_) ::setenv("HOME", old_->c_str(), 1);
        else ::unsetenv("HOME");
    }

private:
    std::optional<std::string> old_;
};

TEST(PasswordHome, IsTheAccountsEntryWhateverHomeSays) {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) GTEST_SKIP() << "this account has no password entry";
    const std::string expected = entry->pw_dir;
    ScopedHome home("/nonexistent/elsewhere");
    EXPECT_EQ(quorvel::passwordDatabaseHome(), expected);
}

}  // namespace
