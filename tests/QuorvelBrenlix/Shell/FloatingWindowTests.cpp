#include <gtest/gtest.h>

#include "QuorvelBrenlix/Shell/QtTestApplication.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <cstdlib>

#include "QuorvelBrenlix/Floating/Linux/QtFloatingWindow.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"

namespace brenlix::app {
namespace {


FloatingMonitorView* floatingView() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<FloatingMonitorView*>(widget); view && view->isVisible()) return view;
    }
    return nullptr;
}

void click(QWidget* widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The Close button switches the floating monitor off from inside its own
// click: the window goes at once, the view is deleted only afterwards.
TEST(FloatingWindow, CloseButtonHidesAndDeletesLater) {
    testing::qtTestApplication();
    testing::MonitorFixture fixture;
    MonitorStore& monitor = fixture.create();
    QtFloatingBackend backend([] { return false; });
    FloatingMonitorController controller(monitor, backend, fixture.defaults, fixture.scheduler);
    monitor.onDesktopChange = [&] { controller.sync(); };
    fixture.settle();
    monitor.floatingExpanded.set(true);
    monitor.floatingVisible.set(true);
    QPointer<FloatingMonitorView> view = floatingView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->size(), QSize(340, 500));
    // The "xmark" button: the last of the three header buttons.
    click(view, QPointF(340 - 12 - 11, 12 + 4 + 11));
    EXPECT_FALSE(monitor.floatingVisible.get());
    EXPECT_FALSE(monitor.floatingExpanded.get());
    EXPECT_EQ(controller.window(), nullptr);
    ASSERT_TRUE(view);  // still alive after its own handler returned
    EXPECT_FALSE(view->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
    // And back again: a new collapsed window.
    monitor.floatingVisible.set(true);
    ASSERT_NE(floatingView(), nullptr);
    EXPECT_EQ(floatingView()->size(), QSize(312, 36));
    monitor.onDesktopChange = nullptr;
}

TEST(FloatingWindow, ExpandButtonOfTheBarExpandsOnce) {
    testing::qtTestApplication();
    testing::MonitorFixture fixture;
    MonitorStore& monitor = fixture.create();
    QtFloatingBackend backend([] { return false; });
    FloatingMonitorController controller(monitor, backend, fixture.defaults, fixture.scheduler);
    int changes = 0;
    monitor.onDesktopChange = [&] {
        ++changes;
        controller.sync();
    };
    fixture.settle();
    monitor.floatingVisible.set(true);
    FloatingMonitorView* view = floatingView();
    ASSERT_NE(view, nullptr);
    changes = 0;
    click(view, QPointF(312 - 9 - 9, 18));
    EXPECT_TRUE(monitor.floatingExpanded.get());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->size(), QSize(340, 500));
    monitor.floatingVisible.set(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    monitor.onDesktopChange = nullptr;
}

}  // namespace
}  // namespace brenlix::app
