/*
 * Routes each log call to one process-wide sink, with standard error as the default. A logger
 * fetches the current sink for each message and calls it outside the slot's lock, so a replacement
 * takes effect from the next message.
 */
#include "Foundation/Log.h"

#include <cstdio>
#include <mutex>

namespace quorvel {
namespace {

class StderrSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override {
        std::lock_guard lock(mutex_);
        // String views need not end in a zero byte, so each length is passed as the precision.
        std::fprintf(stderr, "%.*s[%.*s]%s: %.*s\n", static_cast<int>(subsystem.size()), subsystem.data(),
                     static_cast<int>(category.size()), category.data(), level == LogLevel::error ? " error" : "",
                     static_cast<int>(message.size()), message.data());
    }

private:
    std::mutex mutex_;
};

std::mutex sinkMutex;
std::shared_ptr<LogSink>& sinkSlot() {
    static std::shared_ptr<LogSink> sink = std::make_shared<StderrSink>();
    return sink;
}

// Returning a shared pointer keeps a sink alive through its write even if it is replaced
// meanwhile.
std::shared_ptr<LogSink> currentSink() {
    std::lock_guard lock(sinkMutex);
    return sinkSlot();
}

}  // namespace

void setLogSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinkMutex);
    sinkSlot() = sink ? std::move(sink) : std::make_shared<StderrSink>();
}

void Logger::info(std::string_view message) const {
    currentSink()->write(LogLevel::normal, subsystem_, category_, message);
}

void Logger::error(std::string_view message) const {
    currentSink()->write(LogLevel::error, subsystem_, category_, message);
}

}  // namespace quorvel
