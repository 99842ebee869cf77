// Runs the suite kit as a full desktop member on X11: tray item, floating
// panel, Ctrl+Alt+M. Used by the tests under Xvfb.
//
//   suite_desktop_member <app id> <suite folder>
//
// Prints "host 0|1", "floating 0|1" and "panel <left> <top> <width> <height>"
// (desktop coordinates) when they change. Reads commands on standard input:
//   shot <folder>   writes suite-popover.png and suite-floating-bar.png there
//   quit            ends the program

#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <iostream>
#include <string>

#include "QuorvelUI/Qt/TrayStatusItem.h"
#include "QuorvelUI/Widgets/FloatingPanelWindow.h"
#include "QuorvelUI/Widgets/SystemSuiteDesktop.h"

using namespace quorvel;
using namespace quorvel::ui;

// Returns 2 for a wrong argument count or an unknown app id, 3 without X11, and otherwise the
// event loop's status. Everything after setup runs on that one loop: two timers and the input
// notifier call lambdas that refer to locals of main, so those must outlive exec().
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const auto app = suite::fromRawValue<suite::SuiteApp>(argv[1]);
    if (!app) return 2;
    // Comes before QApplication, whose constructor settles the platform plugin.
    if (!preferX11()) {
        std::cout << "no display" << std::endl;
        return 3;
    }
    QApplication qt(argc, argv);
    // Hiding the floating bar can leave no window open, and that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    MemoryKeyValueStore defaults;
    SystemSuiteDesktop system(defaults);
    // Declared after the desktop and the store, so it is destroyed before them.
    SuiteParticipant participant(*app, {suite::SuiteFolder(argv[2])}, system.desktop(), {});

    std::string last;
    // Builds the full state and prints it only when it differs from the last one. A change in one
    // value therefore repeats all three lines.
    auto report = [&] {
        std::string state = std::string("host ") + (participant.isHost().get() ? "1" : "0") + "\n" + "floating " +
                            (participant.settings().floatingVisible ? "1" : "0") + "\n";
        FloatingPanel* panel = participant.host() ? participant.host()->panel() : nullptr;
        auto* window = panel && panel->window() ? dynamic_cast<FloatingPanelWindow*>(panel->window()) : nullptr;
        // A missing, hidden or differently typed window counts as no panel.
        if (window && window->isVisible()) {
            const QRect g = window->geometry();
            state += "panel " + std::to_string(g.left()) + " " + std::to_string(g.top()) + " " +
                     std::to_string(g.width()) + " " + std::to_string(g.height()) + "\n";
        } else {
            state += "panel none\n";
        }
        if (state != last) std::cout << state << std::flush;
        last = state;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, report);
    // A state that comes and goes between two ticks is never printed.
    poll.start(50);
    QTimer publisher;
    auto publish = [&] {
        participant.publish(suite::GlanceLevel::notice,
                            {suite::GlanceMetric("cpu", "CPU", 23.5, "%", suite::GlanceLevel::ok),
                             suite::GlanceMetric("mem", "Memory", 6.25, "GB", suite::GlanceLevel::notice)},
                            10);
    };
    QObject::connect(&publisher, &QTimer::timeout, publish);
    publisher.start(2000);
    // Publishes at once instead of waiting two seconds for the first tick.
    publish();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds input until its newline arrives: "sh" followed by "ot /tmp\n" still makes one command,
    // and one read may carry several.
    std::string buffer;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // At end of input the descriptor stays readable, so the notifier would fire without
            // pause. The program itself keeps running.
            input.setEnabled(false);
            return;
        }
        buffer.append(chunk, std::size_t(got));
        std::size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line == "quit") {
                QApplication::quit();
            } else if (line.rfind("shot ", 0) == 0) {
                const QString dir = QString::fromStdString(line.substr(5));
                bool ok = true;
                FloatingPanel* panel = participant.host() ? participant.host()->panel() : nullptr;
                if (panel && panel->window()) {
                    auto* window = dynamic_cast<FloatingPanelWindow*>(panel->window());
                    // The null check comes first, so a window of another type sets ok to false
                    // without a grab.
                    ok &= window && window->grab().save(dir + "/suite-floating-bar.png");
                } else {
                    ok = false;
                }
                auto* item =
                    participant.host() ? dynamic_cast<TrayStatusItem*>(participant.host()->statusItem()) : nullptr;
                if (item) {
                    item->togglePopup();
                    // Lets the popup handle its pending show and layout events before it is
                    // grabbed; the second toggle closes it again.
                    QApplication::processEvents();
                    ok &= item->popup() && item->popup()->grab().save(dir + "/suite-popover.png");
                    // An extra picture of the whole screen; its result does not affect ok.
                    if (QScreen* screen = QGuiApplication::primaryScreen())
                        screen->grabWindow(0).save(dir + "/suite-desktop.png");
                    item->togglePopup();
                } else {
                    ok = false;
                }
                // Printed for success and failure alike, so the waiting test gets an answer either
                // way.
                std::cout << (ok ? "shot done" : "shot failed") << std::endl;
            }
        }
    });
    const int status = qt.exec();
    // Runs once the loop has ended, while the desktop and the store still exist.
    participant.shutdown();
    return status;
}
