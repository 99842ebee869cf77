/*
 * Checks that a first window is cut down to the screen room left after its frame, and keeps its
 * wanted size when that fits or no screen is known.
 */
#include <gtest/gtest.h>

#include "QuorvelBrenlix/Shell/Linux/DesktopApp.h"

namespace brenlix::app {
namespace {

TEST(FirstWindowSize, FitsTheScreenWithItsFrameAndIsNeverLargerThanWanted) {
    struct Case {
        const char* name;
        QSize wanted;
        QSize available;
        QSize expected;
    };
    // The frame takes 16 columns and 48 rows: 770 - 48 = 722, and 800 x 600 leaves 784 x 552. A
    // default QSize is invalid, so it must not be used as a limit.
    const Case cases[] = {
        {"fits as it is", {1040, 820}, {1920, 1050}, {1040, 820}},
        {"too high for an 800-row screen with a panel", {1040, 820}, {1280, 770}, {1040, 722}},
        {"too wide and too high", {1040, 820}, {800, 600}, {784, 552}},
        {"exactly the room left by the frame", {760, 720}, {776, 768}, {760, 720}},
        {"no screen size known", {760, 720}, {}, {760, 720}},
    };
    for (const Case& c : cases) EXPECT_EQ(firstWindowSize(c.wanted, c.available), c.expected) << c.name;
}

}  // namespace
}  // namespace brenlix::app
