#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "BrenlixCore/Cleanup/DeleteMode.h"
#include "Foundation/IsoDate.h"

namespace brenlix {

// The outcome of one cleanup run.
struct CleanupReport {
    struct Deleted {
        std::string title;
        std::string path;  // path of the item's URL
        std::uint64_t bytes = 0;
        DeleteMode mode = DeleteMode::trash;  // the mode actually used
        bool downgraded = false;              // permanent asked, went to the Trash
        bool operator==(const Deleted&) const = default;
    };
    struct Skipped {
        std::string title;
        std::string path;
        std::string reason;
        bool operator==(const Skipped&) const = default;
    };

    quorvel::WallClock::time_point startedAt{};
    quorvel::WallClock::time_point finishedAt{};
    DeleteMode requestedMode = DeleteMode::trash;
    std::uint64_t freeBefore = 0;
    std::uint64_t freeAfter = 0;
    std::vector<Deleted> deleted;
    std::vector<Skipped> skipped;
    bool cancelled = false;
    std::optional<std::string> refusal;

    bool operator==(const CleanupReport&) const = default;

    static constexpr std::string_view trashNote = "Space is freed when you empty the Trash.";

    std::uint64_t bytesDeleted() const;
    std::uint64_t bytesInTrash() const;
    std::int64_t freedNow() const;

    // Markdown for the user; names, reasons and paths are escaped so they
    // cannot change the layout, and the text is valid UTF-8.
    std::string markdown() const;

    // The JSON value with the field names as keys, dates as ISO 8601.
    nlohmann::json jsonValue() const;
    // Pretty, sorted keys, escaped slashes, valid UTF-8. Throws
    // quorvel::JsonEncodeError when the writer fails.
    std::string json() const;
    // Reads the JSON form back ("refusal" may be absent). Throws
    // std::invalid_argument on a malformed report.
    static CleanupReport fromJson(const nlohmann::json& value);
};

}  // namespace brenlix
