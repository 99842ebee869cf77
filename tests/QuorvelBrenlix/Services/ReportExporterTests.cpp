/*
 * Covers the way of a cleanup report from its suggested file name through the save dialog to the
 * file on disk. exportReport() asks the dialog with the request built from report and format,
 * writes the text to the chosen path, and answers with cancelled, written or failed. The write
 * either replaces the file whole or leaves the folder as it was, which the tests check by listing
 * the folder's names. Time zone, umask and log sink belong to the whole process, so each test that
 * changes one puts it back.
 */
#include "QuorvelBrenlix/Services/ReportExporter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <mutex>

#include "Foundation/Log.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/ScopedUmask.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::readFile;
using quorvel::testing::ScopedEnvironment;
using quorvel::testing::ScopedUmask;
using quorvel::testing::TemporaryFolder;
using quorvel::testing::writeFile;

// The start lies 60 seconds before the finish; the suggested name is expected to follow the
// finish.
CleanupReport reportFinishedAt(std::int64_t secondsSince1970) {
    CleanupReport report;
    report.startedAt = quorvel::WallClock::time_point(std::chrono::seconds(secondsSince1970 - 60));
    report.finishedAt = quorvel::WallClock::time_point(std::chrono::seconds(secondsSince1970));
    report.freeBefore = 1000;
    report.freeAfter = 5000;
    report.deleted.push_back({"npm cache", "/home/u/.npm/_cacache", 4000, DeleteMode::trash, false});
    return report;
}

// An empty answer stands for the user cancelling. The requests are kept, so a test can see what
// the dialog was offered.
class FakeDialog final : public SaveDialog {
public:
    std::optional<std::string> answer;
    std::vector<SaveRequest> asked;
    std::optional<std::string> choosePath(const SaveRequest& request) override {
        asked.push_back(request);
        return answer;
    }
};

// Keeps each line as "level category: message" and folds every level other than error into "info".
// The lock allows for lines written from other threads.
class RecordingSink final : public quorvel::LogSink {
public:
    void write(quorvel::LogLevel level, std::string_view, std::string_view category,
               std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.push_back((level == quorvel::LogLevel::error ? "error " : "info ") + std::string(category) + ": " +
                        std::string(message));
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Sorted because a directory iterator promises no order. Comparing the complete list is what
// reveals a leftover temporary file.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReportExporterTest, SuggestedNameIsTheUtcDateInEveryTimeZone) {
    // 2024-12-31 23:30 UTC is already 2025-01-01 east of UTC, still the 31st west of it.
    const CleanupReport lateNight = reportFinishedAt(1735687800);
    // 2024-06-01 00:30 UTC is still 2024-05-31 west of UTC.
    const CleanupReport afterMidnight = reportFinishedAt(1717201800);
    for (const char* zone : {"UTC", "Asia/Tokyo", "Pacific/Kiritimati", "America/Los_Angeles", "Pacific/Pago_Pago"}) {
        // The C library takes up a changed TZ through tzset(). The last call, after the loop, runs
        // once the scope has restored the variable, so later tests get the original zone back.
        ScopedEnvironment tz("TZ", zone);
        ::tzset();
        EXPECT_EQ(ReportExporter::suggestedName(lateNight, ReportExporter::Format::markdown),
                  "brenlix-cleanup-2024-12-31.md")
            << zone;
        EXPECT_EQ(ReportExporter::suggestedName(lateNight, ReportExporter::Format::json),
                  "brenlix-cleanup-2024-12-31.json")
            << zone;
        EXPECT_EQ(ReportExporter::suggestedName(afterMidnight, ReportExporter::Format::markdown),
                  "brenlix-cleanup-2024-06-01.md")
            << zone;
    }
    ::tzset();
}

TEST(ReportExporterTest, DialogOffersOnlyTheFormatsType) {
    const CleanupReport report = reportFinishedAt(1735687800);
    // The suffix in the name, the label, the MIME type and the pattern must all belong to the same
    // format.
    EXPECT_EQ(ReportExporter::saveRequest(report, ReportExporter::Format::json),
              (SaveRequest{"brenlix-cleanup-2024-12-31.json", "JSON", "application/json", "*.json"}));
    EXPECT_EQ(ReportExporter::saveRequest(report, ReportExporter::Format::markdown),
              (SaveRequest{"brenlix-cleanup-2024-12-31.md", "Markdown", "text/markdown", "*.md"}));
}

TEST(ReportExporterTest, CancellingWritesNothingAndLeavesAnExistingFile) {
    TemporaryFolder folder;
    writeFile(folder / "report.md", "old");
    FakeDialog dialog;
    const auto result =
        ReportExporter::exportReport(reportFinishedAt(1735687800), ReportExporter::Format::markdown, dialog);
    EXPECT_EQ(result.outcome, ReportExporter::Result::Outcome::cancelled);
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].suggestedName, "brenlix-cleanup-2024-12-31.md");
    EXPECT_EQ(readFile(folder / "report.md"), "old");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"report.md"}));
}

TEST(ReportExporterTest, ExportReplacesAnExistingFileWhole) {
    TemporaryFolder folder;
    const CleanupReport report = reportFinishedAt(1735687800);
    for (const auto format : {ReportExporter::Format::markdown, ReportExporter::Format::json}) {
        const std::string path = folder / "report";
        // With 100000 old bytes in place, a write that didn't replace or truncate the file would
        // leave "x" characters behind the report.
        writeFile(path, std::string(100000, 'x'));  // longer than the report
        FakeDialog dialog;
        dialog.answer = path;
        const auto result = ReportExporter::exportReport(report, format, dialog);
        EXPECT_EQ(result.outcome, ReportExporter::Result::Outcome::written);
        EXPECT_EQ(result.path, path);
        EXPECT_EQ(readFile(path), format == ReportExporter::Format::json ? report.json() : report.markdown());
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"report"}));
    }
}

TEST(ReportExporterTest, TheFileModeComesFromTheUmask) {
    TemporaryFolder folder;
    // The mode is 0666 with the bits of the mask removed: 022 gives 0644, 077 gives 0600 and 002
    // gives 0664. A temporary file created with a fixed private mode and then renamed would fail
    // the first and last rows.
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
        ScopedUmask umask(mask);
        // The mask is printed in decimal, so 022 names the file "r18". Each row gets a new file
        // and can't inherit the mode of an earlier one.
        const std::string path = folder / ("r" + std::to_string(mask));
        // writeFileAtomically() returns the error text, so an empty string means success.
        ASSERT_EQ(writeFileAtomically(path, "text"), "");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mask;
    }
}

TEST(ReportExporterTest, AFailedExportIsAnsweredAndLoggedAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    fs::create_directory(folder.path() / "taken");  // a folder where the file should go
    writeFile(folder.path() / "taken" / "inside", "keep");
    auto sink = std::make_shared<RecordingSink>();
    quorvel::setLogSink(sink);

    // The two paths fail for different reasons: "taken" is a folder that a file can't replace, and
    // "missing" doesn't exist, so there is no place to create a file in.
    const struct { std::string path; } cases[] = {{folder / "taken"}, {folder / "missing/report.md"}};
    for (const auto& c : cases) {
        FakeDialog dialog;
        dialog.answer = c.path;
        const auto result =
            ReportExporter::exportReport(reportFinishedAt(1735687800), ReportExporter::Format::markdown, dialog);
        EXPECT_EQ(result.outcome, ReportExporter::Result::Outcome::failed) << c.path;
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"taken"})) << c.path;
    }
    // Takes the recording sink out again before the remaining checks, so later tests don't log
    // into it.
    quorvel::setLogSink(nullptr);
    EXPECT_EQ(namesIn(folder.path() / "taken"), (std::vector<std::string>{"inside"}));
    // One line per failed export: a failure is both returned to the caller and logged, but not
    // logged twice.
    ASSERT_EQ(sink->lines.size(), 2u);
    EXPECT_EQ(sink->lines[0].rfind("error export: Could not export the cleanup report: ", 0), 0u) << sink->lines[0];
}

TEST(ReportExporterTest, TheLongestFileNameCanBeWritten) {
    TemporaryFolder folder;
    // 255 bytes is the usual limit for one file name on Linux. A temporary name made by adding a
    // suffix to this one would be too long to create.
    const std::string name(255, 'r');
    ASSERT_EQ(writeFileAtomically(folder / name, "text"), "");
    EXPECT_EQ(readFile(folder / name), "text");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{name}));
}

TEST(ReportExporterTest, AWriteReplacesALinkNotItsTarget) {
    TemporaryFolder folder;
    writeFile(folder / "elsewhere", "untouched");
    fs::create_symlink(folder / "elsewhere", folder.path() / "report.md");
    // The new file takes the place of the name "report.md" itself. Opening the path for writing
    // would instead follow the link and overwrite "elsewhere".
    ASSERT_EQ(writeFileAtomically(folder / "report.md", "new"), "");
    EXPECT_EQ(readFile(folder / "elsewhere"), "untouched");
    EXPECT_FALSE(fs::is_symlink(folder.path() / "report.md"));
    EXPECT_EQ(readFile(folder / "report.md"), "new");
}

}  // namespace
}  // namespace brenlix::app
