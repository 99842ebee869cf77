// The report's export through the exporter with Qt's save dialog: the
// suggested name and filter, the atomic write, and a cancel that writes
// nothing.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>

#include "Foundation/IsoDate.h"
#include "QuorvelBrenlix/Views/ReportSaveDialog.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;
using quorvel::testing::ScopedEnvironment;
using quorvel::testing::TemporaryFolder;

// Exports a small report through the real exporter while a hook plays the user. The hook receives
// the file dialog, reads what it offers, picks a name and then accepts or rejects it. The exporter
// has finished when the call returns, so each test reads the file straight away and compares it
// with the report's own text. Home and configuration folders point into a temporary folder, which
// keeps the dialog's settings and the Documents lookup local to the test.
class ReportExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // Half an hour before midnight UTC: in zones ahead of UTC the local day has already
        // changed, while the expected file name carries the UTC day.
        report.finishedAt = *quorvel::parseIso8601("2024-12-31T23:30:00Z");
        report.startedAt = report.finishedAt;
        report.freeBefore = 1000;
        // The gain of 2500 - 1000 = 1500 matches the size of the one deleted item below.
        report.freeAfter = 2500;
        report.deleted = {{"npm cache", "/home/al/.npm", 1500, DeleteMode::trash, false}};
    }
    // The dialog's settings are Qt's own; they stay in the temporary folder.
    TemporaryFolder folder{"report-export"};
    // Declared after the folder because it uses the folder's path. Members are destroyed in
    // reverse, so the variables go before the folder.
    ScopedEnvironment home{"HOME", folder.path().c_str()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", folder.path().c_str()};
    CleanupReport report;
};

TEST_F(ReportExportTest, MarkdownWithTheSuggestedNameAndFilter) {
    QStringList filters;
    QString suggested;
    const std::string target = folder / "chosen.md";
    auto exporter = reportExport(nullptr, [&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        // Read before selectFile() replaces the suggestion. value(0) gives an empty string if
        // nothing is selected.
        suggested = dialog.selectedFiles().value(0);
        dialog.selectFile(QString::fromStdString(target));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();  // as the Save button
    });
    exporter(report, ReportExporter::Format::markdown);
    EXPECT_EQ(filters, QStringList{"Markdown (*.md)"});
    EXPECT_TRUE(suggested.endsWith("brenlix-cleanup-2024-12-31.md")) << suggested.toStdString();
    EXPECT_EQ(quorvel::testing::readFile(target), report.markdown());
}

TEST_F(ReportExportTest, JsonReplacesAnExistingFileWhole) {
    const std::string target = folder / "chosen.json";
    quorvel::testing::writeFile(target, "old content that is longer than anything else in here");
    QStringList filters;
    auto exporter = reportExport(nullptr, [&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        // Accepting an existing file would otherwise open an overwrite question that nobody
        // answers here.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.selectFile(QString::fromStdString(target));
        static_cast<QDialog&>(dialog).accept();  // as the Save button
    });
    exporter(report, ReportExporter::Format::json);
    EXPECT_EQ(filters, QStringList{"JSON (*.json)"});
    EXPECT_EQ(quorvel::testing::readFile(target), report.json());
}

TEST_F(ReportExportTest, CancelWritesNothing) {
    const std::string target = folder / "kept.md";
    quorvel::testing::writeFile(target, "kept");
    auto exporter = reportExport(nullptr, [&](QFileDialog& dialog) {
        // The existing file is selected before the rejection, so a selection alone must not touch
        // it.
        dialog.selectFile(QString::fromStdString(target));
        dialog.reject();
    });
    exporter(report, ReportExporter::Format::markdown);
    EXPECT_EQ(quorvel::testing::readFile(target), "kept");
}

// A name typed without a suffix, in the folder the dialog starts in: the
// user's Documents folder as xdg-user-dirs names it (not the working folder).
TEST_F(ReportExportTest, ABareNameLandsInDocumentsWithTheFormatSuffix) {
    const std::filesystem::path papers = folder.path() / "Papers";
    std::filesystem::create_directories(papers);
    // The configuration folder and $HOME are both the temporary folder, so this file is found
    // there and the entry resolves to the Papers folder above.
    quorvel::testing::writeFile(folder / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    struct Case {
        ReportExporter::Format format;
        const char* file;
        std::string contents;
    };
    for (const Case& c : {Case{ReportExporter::Format::markdown, "report.md", report.markdown()},
                          Case{ReportExporter::Format::json, "report.json", report.json()}}) {
        SCOPED_TRACE(c.file);
        QString startedIn;
        auto exporter = reportExport(nullptr, [&](QFileDialog& dialog) {
            startedIn = dialog.directory().absolutePath();
            dialog.selectFile(QStringLiteral("report"));
            static_cast<QDialog&>(dialog).accept();
        });
        exporter(report, c.format);
        EXPECT_EQ(startedIn.toStdString(), papers.string());
        EXPECT_EQ(quorvel::testing::readFile(papers / c.file), c.contents);
        // The suffix must be part of the name that is written, with no second file under the bare
        // name.
        EXPECT_FALSE(std::filesystem::exists(papers / "report"));
    }
}

TEST_F(ReportExportTest, TheWindowItCameFromIsRaisedFirst) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Cleanup"));
    window.showMinimized();
    // Fatal, because the test would prove nothing if the window had not been minimised.
    ASSERT_TRUE(window.isMinimized());
    // Starts as true so that the check at the end fails if the hook is never called.
    bool minimizedWhileShown = true;
    QWidget* owner = nullptr;
    auto exporter = reportExport(&window, [&](QFileDialog& dialog) {
        minimizedWhileShown = window.isMinimized();
        owner = dialog.parentWidget();
        dialog.reject();
    });
    exporter(report, ReportExporter::Format::markdown);
    EXPECT_FALSE(minimizedWhileShown);
    EXPECT_EQ(owner, &window);
}

}  // namespace
}  // namespace brenlix::app
