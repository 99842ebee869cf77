/*
 * Defines the display data of the cleanup screen as structs, with the functions that fill them
 * from a CleanupViewState or a CleanupReport. Most fixed texts sit in the member initializers, so
 * a builder mainly sets what depends on its input. The structs hold their own strings and no
 * references into the state, so they stay valid after the state changes. Optional texts are unset
 * when there is nothing to say.
 */
#pragma once

#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "BrenlixCore/Cleanup/CleanupReport.h"
#include "QuorvelBrenlix/Views/Content/PieceContent.h"
#include "QuorvelBrenlix/Views/ViewModels.h"

#include <optional>
#include <string>
#include <vector>

namespace brenlix::app {

// One cleanup candidate's row.
struct ItemRowContent {
    // The same id that the state's selected set holds, which is how a row finds its checked flag.
    std::string id;
    std::string title;
    bool showsActiveTag = false;
    std::string explanation;  // the blocked reason (red), else the note, else the detail
    bool explanationIsBlocked = false;
    std::optional<std::string> path;  // only with the path line; home shown as "~"
    std::string size;                 // "—" while unknown
    bool checked = false;
    bool checkEnabled = false;
    bool dimmed = false;  // blocked items draw at opacity 0.6
    // Defaulted, so a newly added field joins the comparison without further edits.
    bool operator==(const ItemRowContent&) const = default;
};
// With showsPath false the path stays unset and homeFolder is not used.
ItemRowContent itemRow(const CleanupItem& item, bool showsPath, const CleanupViewState& state,
                       const std::string& homeFolder);

struct HomeFolderRow {
    std::string name;
    double fraction = 0;  // of the largest folder; 0 when that is empty
    std::string size;
    bool operator==(const HomeFolderRow&) const = default;
};

// The prompt keeps its text after a measurement too, so a view has to choose between prompt and
// result by hasResult, not by looking for empty strings.
struct MeasureCardContent {
    std::string title = "1 \u00b7 Measure";
    bool hasResult = false;
    // Before a result:
    std::string prompt = "Check free space and how much the developer caches take up. Nothing is deleted.";
    bool measureEnabled = true;
    bool measureSpinner = false;
    // With a result:
    std::vector<HeroContent> heroes;
    std::string homeTitle = "Largest folders in your home folder";
    bool homeListed = false;
    // Empty until there is a result, then either the offer to measure or the measuring text.
    std::string homeButton;
    bool homeButtonEnabled = true;
    std::string homeNote = "Reads every folder in your home.";
    std::vector<HomeFolderRow> homeRows;  // the first 8
    // Set only when home folders are listed and at least one could not be read.
    std::optional<std::string> unreadableNote;
};
MeasureCardContent measureCard(const CleanupViewState& state);

struct AutoCleanContent {
    std::string title = "2 \u00b7 Safe auto-clean";
    std::vector<ItemRowContent> rows;
    // Set exactly when rows is empty.
    std::optional<std::string> emptyText;
    std::string note = "Browser-automation caches (Playwright, Puppeteer) are always kept.";
};
AutoCleanContent autoCleanCard(const CleanupViewState& state, const std::string& homeFolder);

struct ApprovalContent {
    std::string title = "3 \u00b7 Your approval";
    bool scanned = false;
    std::string prompt = "Find node_modules folders, Docker / Colima VMs and duplicate installers.";
    std::string promptNote = "Nothing here is selected for you.";
    bool scanEnabled = true;
    bool scanSpinner = false;
    std::vector<ItemRowContent> rows;
    // Needs a scan as well as empty rows, unlike the auto-clean text.
    std::optional<std::string> emptyText;
};
ApprovalContent approvalCard(const CleanupViewState& state, const std::string& homeFolder);

// The captions and the clean title are filled during a run too, so running alone decides which
// side of the bar to draw.
struct RunBarContent {
    bool running = false;
    std::string progressText;           // while running
    std::string cancel = "Cancel";      // while running
    std::vector<std::string> modes;     // the picker's segments
    // Index into modes: 1 for permanent deletion, otherwise 0.
    int modeIndex = 0;
    std::string caption;
    std::string cleanTitle;  // "Clean 3 items · 1.2 GB"
    bool cleanEnabled = false;
};
RunBarContent runBar(const CleanupViewState& state);

struct CleanupWindowContent {
    bool showsReport = false;
    std::string title = "Cleanup";
    std::string subtitle = "Measure first. Auto-clean only what rebuilds itself. You approve anything personal.";
    bool showsBanner = false;
    std::string bannerText =
        "Some folders can't be read without Full Disk Access. Sizes for those folders are incomplete \u2014 they are "
        "counted, never guessed.";
    std::string bannerButton = "Open Settings";
    // Follows whether a measurement exists, so the later steps wait for the first.
    bool showsSteps23AndRunBar = false;
};
CleanupWindowContent cleanupWindow(const CleanupViewState& state);

struct ReportRow {
    std::string title;
    std::string line;  // the mode line of a deleted record, the reason of a skipped one
    std::string size;  // deleted records only
    bool operator==(const ReportRow&) const = default;
};

struct ReportContent {
    std::string title;
    // Set exactly when the report carries a refusal; the deleted and skipped lists are filled
    // either way.
    std::optional<std::string> refusalText;
    // Holds two figures even when both are zero.
    std::vector<HeroContent> heroes;
    std::string deletedTitle;
    std::vector<ReportRow> deleted;
    std::string skippedTitle;
    std::vector<ReportRow> skipped;
    std::string nothing = "Nothing.";
    std::string exportMarkdown = "Export Markdown";
    std::string exportJson = "Export JSON";
    std::string done = "Done";
};
ReportContent reportContent(const CleanupReport& report);

}  // namespace brenlix::app
