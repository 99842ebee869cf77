#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "QuorvelSuite/GlanceReadResult.h"
#include "QuorvelSuite/GlanceRecord.h"
#include "QuorvelSuite/SuiteFolder.h"

namespace quorvel::suite {

// The outcome of one guarded read.
class SafeRead {
public:
    enum class Kind { failure, data, missing };

    static SafeRead failure(std::string reason) { return SafeRead(Kind::failure, std::move(reason)); }
    static SafeRead data(std::string bytes) { return SafeRead(Kind::data, std::move(bytes)); }
    static SafeRead missing() { return SafeRead(Kind::missing, {}); }

    Kind kind() const { return kind_; }
    bool isData() const { return kind_ == Kind::data; }
    bool isMissing() const { return kind_ == Kind::missing; }
    bool isFailure() const { return kind_ == Kind::failure; }
    // The bytes of `data` (at most the limit), the reason of `failure`, "" for `missing`.
    const std::string& bytes() const { return text_; }
    const std::string& reason() const { return text_; }

    friend bool operator==(const SafeRead&, const SafeRead&) = default;

private:
    SafeRead(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

// Writes one app's glance record into a suite folder and reads them back.
class GlanceStore {
public:
    explicit GlanceStore(SuiteFolder folder) : folder(std::move(folder)) {}

    // Encodes and writes atomically to glanceURL(record.app); "glances" must
    // exist. Throws GlanceValidationError or std::filesystem::filesystem_error.
    void write(const GlanceRecord& record) const;

    // Every catalog app's file, judged; apps without a file have no entry.
    std::map<SuiteApp, GlanceReadResult> readAll() const;
    // One app's file; nothing when it does not exist.
    std::optional<GlanceReadResult> read(SuiteApp app) const;

    // The guarded read: never follows a link in the last component, reads
    // only a regular file owned by the real uid, never more than `limit`
    // bytes (receiving exactly `limit` bytes means the file may be longer),
    // retries EINTR, never blocks on a pipe or device.
    // Failures: "unreadable (errno N)" (open), "unreadable" (fstat, read),
    // "not a regular file", "not owned by this user".
    static SafeRead safeRead(const std::string& path, std::int64_t limit);

    // One more than a record may hold, so that an oversized file is refused
    // by the decoder rather than silently cut.
    static constexpr std::int64_t readLimit = static_cast<std::int64_t>(GlanceRecord::maxBytes) + 1;

    SuiteFolder folder;
};

}  // namespace quorvel::suite
