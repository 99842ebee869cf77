#pragma once

#include <QApplication>
#include <cstdlib>

namespace brenlix::app::testing {

// One widget application on the offscreen platform for every Qt test of
// this executable, whichever runs first.
inline QApplication& qtTestApplication() {
    static int argc = 1;
    static char name[] = "shell-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace brenlix::app::testing
