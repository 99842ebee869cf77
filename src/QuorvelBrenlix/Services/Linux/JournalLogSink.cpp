/*
 * Routes log lines to the systemd journal or, failing that, to standard error. For each line
 * write() checks whether the journal is there, builds the entry's fields and hands them to the
 * stored send function; a negative result falls through to the stderr printer. The default
 * constructor supplies the real journal call, the socket path and the boot state, and
 * installJournalLog() makes such a sink the process-wide one.
 */
#include "QuorvelBrenlix/Services/Linux/JournalLogSink.h"

#include <sys/stat.h>
#include <sys/uio.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include <systemd/sd-daemon.h>
#include <systemd/sd-journal.h>

namespace brenlix::app {
namespace {

// The iovecs point into the strings of `fields` without copying them, so that vector must stay
// unchanged until sd_journal_sendv returns.
int journalSend(const std::vector<std::string>& fields) {
    std::vector<iovec> parts;
    parts.reserve(fields.size());
    for (const std::string& field : fields) parts.push_back(iovec{const_cast<char*>(field.data()), field.size()});
    return sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
}

void toStandardError(quorvel::LogLevel level, std::string_view subsystem, std::string_view category,
                     std::string_view message) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // A string_view need not end in a zero byte, so each is printed with its length: subsystem
    // "a", category "b" and message "x" at error level give "a[b] error: x".
    std::fprintf(stderr, "%.*s[%.*s]%s: %.*s\n", static_cast<int>(subsystem.size()), subsystem.data(),
                 static_cast<int>(category.size()), category.data(), level == quorvel::LogLevel::error ? " error" : "",
                 static_cast<int>(message.size()), message.data());
}

}  // namespace

// sd_booted() is negative on failure; that counts as not booted and leaves the decision to the
// socket check.
JournalLogSink::JournalLogSink() : JournalLogSink(journalSend, journalSocket, sd_booted() > 0) {}

JournalLogSink::JournalLogSink(Send send, std::string socketPath, bool booted)
        : send_(std::move(send)), socketPath_(std::move(socketPath)), booted_(booted) {}

bool JournalLogSink::journalIsThere(bool booted, const std::string& socketPath) {
    if (booted) return true;
    struct stat status {};
    return ::stat(socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

std::vector<std::string> JournalLogSink::fields(quorvel::LogLevel level, std::string_view subsystem,
                                                std::string_view category, std::string_view message) {
    return {
        "MESSAGE=" + std::string(message),
        std::string("PRIORITY=") + (level == quorvel::LogLevel::error ? "3" : "6"),
        "QUORVEL_SUBSYSTEM=" + std::string(subsystem),
        "QUORVEL_CATEGORY=" + std::string(category),
        "SYSLOG_IDENTIFIER=quorvel-brenlix",
    };
}

void JournalLogSink::write(quorvel::LogLevel level, std::string_view subsystem, std::string_view category,
                           std::string_view message) {
    // Looked at for every line: a journal that starts or stops later is followed.
    const bool there = always_ || journalIsThere(booted_, socketPath_);
    if (there && send_ && send_(fields(level, subsystem, category, message)) >= 0) return;
    toStandardError(level, subsystem, category, message);
}

void installJournalLog() {
    quorvel::setLogSink(std::make_shared<JournalLogSink>());
}

}  // namespace brenlix::app
