/*
 * Tests the rule that refuses a quit request. One base request matches on each point, and the rows
 * either vary the app's state around it or spoil a single field.
 */
#include <gtest/gtest.h>

#include "BrenlixCore/Util/IntentQuitPolicy.h"

namespace brenlix {
namespace {

using IntentQuitPolicy::Request;

// A quit event without a quit reason, from the expected path and signing ID: the one combination
// that can be refused.
Request idleQuit() { return Request{true, false, "/usr/libexec/linkd", "com.apple.linkd"}; }

struct PolicyCase {
    const char* name;
    std::optional<Request> request;
    bool windowOpen;
    bool cleanupBusy;
    bool refused;
};

class QuitPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(QuitPolicy, RefusesOnlyTheIdleQuitWhileAWindowIsOpenOrACleanupIsBusy) {
    const PolicyCase& c = GetParam();
    EXPECT_EQ(IntentQuitPolicy::refuses(c.request, c.windowOpen, c.cleanupBusy), c.refused);
}

// Takes the request by value, so each row alters its own copy. The lambdas capture nothing, which
// lets them convert to a plain function pointer.
Request with(Request r, void (*change)(Request&)) {
    change(r);
    return r;
}

// The rows with a changed field keep both the window open and the cleanup busy, so that field
// alone explains why the quit goes through. The names become test names, so they must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitPolicy,
    ::testing::Values(
        PolicyCase{"idleQuitWindowOpen", idleQuit(), true, false, true},
        PolicyCase{"idleQuitCleanupBusy", idleQuit(), false, true, true},
        PolicyCase{"idleQuitBoth", idleQuit(), true, true, true},
        PolicyCase{"idleQuitNothingOpen", idleQuit(), false, false, false},
        PolicyCase{"withQuitReason", with(idleQuit(), [](Request& r) { r.hasQuitReason = true; }), true, true, false},
        PolicyCase{"otherSigningID", with(idleQuit(), [](Request& r) { r.senderSigningID = "com.other"; }), true,
                   true, false},
        PolicyCase{"otherPath", with(idleQuit(), [](Request& r) { r.senderPath = "/usr/bin/linkd"; }), true, true,
                   false},
        PolicyCase{"noPath", with(idleQuit(), [](Request& r) { r.senderPath.reset(); }), true, true, false},
        PolicyCase{"noSigningID", with(idleQuit(), [](Request& r) { r.senderSigningID.reset(); }), true, true, false},
        PolicyCase{"notAQuitEvent", with(idleQuit(), [](Request& r) { r.isQuitEvent = false; }), true, true, false},
        // Linux: no intents daemon, so no request description at all.
        PolicyCase{"noRequest", std::nullopt, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brenlix
