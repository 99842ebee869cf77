#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::x11 {

// The atoms of one connection, each name interned at most once: an atom
// stays the same for as long as the server runs, so asking again is a
// wasted round trip. Several names asked together share one round trip.
// For the thread that uses the connection.
class AtomCache {
public:
    explicit AtomCache(xcb_connection_t* connection) : connection_(connection) {}
    AtomCache(const AtomCache&) = delete;
    AtomCache& operator=(const AtomCache&) = delete;

    xcb_connection_t* connection() const { return connection_; }

    // The atom of `name`, created on the server when nobody has named it
    // yet; XCB_ATOM_NONE when the server did not answer.
    xcb_atom_t atom(std::string_view name);

    // Only an atom that someone has already named: XCB_ATOM_NONE while
    // nobody has (asked again next time, since it may appear later).
    xcb_atom_t existing(std::string_view name);

    // Several at once, in the order of `names`.
    template <std::size_t N>
    std::array<xcb_atom_t, N> atoms(const std::string_view (&names)[N]) {
        std::array<xcb_atom_t, N> found{};
        lookUp(names, found, false);
        return found;
    }
    template <std::size_t N>
    std::array<xcb_atom_t, N> existingAtoms(const std::string_view (&names)[N]) {
        std::array<xcb_atom_t, N> found{};
        lookUp(names, found, true);
        return found;
    }

private:
    void lookUp(std::span<const std::string_view> names, std::span<xcb_atom_t> found, bool onlyIfExists);

    xcb_connection_t* connection_;
    std::map<std::string, xcb_atom_t, std::less<>> known_;
};

}  // namespace quorvel::x11
