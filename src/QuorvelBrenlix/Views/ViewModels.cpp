/*
 * Derives the selection, its size and the unreadable count from a cleanup state without changing
 * it. The ordered selection and its byte total use the same walk over the lists, so they cover the
 * same items.
 */
#include "QuorvelBrenlix/Views/ViewModels.h"

namespace brenlix::app {

namespace {
// Regenerable items are visited only once a measure result exists. The flag given to visit is true
// for personal items.
template <class F>
void forEachListed(const CleanupViewState& state, F&& visit) {
    if (state.measure)
        for (const auto& item : state.measure->regenerable) visit(item, false);
    for (const auto& item : state.personal) visit(item, true);
}
}  // namespace

std::vector<std::string> CleanupViewState::orderedSelection() const {
    std::vector<std::string> ids;
    std::set<std::string> seen;
    forEachListed(*this, [&](const CleanupItem& item, bool) {
        // An id that appears in both lists is taken once, at its first place.
        if (selected.count(item.id) && seen.insert(item.id).second) ids.push_back(item.id);
    });
    return ids;
}

std::uint64_t CleanupViewState::selectedBytes() const {
    std::uint64_t total = 0;
    std::set<std::string> seen;
    forEachListed(*this, [&](const CleanupItem& item, bool) {
        // With a known 10 bytes for one item and no size for another, the total is 10.
        if (selected.count(item.id) && seen.insert(item.id).second) total += item.size.value_or(0);
    });
    return total;
}

bool CleanupViewState::selectionHasPersonal() const {
    for (const auto& item : personal)
        if (selected.count(item.id)) return true;
    return false;
}

std::int64_t CleanupViewState::unreadableFolders() const {
    std::int64_t sum = 0;
    for (const auto& folder : homeUsage) sum += folder.unreadable;
    return sum;
}

}  // namespace brenlix::app
