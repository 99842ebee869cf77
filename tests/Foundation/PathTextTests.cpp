/*
 * Tables of paths and expected results pin down path handling that works on the text: cleaning up,
 * containment, splitting and replacing a leading folder.
 */
#include "Foundation/PathText.h"

#include <gtest/gtest.h>

namespace pt = quorvel::pathtext;

// A `..` at the root stays at the root, while a relative path keeps what it cannot resolve:
// "a/../.." becomes "..". A path that cancels out becomes ".", but an empty one stays empty.
TEST(PathText, Standardized) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},           {"/", "/"},        {"//", "/"},       {"/a//b/", "/a/b"},
        {"/a/./b", "/a/b"}, {"/a/b/..", "/a"}, {"/a/../..", "/"}, {"/../a", "/a"},
        {"a/../..", ".."},  {"a/./", "a"},     {".", "."},        {"a/..", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(pt::standardized(c.in), c.out) << c.in;
}

// "/home/alice" begins with the text "/home/al" yet is another component. `..` is resolved before
// comparing, so "/home/al/../bob" counts as /home/bob and lies outside.
TEST(PathText, IsWithinComparesWholeComponents) {
    const struct {
        const char* path;
        const char* root;
        bool within;
    } cases[] = {
        {"/home/al", "/home/al", true},
        {"/home/al/x", "/home/al", true},
        {"/home/al/x", "/home/al/", true},
        {"/home/alice", "/home/al", false},
        {"/home", "/home/al", false},
        {"/home/al/../bob", "/home/al", false},
        {"/anything", "/", true},
        {"relative", "/", false},
        {"", "/", false},
        {"/a", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pt::isWithin(c.path, c.root), c.within) << c.path << " in " << c.root;
}

TEST(PathText, ComponentsAndParts) {
    EXPECT_EQ(pt::components("/a//b/c/"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(pt::components("/").empty());
    EXPECT_EQ(pt::lastComponent("/a/b/"), "b");
    EXPECT_EQ(pt::lastComponent("/"), "");
    EXPECT_EQ(pt::parentPath("/a/b"), "/a");
    EXPECT_EQ(pt::parentPath("/a"), "/");
    EXPECT_EQ(pt::parentPath("a"), ".");
}

TEST(PathText, ReplacingLeadingFolderOnlyAtAComponentBoundary) {
    const struct {
        const char* path;
        const char* out;
    } cases[] = {
        {"/home/al", "~"},
        {"/home/al/x", "~/x"},
        {"/home/alice/x", "/home/alice/x"},
        {"/srv/home/al", "/srv/home/al"},
    };
    for (const auto& c : cases) EXPECT_EQ(pt::replacingLeadingFolder(c.path, "/home/al", "~"), c.out) << c.path;
    // The root is never replaced, or every absolute path would gain the tilde.
    EXPECT_EQ(pt::replacingLeadingFolder("/x", "/", "~"), "/x");
}
