#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvelSuite/JSONValue.h"
#include "QuorvelSuite/MetricRef.h"
#include "QuorvelSuite/SuiteFolder.h"

namespace quorvel::suite {

// A "settings.json" that must not be overwritten: a link, not a regular
// file, unreadable or owned by another user; or new content that would be
// too long for the members to read.
class SuiteSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SuiteSettingsRead;

// The suite's shared display settings, kept in "settings.json" of every
// suite folder and read and written by every member, so the format is a
// contract between them. Keys it does not know are kept and written back.
struct SuiteSettings {
    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    static constexpr std::size_t maxMenuBarValues = 2;
    static constexpr std::int64_t readLimit = 65536;

    // Metrics for the shared menu bar item in display order; absent (or
    // empty) means no choice.
    std::optional<std::vector<MetricRef>> menuBarValues;
    bool floatingVisible = false;
    bool floatingExpanded = false;
    std::optional<Point> floatingTopLeft;
    std::optional<double> statusItemPosition;
    // Every other key of the file, with its value.
    JSONValue::Object unknown;

    // Lenient: bytes that are no JSON object give the defaults; a known key
    // of the wrong type keeps its default and stays in `unknown`.
    static SuiteSettings decode(std::string_view bytes);
    // Compact, sorted keys, "/" escaped. Throws quorvel::JsonEncodeError for
    // a number that is not finite.
    std::string encode() const;

    // The file's content and what reading it found.
    static SuiteSettingsRead readFile(const SuiteFolder& folder);
    // The settings of the folder's file; the defaults when it is absent,
    // unreadable or malformed. Never fails.
    static SuiteSettings read(const SuiteFolder& folder);

    // Saves the changes this value makes to `base` (the settings as this app
    // last read or wrote them): under an advisory lock of
    // "settings.json.lock" the file is read again, only the fields and
    // unknown keys that differ between `base` and this value are changed in
    // it, and the result replaces the file atomically. Every other member's
    // keys survive, also when members write at the same time. A file that
    // is not JSON, not an object, too long or too deep is kept beside it
    // under a dated name ("settings.json.unusable-<UTC time>") and a new one
    // is written. A link, a non-regular, unreadable or foreign file is left
    // alone, and so is the file when the new content would be longer than
    // readLimit: SuiteSettingsError. Also throws quorvel::JsonEncodeError or
    // std::filesystem::filesystem_error; the old file then stays as it was.
    void write(const SuiteFolder& folder, const SuiteSettings& base) const;

    // `current` with the changes from `base` to `changed` applied.
    static SuiteSettings merged(const SuiteSettings& current, const SuiteSettings& base, const SuiteSettings& changed);

    friend bool operator==(const SuiteSettings&, const SuiteSettings&) = default;
};

// What reading "settings.json" found.
struct SuiteSettingsRead {
    enum class Status {
        loaded,    // a JSON object
        missing,   // no file, or an empty one: nothing to keep
        unusable,  // unreadable, too long, not JSON, too deep or not an object
    };
    Status status = Status::missing;
    SuiteSettings settings;  // the defaults unless loaded (or cut at the limit)
    std::string reason;      // why it is unusable
};

}  // namespace quorvel::suite
