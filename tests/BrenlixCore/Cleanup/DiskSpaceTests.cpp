/*
 * Checks DiskSpace against the machine it runs on: the root volume reports its sizes, unreadable
 * paths give an empty optional, and the data volume's path comes from the account's password entry
 * whatever HOME says.
 */
#include "BrenlixCore/Cleanup/DiskSpace.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

namespace brenlix {
namespace {

TEST(DiskSpaceTest, RootVolumeHasSpace) {
    const auto root = DiskSpace::volume("/");
    ASSERT_TRUE(root);
    EXPECT_GT(root->total, 0u);
    EXPECT_LE(root->free, root->total);
}

TEST(DiskSpaceTest, UnreadablePathsGiveNothing) {
    EXPECT_EQ(DiskSpace::volume(""), std::nullopt);
    EXPECT_EQ(DiskSpace::volume("/no/such/folder/anywhere"), std::nullopt);
}

TEST(DiskSpaceTest, DataVolumeIsTheAccountsHomeNotTheEnvironments) {
    const quorvel::testing::TemporaryFolder folder("brenlix-home");
    const std::string fakeHome = folder.path().string();
    std::string path;
    {
        quorvel::testing::ScopedEnvironment home("HOME", fakeHome.c_str());
        path = DiskSpace::dataVolumePath();
    }

    EXPECT_NE(path, fakeHome);
    const passwd* entry = ::getpwuid(::getuid());
    // getpwuid gives null for an account without an entry, and the home field can be empty; in
    // both cases the expected path is "/".
    if (entry && entry->pw_dir && entry->pw_dir[0] != '\0') {
        EXPECT_EQ(path, entry->pw_dir);
    } else {
        EXPECT_EQ(path, "/");
    }
}

TEST(DiskSpaceTest, DataVolumeIsReadable) {
    const auto data = DiskSpace::dataVolume();
    ASSERT_TRUE(data);
    EXPECT_GT(data->total, 0u);
}

}  // namespace
}  // namespace brenlix
