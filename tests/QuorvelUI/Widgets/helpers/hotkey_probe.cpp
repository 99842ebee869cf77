// Checks the X11 key grab against another client on the display it is given:
// prints "other holds: <result>", "after release: <result>", "press <n>" for
// each Ctrl+Alt+M that arrives (sent with xdotool, also with Num Lock on),
// then "other can grab: 1|0". Exits 0 when it got that far.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdlib>
#include <iostream>

#include "Foundation/Executor.h"
#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"

using namespace quorvel;
using namespace quorvel::ui;

namespace {
const char* name(HotKeyGrab grab) {
    switch (grab) {
        case HotKeyGrab::registered:
            return "registered";
        case HotKeyGrab::heldByOtherProgram:
            return "held by another program";
        case HotKeyGrab::duplicateInProcess:
            return "duplicate";
        case HotKeyGrab::invalid:
            return "invalid";
    }
    return "?";
}
}  // namespace

int main(int argc, char** argv) {
    if (!preferX11()) return 3;
    // Another client: its own connection to the display.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) return 4;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'm');
    if (!codes) return 5;
    const xcb_keycode_t m = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    auto otherGrab = [&] {
        xcb_generic_error_t* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, root, ctrlAlt, m, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    };
    if (!otherGrab()) return 6;

    QApplication qt(argc, argv);
    XcbHotKeyBackend backend;
    if (!backend.available()) return 7;
    InlineExecutor now;
    HotKeyRegistry registry(backend, now);
    int presses = 0;
    GlobalHotKey key(registry, GlobalHotKey::suiteKeyCode, GlobalHotKey::suiteModifiers, [&] {
        ++presses;
        std::cout << "press " << presses << std::endl;
    });
    std::cout << "other holds: " << name(key.lastResult()) << std::endl;

    xcb_ungrab_key(other, m, root, ctrlAlt);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // the ungrab has arrived
    key.retry();
    std::cout << "after release: " << name(key.lastResult()) << std::endl;

    auto send = [](const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; };
    auto waitFor = [&](int wanted) {
        QElapsedTimer timer;
        timer.start();
        while (presses < wanted && timer.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    if (send({"key", "ctrl+alt+m"})) waitFor(1);
    if (send({"key", "Num_Lock"}) && send({"key", "ctrl+alt+m"})) waitFor(2);
    send({"key", "Num_Lock"});

    key.invalidate();
    std::cout << "other can grab: " << (otherGrab() ? 1 : 0) << std::endl;
    xcb_disconnect(other);
    return 0;
}
