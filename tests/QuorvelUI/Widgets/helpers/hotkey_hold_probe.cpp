// Holds Ctrl+Alt+M on the display it is given (xdotool keydown), lets the
// server's auto-repeat run and sends more presses of the held key, then lets
// go: prints "held: <actions>". Then presses the key once more and prints
// "again: <actions>". Exits 0 when it got that far.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <iostream>

#include "Foundation/Executor.h"
#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"

using namespace quorvel;
using namespace quorvel::ui;

int main(int argc, char** argv) {
    if (!preferX11()) return 3;
    QApplication qt(argc, argv);
    XcbHotKeyBackend backend;
    if (!backend.available()) return 7;
    InlineExecutor now;
    HotKeyRegistry registry(backend, now);
    int actions = 0;
    GlobalHotKey key(registry, GlobalHotKey::suiteKeyCode, GlobalHotKey::suiteModifiers, [&] { ++actions; });
    if (key.lastResult() != HotKeyGrab::registered) return 8;

    auto send = [](const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; };
    // Runs the event loop until `done` or the deadline.
    auto runUntil = [](auto done, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // The X server answers in order: once an own round trip is back, every
    // event sent before it has been read.
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) {
            QApplication::sync();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };

    if (!send({"keydown", "ctrl+alt+m"})) return 9;
    runUntil([&] { return actions >= 1; }, 30000);
    // Longer than the server's repeat delay, so its own auto-repeat runs too.
    runUntil([] { return false; }, 1500);
    // More presses of the held key: what a repeating keyboard sends.
    for (int i = 0; i < 5; ++i) send({"keydown", "m"});
    send({"keyup", "m"});
    send({"keyup", "ctrl+alt"});
    settle();
    std::cout << "held: " << actions << std::endl;

    const int before = actions;
    if (!send({"key", "ctrl+alt+m"})) return 10;
    runUntil([&] { return actions > before; }, 30000);
    settle();
    std::cout << "again: " << actions << std::endl;
    return 0;
}
