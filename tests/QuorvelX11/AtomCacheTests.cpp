/*
 * Checks AtomCache and takeReply against a real X server, judging the cache by how many requests
 * leave its connection and not by its internals. The fixture gives each test a server of its own
 * and two connections. Most tests put the cache on one connection and ask over the other, without
 * a cache, what the server itself holds. Atoms live in the server and outlast the request that
 * made them, so the order of lookups within a test matters: a name interned early is no longer
 * unknown later.
 */
#include "QuorvelX11/AtomCache.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "QuorvelX11/XcbReply.h"
#include "Support/ChildProcess.h"
#include "Support/Requirement.h"

namespace quorvel::x11 {
namespace {

using quorvel::testing::ChildProcess;

// An X server of the test's own, on a display it picks itself.
class XServer {
public:
    // Xvfb picks a free display and writes its number to descriptor 1, which is the pipe readLine
    // reads, so the constructor blocks until that line arrives. A line of "99" gives ":99".
    XServer()
            : server_("/usr/bin/Xvfb",
                      {"-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp", "-noreset"}),
              display_(":" + server_.readLine()) {}
    const std::string& display() const { return display_; }

private:
    // Must stay declared before display_, whose initializer reads from this process.
    ChildProcess server_;
    std::string display_;
};

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

Connection connect(const XServer& x) {
    // xcb_connect reports failure through an error state, not a null pointer, and even a failed
    // connection must be disconnected, so it is owned before it is checked.
    Connection c(xcb_connect(x.display().c_str(), nullptr));
    EXPECT_EQ(xcb_connection_has_error(c.get()), 0);
    return c;
}

// How many requests `work` sends: the sequence numbers of two requests that
// bracket it.
unsigned requestsSentBy(xcb_connection_t* c, const std::function<void()>& work) {
    // With markers numbered 7 and 9, one request went between them: 9 - 7 - 1 = 1. Only what
    // `work` sends on `c` itself is counted.
    const unsigned before = xcb_get_input_focus(c).sequence;
    work();
    const unsigned after = xcb_get_input_focus(c).sequence;
    // Nobody reads the markers' replies; without the discard they would stay queued in the
    // connection.
    xcb_discard_reply(c, before);
    xcb_discard_reply(c, after);
    return after - before - 1;
}

// The atom as a client without a cache gets it.
xcb_atom_t internedDirectly(xcb_connection_t* c, const std::string& name, bool onlyIfExists = false) {
    const auto reply =
        takeReply(c, xcb_intern_atom_reply,
                  xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data()));
    // A failed request and a name the server does not know both come out as XCB_ATOM_NONE.
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

class AtomCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The macro returns from SetUp, and googletest then leaves out the test body, so no test
        // sees null connections.
        if (::access("/usr/bin/Xvfb", X_OK) != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("no Xvfb");
        x_ = std::make_unique<XServer>();
        first_ = connect(*x_);
        second_ = connect(*x_);
    }
    // Members are destroyed in reverse order, so both connections close before the server is
    // killed.
    std::unique_ptr<XServer> x_;
    Connection first_;
    Connection second_;
};

TEST_F(AtomCacheTest, TheSameNameIsTheSameAtomAndIsInternedOnce) {
    struct Row {
        const char* name;
        xcb_atom_t predefined;  // XCB_ATOM_NONE: the server makes one up
    };
    const Row rows[] = {
        {"WM_NAME", XCB_ATOM_WM_NAME},
        {"WM_CLIENT_MACHINE", XCB_ATOM_WM_CLIENT_MACHINE},
        {"_NET_WM_PID", XCB_ATOM_NONE},
        {"_QUORVEL_TEST_NEVER_NAMED_BEFORE", XCB_ATOM_NONE},
    };
    AtomCache cache(first_.get());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        xcb_atom_t first = XCB_ATOM_NONE;
        // Predefined names cost one request too.
        EXPECT_EQ(requestsSentBy(first_.get(), [&] { first = cache.atom(row.name); }), 1u);
        ASSERT_NE(first, static_cast<xcb_atom_t>(XCB_ATOM_NONE));
        if (row.predefined != XCB_ATOM_NONE) {
            EXPECT_EQ(first, row.predefined);
        }
        EXPECT_EQ(first, internedDirectly(second_.get(), row.name));  // the server's, not the cache's own
        xcb_atom_t again = XCB_ATOM_NONE;
        // A std::string in place of the literal shows that the text is what matters, not the
        // pointer.
        EXPECT_EQ(requestsSentBy(first_.get(), [&] { again = cache.atom(std::string(row.name)); }), 0u);
        EXPECT_EQ(again, first);
        EXPECT_EQ(cache.existing(row.name), first);  // known, however it was asked
    }
}

TEST_F(AtomCacheTest, SeveralNamesAskOnlyForTheUnknownOnesInTheirOrder) {
    AtomCache cache(first_.get());
    const xcb_atom_t known = cache.atom("_QUORVEL_TEST_KNOWN");
    std::array<xcb_atom_t, 3> found{};
    // Three names, one already known, leave two requests.
    EXPECT_EQ(requestsSentBy(first_.get(),
                             [&] {
                                 found = cache.atoms({"_QUORVEL_TEST_A", "_QUORVEL_TEST_KNOWN", "_QUORVEL_TEST_B"});
                             }),
              2u);
    EXPECT_EQ(found[0], internedDirectly(second_.get(), "_QUORVEL_TEST_A"));
    EXPECT_EQ(found[1], known);
    EXPECT_EQ(found[2], internedDirectly(second_.get(), "_QUORVEL_TEST_B"));
    EXPECT_NE(found[0], found[2]);
    EXPECT_EQ(requestsSentBy(first_.get(), [&] { cache.atoms({"_QUORVEL_TEST_B", "_QUORVEL_TEST_A"}); }), 0u);
}

TEST_F(AtomCacheTest, EachConnectionInternsForItself) {
    AtomCache first(first_.get());
    AtomCache second(second_.get());
    const xcb_atom_t atom = first.atom("_QUORVEL_TEST_SHARED");
    xcb_atom_t other = XCB_ATOM_NONE;
    // The first cache's answer is not shared, yet the atom is equal because the server numbers
    // atoms for all its clients.
    EXPECT_EQ(requestsSentBy(second_.get(), [&] { other = second.atom("_QUORVEL_TEST_SHARED"); }), 1u);
    EXPECT_EQ(other, atom);

    // A connection opened later starts with nothing known.
    Connection fresh = connect(*x_);
    AtomCache third(fresh.get());
    EXPECT_EQ(requestsSentBy(fresh.get(), [&] { other = third.atom("_QUORVEL_TEST_SHARED"); }), 1u);
    EXPECT_EQ(other, atom);
}

TEST_F(AtomCacheTest, AnUnnamedAtomIsNotCreatedAndIsAskedAgainUntilSomeoneNamesIt) {
    AtomCache cache(first_.get());
    const auto [missing, supported] = cache.existingAtoms({"_QUORVEL_TEST_NOBODY_YET", "WM_NAME"});
    EXPECT_EQ(missing, static_cast<xcb_atom_t>(XCB_ATOM_NONE));
    EXPECT_EQ(supported, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME));
    // Has to come before the plain intern below, which creates the atom.
    EXPECT_EQ(internedDirectly(second_.get(), "_QUORVEL_TEST_NOBODY_YET", true),
              static_cast<xcb_atom_t>(XCB_ATOM_NONE));  // the look did not create it

    const xcb_atom_t named = internedDirectly(second_.get(), "_QUORVEL_TEST_NOBODY_YET");
    xcb_atom_t found = XCB_ATOM_NONE;
    // One request means the earlier "none" was not remembered; the zero after it means a found
    // atom is, for atom() as well.
    EXPECT_EQ(requestsSentBy(first_.get(), [&] { found = cache.existing("_QUORVEL_TEST_NOBODY_YET"); }), 1u);
    EXPECT_EQ(found, named);
    EXPECT_EQ(requestsSentBy(first_.get(), [&] { found = cache.atom("_QUORVEL_TEST_NOBODY_YET"); }), 0u);
    EXPECT_EQ(found, named);
}

TEST_F(AtomCacheTest, ATakenReplyHoldsTheAnswerOrTheError) {
    xcb_connection_t* c = first_.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    XcbReply<xcb_generic_error_t> error;
    const auto geometry = takeReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, root), error);
    ASSERT_TRUE(geometry);
    EXPECT_FALSE(error);
    // The size given to Xvfb's -screen option.
    EXPECT_EQ(geometry->width, 320);
    EXPECT_EQ(geometry->height, 240);

    // This only reserves an id on the client side, so the server has no such window.
    const xcb_window_t unknown = xcb_generate_id(c);  // never created
    const auto attributes = takeReply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, unknown), error);
    EXPECT_FALSE(attributes);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error_code, XCB_WINDOW);  // BadWindow
}

}  // namespace
}  // namespace quorvel::x11
