/*
 * Runs one parameterised test over a table of quit requests and app states. A refusal takes a
 * request equal to idleQuit() together with an open window or a busy cleanup. The other requests
 * in the table pass even when both are true.
 */
#include "BrenlixCore/Util/IntentQuitPolicy.h"

#include <gtest/gtest.h>

namespace brenlix {
namespace {

using IntentQuitPolicy::Request;

Request idleQuit() {
    return Request{true, false, "/usr/libexec/linkd", "com.apple.linkd"};
}

struct PolicyCase {
    // Becomes part of the test's name, so gtest needs it to be unique and made of letters and
    // digits.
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

constexpr const char* daemon = "/usr/libexec/linkd";
constexpr const char* signature = "com.apple.linkd";

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of PolicyCase.
void PrintTo(const PolicyCase& c, std::ostream* os) {
    *os << c.name;
}

// The first four rows keep the request fixed and vary the state. The others set both state flags
// and alter or drop the request, so their expected false can be due to the request alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitPolicy,
    ::testing::Values(PolicyCase{"idleQuitWindowOpen", idleQuit(), true, false, true},
                      PolicyCase{"idleQuitCleanupBusy", idleQuit(), false, true, true},
                      PolicyCase{"idleQuitBoth", idleQuit(), true, true, true},
                      PolicyCase{"idleQuitNothingOpen", idleQuit(), false, false, false},
                      PolicyCase{"withQuitReason", Request{true, true, daemon, signature}, true, true, false},
                      PolicyCase{"otherSigningID", Request{true, false, daemon, "com.other"}, true, true, false},
                      PolicyCase{"otherPath", Request{true, false, "/usr/bin/linkd", signature}, true, true, false},
                      PolicyCase{"noPath", Request{true, false, std::nullopt, signature}, true, true, false},
                      PolicyCase{"noSigningID", Request{true, false, daemon, std::nullopt}, true, true, false},
                      PolicyCase{"notAQuitEvent", Request{false, false, daemon, signature}, true, true, false},
                      // Linux: no intents daemon, so no request description at all.
                      PolicyCase{"noRequest", std::nullopt, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brenlix
