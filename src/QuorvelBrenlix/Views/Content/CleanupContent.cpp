/*
 * Turns a CleanupViewState or a finished CleanupReport into the texts, flags and rows that the
 * cleanup window shows. Each function builds a fresh value from its arguments and changes nothing,
 * so it can be called again after any change of state. autoCleanCard and approvalCard share
 * itemRow for their rows, and cleanupWindow decides which parts are visible at all. The controls
 * that start work or change the selection are gated by the same isBusy().
 */
#include "QuorvelBrenlix/Views/Content/CleanupContent.h"

#include <algorithm>

#include "BrenlixCore/Util/ByteFormat.h"
#include "Foundation/PathText.h"
#include "QuorvelBrenlix/Views/Content/NumberText.h"

namespace brenlix::app {

ItemRowContent itemRow(const CleanupItem& item, bool showsPath, const CleanupViewState& state,
                       const std::string& homeFolder) {
    ItemRowContent r;
    r.id = item.id;
    r.title = item.title;
    // An item whose activity is unknown gets no tag, just like one known to be inactive.
    r.showsActiveTag = item.isActive.value_or(false);
    // One line has to serve three texts: a blocking reason comes first, then the note, then the
    // general detail.
    if (item.blockedReason) {
        r.explanation = *item.blockedReason;
        r.explanationIsBlocked = true;
    } else {
        r.explanation = item.note ? *item.note : item.detail;
    }
    if (showsPath) {
        // The home folder is standardized before it is matched against the item's path. With a
        // home of /Users/me, a path below it starts with "~"; with an empty home the full path is
        // shown.
        const std::string home = quorvel::pathtext::standardized(homeFolder);
        r.path =
            home.empty() ? item.url.string() : quorvel::pathtext::replacingLeadingFolder(item.url.string(), home, "~");
    }
    // An unknown size is written as a dash, so it can't be mistaken for an item of 0 bytes.
    r.size = item.size ? ByteFormat::string(*item.size) : text::dash;
    r.checked = state.selected.count(item.id) > 0;
    // Independent of `checked`: during a run a selected row stays ticked but can't be changed. A
    // blocked item is disabled even when nothing is running.
    r.checkEnabled = !item.blockedReason && !state.isBusy();
    r.dimmed = item.blockedReason.has_value();
    return r;
}

MeasureCardContent measureCard(const CleanupViewState& state) {
    MeasureCardContent c;
    c.measureEnabled = !state.isBusy();
    c.measureSpinner = state.phase == CleanupPhase::measuring;
    // Before the first measurement only the button state is filled in; everything below reads the
    // result and relies on this return.
    if (!state.measure) return c;
    const MeasureResult& m = *state.measure;
    c.hasResult = true;
    const auto free = ByteFormat::parts(m.freeBytes, false);
    const auto safe = ByteFormat::parts(m.regenerableBytes(), false);
    c.heroes = {{"Free disk", free.value, free.unit, "of " + ByteFormat::string(m.totalBytes), palette::secondary},
                {"Safe to auto-clean", safe.value, safe.unit,
                 m.regenerable.size() == 1 ? std::string("1 cache that rebuilds itself")
                                           : text::decimal(static_cast<std::int64_t>(m.regenerable.size())) +
                                                 " caches that rebuild themselves",
                 palette::accent}};
    c.homeListed = !state.homeUsage.empty();
    c.homeButton = state.isMeasuringHome ? text::measuring : "Measure home folders";
    c.homeButtonEnabled = !state.isMeasuringHome;
    if (c.homeListed) {
        // At most eight folders are listed, so with twelve measured the last four are left out.
        const std::size_t n = std::min<std::size_t>(state.homeUsage.size(), 8);
        // The first folder is the yardstick for all bars, so homeUsage has to come sorted by size,
        // largest first. With 40 GB in front, a 10 GB folder is drawn as 10 out of 40. front()
        // needs the non-empty list that homeListed guarantees.
        const double scale = static_cast<double>(state.homeUsage.front().bytes);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& folder = state.homeUsage[i];
            c.homeRows.push_back(
                {folder.name, barFraction(static_cast<double>(folder.bytes), scale), ByteFormat::string(folder.bytes)});
        }
        // Sits inside the homeListed branch because its wording points to the sizes above; without
        // listed folders there is no note.
        if (state.unreadableFolders() > 0)
            c.unreadableNote = state.unreadableFolders() == 1
                                   ? std::string("1 folder could not be read \u2014 sizes above exclude it.")
                                   : text::decimal(state.unreadableFolders()) +
                                         " folders could not be read \u2014 sizes above exclude them.";
    }
    return c;
}

AutoCleanContent autoCleanCard(const CleanupViewState& state, const std::string& homeFolder) {
    AutoCleanContent c;
    if (state.measure)
        for (const auto& item : state.measure->regenerable) c.rows.push_back(itemRow(item, false, state, homeFolder));
    // The refusal is tested before the row count, so an empty list caused by a refusal is not
    // reported as "nothing found". With rows and no refusal the text stays empty.
    if (state.measure && state.measure->refusal)
        c.emptyText = *state.measure->refusal;  // nothing was looked for: say why
    else if (c.rows.empty())
        c.emptyText = "No developer caches found on this computer.";
    return c;
}

ApprovalContent approvalCard(const CleanupViewState& state, const std::string& homeFolder) {
    ApprovalContent c;
    c.scanned = state.hasScannedPersonal;
    c.scanEnabled = !state.isBusy();
    c.scanSpinner = state.phase == CleanupPhase::scanning;
    // Until a scan has finished, rows and text both stay empty, so "nothing found" is not claimed
    // before anyone has looked.
    if (c.scanned) {
        // Passes true to show the path, which the cache rows leave out: personal items are
        // approved one by one, and the location helps to tell them apart.
        for (const auto& item : state.personal) c.rows.push_back(itemRow(item, true, state, homeFolder));
        if (state.measure && state.measure->refusal)
            c.emptyText = *state.measure->refusal;
        else if (c.rows.empty())
            c.emptyText = "Nothing personal worth cleaning was found.";
    }
    return c;
}

RunBarContent runBar(const CleanupViewState& state) {
    RunBarContent c;
    c.running = state.phase == CleanupPhase::running;
    c.progressText = state.progressText;
    for (DeleteMode mode : allDeleteModes) c.modes.emplace_back(title(mode));
    // The index is fixed by hand while the titles come from allDeleteModes, so that list has to
    // keep trash first and permanent second.
    c.modeIndex = state.mode == DeleteMode::permanent ? 1 : 0;
    // The selection only matters in permanent mode, where personal items still go to the Trash; in
    // trash mode one caption fits every selection.
    if (state.mode == DeleteMode::trash)
        c.caption = "Recoverable. Space is freed when you empty the Trash.";
    else if (state.selectionHasPersonal())
        c.caption = "Caches are deleted for good. Personal items still go to the Trash.";
    else
        c.caption = "Caches are deleted for good and rebuild when needed.";
    // What a run would really clean: ids of items that are no longer
    // listed neither count nor enable the button.
    const auto ids = state.orderedSelection();
    c.cleanTitle = "Clean " + text::count(static_cast<std::int64_t>(ids.size()), "item", "items") + " \u00b7 " +
                   ByteFormat::string(state.selectedBytes());
    // Tests the ids that would really be cleaned, not state.selected, so a selection made up only
    // of vanished items leaves the button off.
    c.cleanEnabled = !ids.empty() && !state.isBusy();
    return c;
}

CleanupWindowContent cleanupWindow(const CleanupViewState& state) {
    CleanupWindowContent c;
    c.showsReport = state.report.has_value();
    // Shown only when access is known to be missing. While the answer is still unset there is no
    // banner.
    c.showsBanner = state.fullDiskAccess.has_value() && !*state.fullDiskAccess;
    c.showsSteps23AndRunBar = state.measure.has_value();
    return c;
}

ReportContent reportContent(const CleanupReport& report) {
    ReportContent c;
    // A refusal outranks a cancellation, so a report that carries both is titled "Cleanup
    // refused".
    if (report.refusal)
        c.title = "Cleanup refused";
    else if (report.cancelled)
        c.title = "Cleanup cancelled";
    else
        c.title = "Cleanup complete";
    // The sentence is appended after a space, so the reason should bring its own full stop.
    if (report.refusal) c.refusalText = *report.refusal + " Nothing was touched.";
    // Unsigned: a disk that filled up during the run frees nothing.
    const std::uint64_t freed = report.freeAfter > report.freeBefore ? report.freeAfter - report.freeBefore : 0;
    const auto freedParts = ByteFormat::parts(freed, false);
    const std::uint64_t inTrash = report.bytesInTrash();
    const auto trashParts = ByteFormat::parts(inTrash, false);
    c.heroes = {
        {"Freed now", freedParts.value, freedParts.unit,
         ByteFormat::string(report.freeBefore) + " \u2192 " + ByteFormat::string(report.freeAfter) + " free",
         palette::accent},
        {"In the Trash", trashParts.value, trashParts.unit,
         inTrash > 0 ? std::string(CleanupReport::trashNote) : "Nothing moved to the Trash", palette::secondary}};
    c.deletedTitle = "Deleted (" + text::decimal(static_cast<std::int64_t>(report.deleted.size())) + ")";
    for (const auto& d : report.deleted) {
        std::string line(title(d.mode));
        // Explains why an item went to the Trash although the run was set to delete permanently.
        if (d.downgraded) line += " \u2014 personal data is never deleted permanently";
        c.deleted.push_back({d.title, line, ByteFormat::string(d.bytes)});
    }
    c.skippedTitle = "Skipped (" + text::decimal(static_cast<std::int64_t>(report.skipped.size())) + ")";
    // Skipped items fill the same kind of row as deleted ones, with the reason as the second line
    // and no size, since nothing was removed.
    for (const auto& s : report.skipped) c.skipped.push_back({s.title, s.reason, ""});
    return c;
}

}  // namespace brenlix::app
