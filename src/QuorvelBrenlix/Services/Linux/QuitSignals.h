#pragma once

#include <optional>

namespace brenlix::app {

// SIGTERM, SIGINT and SIGHUP as quit requests: while installed, each such
// signal is written to a pipe instead of ending the process, so the main
// loop can watch `fd()` and hand the request to the one quit rule. The
// handler only writes one byte (async-signal-safe).
class QuitSignals {
public:
    // Installs the handlers for the process; nothing when the pipe or a
    // handler cannot be set up (the signals then keep their defaults).
    static QuitSignals* install();
    // Puts the previous handlers back and closes the pipe.
    static void uninstall();

    // Readable when a signal is waiting (non-blocking, close-on-exec).
    int fd() const;
    // The next signal that arrived, if any.
    std::optional<int> take();

private:
    QuitSignals() = default;
};

}  // namespace brenlix::app
