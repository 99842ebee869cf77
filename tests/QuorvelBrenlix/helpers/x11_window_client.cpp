// A stand-in for an app with a window on $DISPLAY. Sets _NET_WM_PID (its own
// pid, or --pid N), WM_CLIENT_MACHINE (this host, or --machine NAME) and,
// unless --no-delete, the WM_DELETE_WINDOW protocol. With --managed it waits
// until a window manager has taken the window and lists it as a client. Says "ready"; answers "ping"
// with "pong"; on WM_DELETE_WINDOW says "closed" and exits 0. Dies with its
// parent.
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(const char* text) {
    (void)!::write(STDOUT_FILENO, text, std::strlen(text));
}

xcb_atom_t atom(xcb_connection_t* conn, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    uint32_t pid = static_cast<uint32_t>(::getpid());
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    std::string machine = host;
    bool managed = false;
    bool offerDelete = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--managed")
            managed = true;
        else if (arg == "--no-delete")
            offerDelete = false;
        else if (arg == "--pid" && i + 1 < argc)
            pid = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (arg == "--machine" && i + 1 < argc)
            machine = argv[++i];
    }

    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 120, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t wmPid = atom(conn, "_NET_WM_PID");
    const xcb_atom_t protocols = atom(conn, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(conn, "WM_DELETE_WINDOW");
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, wmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(machine.size()), machine.data());
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 6, "client");
    if (offerDelete)
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    const xcb_atom_t clientList = atom(conn, "_NET_CLIENT_LIST");
    if (managed) {
        const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(conn, screen->root, XCB_CW_EVENT_MASK, &rootEvents);
    }
    // Whether the window manager lists the window among its clients.
    auto listed = [&] {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        bool found = false;
        if (reply && reply->format == 32) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) found = found || windows[i] == window;
        }
        std::free(reply);
        return found;
    };
    // Whether the window now sits in a frame and is viewable. Read from the
    // server rather than pieced together from events, so a notification
    // that arrives in an unexpected order cannot leave the helper waiting.
    auto framedAndViewable = [&] {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr);
        const bool framed = tree && tree->parent != screen->root;
        std::free(tree);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return (framed || !managed) && viewable;
    };
    xcb_map_window(conn, window);
    xcb_flush(conn);

    bool ready = false;
    int waits = 0;
    std::string line;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                    say("closed\n");
                    std::free(event);
                    xcb_disconnect(conn);
                    return 0;
                }
            }
            std::free(event);
        }
        if (!ready && framedAndViewable() && (!managed || listed())) {
            ready = true;
            say("ready\n");
        }
        // A window manager still settling can drop a map request; ask again
        // now and then until the window is up.
        if (!ready && ++waits % 20 == 0) {
            xcb_map_window(conn, window);
            xcb_flush(conn);
        }
        if (xcb_connection_has_error(conn)) return 3;
        struct pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, ready ? -1 : 50) < 0) continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) != 1) return 4;
            if (c != '\n')
                line += c;
            else {
                if (line == "ping") say("pong\n");
                line.clear();
            }
        }
    }
}
