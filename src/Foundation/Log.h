#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

enum class LogLevel { normal, error };

// Where log lines go. The desktop program installs the systemd journal; the
// default writes to standard error. Sinks must be thread-safe.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view message) = 0;
};

// Replaces the process-wide sink (nullptr restores standard error).
void setLogSink(std::shared_ptr<LogSink> sink);

// A per-component logger, identified by subsystem and category
// ("com.quorvel.brenlix" / "monitor").
class Logger {
public:
    Logger(std::string subsystem, std::string category)
            : subsystem_(std::move(subsystem)), category_(std::move(category)) {}
    void info(std::string_view message) const;
    void error(std::string_view message) const;
    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace quorvel
