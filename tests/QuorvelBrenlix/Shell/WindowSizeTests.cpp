/*
 * Checks how the first size of a window is limited by the screen and how a widget's live state is
 * read. The sizes are pure arithmetic and run as a table. The state test needs the Qt application
 * before its first widget, then takes one window through show, minimise and hide.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "QtTestApplication.h"
#include "QuorvelBrenlix/Shell/Linux/AppWindows.h"

namespace brenlix::app {
namespace {

TEST(FirstWindowSize, FitsTheScreenWithItsFrameAndIsNeverLargerThanWanted) {
    struct Case {
        const char* name;
        QSize wanted;
        QSize available;
        QSize expected;
    };
    // The frame's share, 16 columns and 48 rows, comes off the available size first: 770 - 48 =
    // 722 and 800 - 16 = 784. An unknown screen, a default QSize, limits nothing.
    const Case cases[] = {
        {"fits as it is", {1040, 820}, {1920, 1050}, {1040, 820}},
        {"too high for an 800-row screen with a panel", {1040, 820}, {1280, 770}, {1040, 722}},
        {"too wide and too high", {1040, 820}, {800, 600}, {784, 552}},
        {"exactly the room left by the frame", {760, 720}, {776, 768}, {760, 720}},
        {"no screen size known", {760, 720}, {}, {760, 720}},
    };
    for (const Case& c : cases) EXPECT_EQ(firstWindowSize(c.wanted, c.available), c.expected) << c.name;
}

// The window list behind the quit rule and the intents' "is it open": a
// window closed while minimised is neither shown nor minimised any more.
TEST(WindowStateOf, ShownMinimisedAndClosedWindows) {
    testing::qtTestApplication();
    QWidget window;
    window.setProperty("brenlixWindow", QStringLiteral("dashboard"));
    const auto state = [&] { return windowStateOf(window); };
    EXPECT_EQ(state(), (WindowState{"dashboard", false, false}));
    window.show();
    EXPECT_EQ(state(), (WindowState{"dashboard", true, false}));
    window.showMinimized();
    EXPECT_EQ(state(), (WindowState{"dashboard", false, true}));
    window.hide();
    EXPECT_EQ(state(), (WindowState{"dashboard", false, false}));
    EXPECT_FALSE(BrenlixWindows::isOpen({state()}, "dashboard"));
    QWidget popup;
    popup.show();
    // Without the brenlixWindow property a widget has no identifier, even while it is shown.
    EXPECT_EQ(windowStateOf(popup).identifier, std::nullopt);
}

}  // namespace
}  // namespace brenlix::app
