#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Foundation/Log.h"

namespace brenlix::app {

// Log lines to the systemd journal, with the subsystem and category as
// fields of their own (QUORVEL_SUBSYSTEM=, QUORVEL_CATEGORY=), so
// `journalctl QUORVEL_CATEGORY=quit` finds them. A line the journal does
// not take goes to standard error instead.
class JournalLogSink final : public quorvel::LogSink {
public:
    // Sends one entry's fields ("NAME=value"); 0 on success, -errno else.
    using Send = std::function<int(const std::vector<std::string>& fields)>;

    JournalLogSink();  // sd_journal_sendv
    explicit JournalLogSink(Send send) : send_(std::move(send)) {}

    void write(quorvel::LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    // The fields of one entry: MESSAGE, PRIORITY (6 info, 3 error),
    // QUORVEL_SUBSYSTEM, QUORVEL_CATEGORY and SYSLOG_IDENTIFIER.
    static std::vector<std::string> fields(quorvel::LogLevel level, std::string_view subsystem,
                                           std::string_view category, std::string_view message);

private:
    Send send_;
};

// Installs the journal as the process's log sink (the desktop app does
// this at start; everything else keeps standard error).
void installJournalLog();

}  // namespace brenlix::app
