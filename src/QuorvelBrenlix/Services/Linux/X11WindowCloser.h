#pragma once

#include <string>

#include "QuorvelBrenlix/Services/RunningApps.h"

namespace brenlix::app {

// Closes a process's top-level X11 windows the polite way: the window
// manager's close request (_NET_CLOSE_WINDOW) where it offers one, else the
// client's own WM_DELETE_WINDOW protocol. Windows are matched by _NET_WM_PID
// and, where set, WM_CLIENT_MACHINE naming this host. A window that offers
// neither is left alone, never killed. Each call opens its own connection;
// without a display nothing is closed.
class X11WindowCloser final : public WindowCloser {
public:
    // `display` empty: $DISPLAY.
    explicit X11WindowCloser(std::string display = {}) : display_(std::move(display)) {}
    int closeWindowsOf(std::int32_t pid) override;

private:
    std::string display_;
};

}  // namespace brenlix::app
