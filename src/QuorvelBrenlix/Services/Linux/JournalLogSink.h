#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Foundation/Log.h"

namespace brenlix::app {

// Log lines to the systemd journal, with the subsystem and category as
// fields of their own (QUORVEL_SUBSYSTEM=, QUORVEL_CATEGORY=), so
// `journalctl QUORVEL_CATEGORY=quit` finds them. Without a journal (sending
// to a missing journal socket still reports success), and for a line the
// journal does not take, standard error instead.
class JournalLogSink final : public quorvel::LogSink {
public:
    // Sends one entry's fields ("NAME=value"); 0 on success, -errno else.
    using Send = std::function<int(const std::vector<std::string>& fields)>;

    static constexpr const char* journalSocket = "/run/systemd/journal/socket";

    JournalLogSink();  // sd_journal_sendv, while systemd runs or its journal socket is there
    // `send` while `socketPath` is a socket (or `booted`), else standard error.
    JournalLogSink(Send send, std::string socketPath, bool booted = false);
    // Always `send` first.
    explicit JournalLogSink(Send send) : send_(std::move(send)), always_(true) {}

    void write(quorvel::LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    // Whether the journal is there: the system was booted with systemd, or
    // `socketPath` is a socket.
    static bool journalIsThere(bool booted, const std::string& socketPath);

    // The fields of one entry: MESSAGE, PRIORITY (6 info, 3 error),
    // QUORVEL_SUBSYSTEM, QUORVEL_CATEGORY and SYSLOG_IDENTIFIER.
    static std::vector<std::string> fields(quorvel::LogLevel level, std::string_view subsystem,
                                           std::string_view category, std::string_view message);

private:
    Send send_;
    std::string socketPath_;
    bool booted_ = false;
    bool always_ = false;
};

// Installs the journal as the process's log sink (the desktop app does
// this at start; everything else keeps standard error).
void installJournalLog();

}  // namespace brenlix::app
