#pragma once

#include <QSize>

#include <iosfwd>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Models/BrenlixWindows.h"

class QWidget;

namespace brenlix::app {

struct SuiteLaunch;

// The desktop app: asks a running instance to reopen and ends (status 0),
// else builds the app in one main-loop turn and runs the event loop until
// the app quits. Without a display it says so in one line on `err` and
// answers 2, as for any start it refuses.
int runDesktopApp(const SuiteLaunch& launch, const std::vector<std::string>& arguments, std::ostream& err);

// A window's first size on a screen whose free area is `available`: the
// wanted size, made smaller where it would not fit with the frame the
// window manager adds (the dashboard's 820 points exceed an 800-pixel screen).
QSize firstWindowSize(QSize wanted, QSize available);

// A top-level widget as the window list reports it: its identifier (the
// "brenlixWindow" property), and shown or minimised only while it is shown
// (a window closed while minimised keeps Qt's minimised state).
WindowState windowStateOf(const QWidget& widget);

}  // namespace brenlix::app
