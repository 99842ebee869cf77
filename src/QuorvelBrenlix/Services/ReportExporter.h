#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "BrenlixCore/Cleanup/CleanupReport.h"

namespace brenlix::app {

// What the save dialog is asked to offer.
struct SaveRequest {
    std::string suggestedName;  // the name field's text
    std::string filterName;     // "Markdown", "JSON"
    std::string mimeType;       // "text/markdown", "application/json"
    std::string pattern;        // "*.md", "*.json"
    bool operator==(const SaveRequest&) const = default;
};

// The desktop's modal save dialog: the chosen file path, or nothing when
// the user cancelled.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    virtual std::optional<std::string> choosePath(const SaveRequest& request) = 0;
};

// Writes `bytes` as the whole file at `path`: a temporary file in the same
// folder (mode 0666 less the umask), synced, then renamed over the target,
// so the target is replaced whole or not at all. On failure no temporary
// file is left and the answer is the reason; an empty answer means success.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

// Saves a cleanup report as Markdown or JSON where the user picks.
namespace ReportExporter {

enum class Format { markdown, json };

struct Result {
    enum class Outcome { written, cancelled, failed };
    Outcome outcome = Outcome::cancelled;
    std::string path;   // where it was (or was to be) written
    std::string error;  // why it failed, for the view to show

    bool operator==(const Result&) const = default;
};

// "brenlix-cleanup-" + the UTC calendar date of finishedAt + ".md"/".json".
std::string suggestedName(const CleanupReport& report, Format format);
SaveRequest saveRequest(const CleanupReport& report, Format format);
// Runs the dialog; writes nothing when it is cancelled. A failure is logged
// and answered.
Result exportReport(const CleanupReport& report, Format format, SaveDialog& dialog);

}  // namespace ReportExporter
}  // namespace brenlix::app
