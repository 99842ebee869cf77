// A plain white window on $DISPLAY, for what the app's windows are drawn
// over: light_window X Y WIDTH HEIGHT. Asks the window manager for that
// place and size, says "ready <window id>" once it is mapped and exposed,
// and lives until its parent dies or it is killed.
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 5) return 2;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) return 3;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 11, "light-window");
    // WM_NORMAL_HINTS: user-given position and size (flags 1 | 2), then x, y, width, height.
    uint32_t hints[18] = {1 | 2, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                          static_cast<uint32_t>(height)};
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    // No title bar or border (_MOTIF_WM_HINTS: decorations given, none).
    const char* motif = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(motif)), motif), nullptr);
    if (atom) {
        const uint32_t decorations[5] = {2, 0, 0, 0, 0};
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, atom->atom, atom->atom, 32, 5, decorations);
        std::free(atom);
    }
    xcb_map_window(conn, window);
    xcb_flush(conn);
    bool told = false;
    while (xcb_generic_event_t* event = xcb_wait_for_event(conn)) {
        if ((event->response_type & ~0x80) == XCB_EXPOSE && !told) {
            std::printf("ready %u\n", window);
            std::fflush(stdout);
            told = true;
        }
        std::free(event);
    }
    return 0;
}
