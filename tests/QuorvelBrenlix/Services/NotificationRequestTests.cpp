/*
 * Checks how an alert becomes a notification request: an identifier joined from its kind and time,
 * and a body that is escaped when the server reads markup. Times are given as offsets from the
 * epoch, so the expected strings are exact.
 */
#include "QuorvelBrenlix/Services/NotificationRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "BrenlixCore/Support/CommaLocale.h"
#include "Support/Requirement.h"

namespace brenlix::app {
namespace {

std::chrono::system_clock::time_point at(std::chrono::system_clock::duration sinceEpoch) {
    return std::chrono::system_clock::time_point(sinceEpoch);
}

// The time is written in seconds with no more decimals than it needs, but at least one: 250 ms
// past the second gives .25, and a whole second gives .0.
TEST(NotificationRequestTest, IdentifierIsTheKindAndTheShortestFixedTime) {
    using namespace std::chrono;
    const struct {
        AlertKind kind;
        system_clock::duration time;
        const char* identifier;
    } cases[] = {
        {AlertKind::lowDisk, seconds(1767225600) + milliseconds(250), "lowDisk-1767225600.25"},
        {AlertKind::heavyApp, seconds(1767225600), "heavyApp-1767225600.0"},
        {AlertKind::memoryPressure, seconds(1767225600) + milliseconds(500), "memoryPressure-1767225600.5"},
        {AlertKind::lowDisk, microseconds(1767225600123456), "lowDisk-1767225600.123456"},
        {AlertKind::lowDisk, seconds(0), "lowDisk-0.0"},
        {AlertKind::lowDisk, seconds(4000000000), "lowDisk-4000000000.0"},  // never an exponent
    };
    for (const auto& c : cases) EXPECT_EQ(notificationIdentifier(c.kind, at(c.time)), c.identifier);
}

TEST(NotificationRequestTest, IdentifierIgnoresTheLocale) {
    // A formatter that follows the locale would turn 1250 ms into "1,25" here.
    testing::ScopedCommaLocale comma;
    if (!comma.active()) QUORVEL_SKIP_OR_FAIL_IN_CI("no comma-decimal locale can be had");
    EXPECT_EQ(notificationIdentifier(AlertKind::lowDisk, at(std::chrono::milliseconds(1250))), "lowDisk-1.25");
}

TEST(NotificationRequestTest, BodiesAreEscapedOnlyForMarkupServers) {
    const Alert alert{AlertKind::heavyApp, "A <big> app & more", "Tom & Jerry <b>uses</b> 9 GB > limit"};
    const auto now = at(std::chrono::seconds(1));
    const NotificationRequest markup = makeNotificationRequest(alert, now, true);
    EXPECT_EQ(markup.body, "Tom &amp; Jerry &lt;b&gt;uses&lt;/b&gt; 9 GB &gt; limit");
    EXPECT_EQ(markup.summary, "A <big> app & more");  // the summary is never markup
    EXPECT_EQ(markup.identifier, "heavyApp-1.0");
    const NotificationRequest plain = makeNotificationRequest(alert, now, false);
    EXPECT_EQ(plain.body, alert.body);
    // Escaping does not recognise text that is already escaped: the ampersand of "&amp;" is
    // escaped again, so a body must pass through it once.
    EXPECT_EQ(escapeBodyMarkup("&amp;"), "&amp;amp;");
}

}  // namespace
}  // namespace brenlix::app
