/*
 * Asks the windows of one process to close, over a short-lived X connection. For each screen,
 * closeWindowsOf reads what the window manager supports, lists the top-level windows, keeps those
 * whose pid and host match, and sends each a close message through the manager or directly to the
 * client. The property helpers turn a missing or wrongly typed property into an empty result, so
 * such a window is passed over or handled by the fallback instead of failing the whole call.
 */
#include "QuorvelBrenlix/Services/Linux/X11WindowCloser.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "QuorvelX11/AtomCache.h"
#include "QuorvelX11/XcbReply.h"

namespace brenlix::app {
namespace {

using quorvel::x11::takeReply;

// Disconnects on every return path, including a failed connect: xcb_connect then still returns an
// object that xcb_disconnect has to free.
struct Connection {
    xcb_connection_t* conn = nullptr;
    ~Connection() {
        if (conn) xcb_disconnect(conn);
    }
};

// A property's values of 32-bit items (windows, atoms, cardinals).
std::vector<uint32_t> property32(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    // The length is counted in 32-bit units, so at most 65536 items are read and a longer list is
    // cut there.
    const auto reply =
        takeReply(conn, xcb_get_property_reply, xcb_get_property(conn, 0, window, name, type, 0, 1 << 16));
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The reply's length is in bytes: 12 bytes make 3 items.
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// Reads up to 4096 bytes (1024 units of 4). Trailing zero bytes are dropped, since some clients
// store the terminator and the caller compares the whole string.
std::optional<std::string> propertyText(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t name) {
    const auto reply =
        takeReply(conn, xcb_get_property_reply, xcb_get_property(conn, 0, window, name, XCB_ATOM_STRING, 0, 1024));
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) return std::nullopt;
    std::string text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// An empty client list is treated like a missing one; both lead to the query of the root's
// children.
std::vector<xcb_window_t> topLevelWindows(xcb_connection_t* conn, xcb_window_t root, xcb_atom_t clientList) {
    std::vector<uint32_t> managed = property32(conn, root, clientList, XCB_ATOM_WINDOW);
    if (!managed.empty()) return std::vector<xcb_window_t>(managed.begin(), managed.end());
    // No window manager that lists its clients: the root's children are the
    // top-level windows.
    const auto tree = takeReply(conn, xcb_query_tree_reply, xcb_query_tree(conn, root));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

void sendClientMessage(xcb_connection_t* conn, xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                       uint32_t data0, uint32_t data1, uint32_t mask) {
    // xcb_send_event reads a full 32-byte event, which this struct fills; the braces zero the data
    // words that are not set below.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    xcb_send_event(conn, 0, destination, mask, reinterpret_cast<const char*>(&event));
}

}  // namespace

int X11WindowCloser::closeWindowsOf(std::int32_t pid) {
    if (pid <= 0) return 0;
    Connection connection;
    connection.conn = xcb_connect(display_.empty() ? nullptr : display_.c_str(), nullptr);
    xcb_connection_t* conn = connection.conn;
    if (xcb_connection_has_error(conn)) return 0;

    // The names below must stay in the same order as the bindings, which are matched by position
    // alone.
    quorvel::x11::AtomCache atoms(conn);
    const auto [clientList, wmPid, supported, closeWindow, protocols, deleteWindow] = atoms.atoms(
        {"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_SUPPORTED", "_NET_CLOSE_WINDOW", "WM_PROTOCOLS", "WM_DELETE_WINDOW"});
    // The last byte is kept out of the gethostname call and stays zero, so the name is terminated
    // even when it is cut.
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);

    int asked = 0;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(conn)); screen.rem;
         xcb_screen_next(&screen)) {
        const xcb_window_t root = screen.data->root;
        const std::vector<uint32_t> offered = property32(conn, root, supported, XCB_ATOM_ATOM);
        const bool managerCloses = std::find(offered.begin(), offered.end(), closeWindow) != offered.end();
        for (xcb_window_t window : topLevelWindows(conn, root, clientList)) {
            const std::vector<uint32_t> owner = property32(conn, window, wmPid, XCB_ATOM_CARDINAL);
            // A window without exactly one pid value cannot be tied to the process and is skipped.
            if (owner.size() != 1 || owner[0] != static_cast<uint32_t>(pid)) continue;
            // A pid means this host's process only where the window says so.
            const auto machine = propertyText(conn, window, XCB_ATOM_WM_CLIENT_MACHINE);
            // The names must be equal in full; a window that sets no machine name is accepted on
            // its pid alone.
            if (machine && *machine != host) continue;
            // The manager's request goes to the root window and names the target inside the event;
            // the substructure masks are what deliver it to the manager.
            if (managerCloses) {
                // Source 2: a tool acting for the user, as a pager does.
                sendClientMessage(conn, root, window, closeWindow, XCB_CURRENT_TIME, 2,
                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
                ++asked;
                continue;
            }
            const std::vector<uint32_t> offers = property32(conn, window, protocols, XCB_ATOM_ATOM);
            if (std::find(offers.begin(), offers.end(), deleteWindow) == offers.end()) continue;
            // With an empty event mask the server delivers the message to the client that created
            // the window.
            sendClientMessage(conn, window, window, protocols, deleteWindow, XCB_CURRENT_TIME, XCB_EVENT_MASK_NO_EVENT);
            ++asked;
        }
    }
    // A round trip, so the requests have reached the server before the
    // connection closes.
    takeReply(conn, xcb_get_input_focus_reply, xcb_get_input_focus(conn));
    // Counts the requests sent, not the windows closed: a client may still ask the user or refuse.
    return asked;
}

}  // namespace brenlix::app
