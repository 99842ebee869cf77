/*
 * Resolves X11 atom names over an XCB connection and remembers each atom found, so a known name
 * costs no request. Both public calls are batches of one.
 */
#include "QuorvelX11/AtomCache.h"

#include <cstdint>
#include <vector>

#include "QuorvelX11/XcbReply.h"

namespace quorvel::x11 {

// Creates the atom on the server if the name is new.
xcb_atom_t AtomCache::atom(std::string_view name) {
    xcb_atom_t found = XCB_ATOM_NONE;
    lookUp({&name, 1}, {&found, 1}, false);
    return found;
}

// Creates nothing: an unknown name gives XCB_ATOM_NONE.
xcb_atom_t AtomCache::existing(std::string_view name) {
    xcb_atom_t found = XCB_ATOM_NONE;
    lookUp({&name, 1}, {&found, 1}, true);
    return found;
}

// found needs room for as many entries as names.
void AtomCache::lookUp(std::span<const std::string_view> names, std::span<xcb_atom_t> found, bool onlyIfExists) {
    // Every request first, then the replies: one round trip for all the
    // names not known yet.
    std::vector<std::pair<std::size_t, xcb_intern_atom_cookie_t>> asked;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (auto known = known_.find(names[i]); known != known_.end()) {
            found[i] = known->second;
            continue;
        }
        found[i] = XCB_ATOM_NONE;
        if (!connection_) continue;
        asked.emplace_back(i, xcb_intern_atom(connection_, onlyIfExists ? 1 : 0,
                                              static_cast<std::uint16_t>(names[i].size()), names[i].data()));
    }
    for (const auto& [i, cookie] : asked) {
        const auto reply = takeReply(connection_, xcb_intern_atom_reply, cookie);
        // Since a miss is not stored, a name that existing() did not find can still be created by
        // atom() later.
        if (!reply || reply->atom == XCB_ATOM_NONE) continue;  // unanswered or unnamed: not kept
        found[i] = reply->atom;
        known_.emplace(std::string(names[i]), reply->atom);
    }
}

}  // namespace quorvel::x11
