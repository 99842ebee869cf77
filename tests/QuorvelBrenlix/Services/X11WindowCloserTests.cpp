/*
 * Checks that an app's windows are closed by asking, on a private Xvfb display, with and without a
 * window manager. The server starts first and yields a display name; a small client program then
 * opens a window there and reports on its standard output what happens to it. The closer gets the
 * same display and a process id, and returns how many windows it asked. A "closed" line followed
 * by exit status 0 shows that the client ended by itself.
 */
#include "QuorvelBrenlix/Services/Linux/X11WindowCloser.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "QuorvelBrenlix/Services/AppQuitter.h"
#include "QuorvelBrenlix/Support/QuitFixtures.h"
#include "Support/ChildProcess.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

using brenlix::app::testing::ListedApps;
using quorvel::testing::ChildProcess;
using quorvel::testing::helperPath;

// An X server of the test's own (Xvfb on a free display), optionally with a
// window manager.
class XServer {
public:
    // With -displayfd 1, Xvfb picks a free display and writes its number to standard output once
    // it is ready, so reading that line also waits for the start. -noreset keeps the server from
    // resetting when its last client disconnects, as the probe below does.
    explicit XServer(bool withWindowManager) {
        server_ = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"});
        display_ = ":" + server_->readLine();
        if (!withWindowManager) return;
        // Home, config and cache point into a temporary folder, so the user's own openbox settings
        // play no part.
        manager_ = std::make_unique<ChildProcess>(
            "/usr/bin/openbox", std::vector<std::string>{},
            environment({"HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + (home_ / "config"),
                         "XDG_CACHE_HOME=" + (home_ / "cache")}));
        managerReady_ = waitForManager();
    }

    const std::string& display() const { return display_; }
    bool managerReady() const { return managerReady_; }

    // This process's PATH and the display, plus `extra`.
    std::vector<std::string> environment(std::vector<std::string> extra = {}) const {
        extra.push_back("DISPLAY=" + display_);
        if (const char* path = std::getenv("PATH")) extra.push_back(std::string("PATH=") + path);
        return extra;
    }

private:
    // Polls, within the shared generous bound, until the window manager
    // manages a probe window. Owning its selection is not enough: a map
    // request made while it is still starting up is lost, so the probe asks
    // again until it has been reparented.
    bool waitForManager() const {
        xcb_connection_t* conn = xcb_connect(display_.c_str(), nullptr);
        bool managed = false;
        if (!xcb_connection_has_error(conn)) {
            xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
            const xcb_window_t probe = xcb_generate_id(conn);
            xcb_create_window(conn, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            const auto deadline = std::chrono::steady_clock::now() + quorvel::testing::patience;
            while (!managed && std::chrono::steady_clock::now() < deadline) {
                // xcb buffers requests, so without the flush the map request could stay in this
                // process during the sleep.
                xcb_map_window(conn, probe);
                xcb_flush(conn);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, probe), nullptr);
                // A window manager puts the window inside a frame of its own, so the parent is no
                // longer the root. A missing reply counts as not yet managed, and free accepts
                // null.
                managed = tree && tree->parent != screen->root;
                std::free(tree);
            }
            xcb_destroy_window(conn, probe);
            xcb_flush(conn);
        }
        // xcb_connect returns an object even when it fails, and that object has to be released
        // too.
        xcb_disconnect(conn);
        return managed;
    }

    // Members are destroyed in reverse order: the window manager goes before the server it is
    // connected to, and the folder it uses goes last.
    quorvel::testing::TemporaryFolder home_{"quorvel-x11"};
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> manager_;
    std::string display_;
    bool managerReady_ = false;
};

bool haveXvfb() {
    return ::access("/usr/bin/Xvfb", X_OK) == 0;
}

// A fixture app with one window.
class WindowClient {
public:
    WindowClient(const XServer& x, std::vector<std::string> options)
            : child_(helperPath("x11_window_client"), std::move(options), x.environment()) {
        // Reading the line blocks until the client reports, so a test that has asserted ready()
        // can look for its window.
        ready_ = child_.readLine() == "ready";
    }
    bool ready() const { return ready_; }
    pid_t pid() const { return child_.pid(); }
    ChildProcess& child() { return child_; }
    bool untouched() { return testing::answersUntouched(child_); }

private:
    ChildProcess child_;
    bool ready_ = false;
};

TEST(X11WindowCloserTest, WithoutAWindowManagerTheClientIsAskedDirectly) {
    if (!haveXvfb()) QUORVEL_SKIP_OR_FAIL_IN_CI("no Xvfb");
    XServer x(false);
    WindowClient client(x, {});
    ASSERT_TRUE(client.ready());
    X11WindowCloser closer(x.display());
    EXPECT_EQ(closer.closeWindowsOf(client.pid() + 100000), 0);  // nobody's window
    EXPECT_TRUE(client.untouched());
    EXPECT_EQ(closer.closeWindowsOf(client.pid()), 1);
    EXPECT_EQ(client.child().readLine(), "closed");
    EXPECT_EQ(client.child().wait(), 0);
}

TEST(X11WindowCloserTest, WindowsOfAnotherHostOrWithoutTheProtocolAreLeftAlone) {
    if (!haveXvfb()) QUORVEL_SKIP_OR_FAIL_IN_CI("no Xvfb");
    XServer x(false);
    // A process id means something on its own host alone, so a window that names another machine
    // must not be matched by number.
    WindowClient remote(x, {"--machine", "elsewhere.example"});
    // A client that does not take part in WM_DELETE_WINDOW cannot be asked to close; it could just
    // be cut off, which must not happen.
    WindowClient stubborn(x, {"--no-delete"});
    ASSERT_TRUE(remote.ready());
    ASSERT_TRUE(stubborn.ready());
    X11WindowCloser closer(x.display());
    EXPECT_EQ(closer.closeWindowsOf(remote.pid()), 0);
    EXPECT_EQ(closer.closeWindowsOf(stubborn.pid()), 0);
    EXPECT_TRUE(remote.untouched());
    EXPECT_TRUE(stubborn.untouched());
}

TEST(X11WindowCloserTest, TheWindowManagerClosesItsClientOnRequest) {
    if (!haveXvfb() || ::access("/usr/bin/openbox", X_OK) != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("no Xvfb or openbox");
    // The client may start once the manager is known to handle windows, since a map request made
    // earlier could be lost.
    XServer x(true);
    ASSERT_TRUE(x.managerReady());
    WindowClient client(x, {"--managed"});
    ASSERT_TRUE(client.ready());
    X11WindowCloser closer(x.display());
    EXPECT_EQ(closer.closeWindowsOf(client.pid()), 1);
    EXPECT_EQ(client.child().readLine(), "closed");
    EXPECT_EQ(client.child().wait(), 0);
}

TEST(X11WindowCloserTest, TheQuitterClosesWindowsInsteadOfSignalling) {
    if (!haveXvfb()) QUORVEL_SKIP_OR_FAIL_IN_CI("no Xvfb");
    XServer x(false);
    WindowClient client(x, {});
    ASSERT_TRUE(client.ready());
    ListedApps apps;
    // The listed app and the group below carry the same desktop file and process id, which lets
    // the quitter find the running application.
    apps.apps = {{client.pid(), "/usr/share/applications/org.example.Viewer.desktop"}};
    X11WindowCloser closer(x.display());
    // The quitter takes the closer by pointer, so the closer is declared first and outlives it.
    AppQuitter quitter(apps, &closer);
    AppGroup group;
    group.bundlePath = "/usr/share/applications/org.example.Viewer.desktop";
    group.pids = {client.pid()};
    const auto target = quitter.runningApplication(group);
    ASSERT_TRUE(target);
    EXPECT_EQ(quitter.quit(*target), AppQuitter::Outcome::windowsAsked);
    EXPECT_EQ(client.child().readLine(), "closed");
    EXPECT_EQ(client.child().wait(), 0);  // closed by itself, not by SIGTERM
}

TEST(X11WindowCloserTest, NoDisplayClosesNothing) {
    // No server is expected at this display number. A failed connection must come back as 0
    // windows.
    X11WindowCloser closer(":4095");
    EXPECT_EQ(closer.closeWindowsOf(::getpid()), 0);
}

}  // namespace
}  // namespace brenlix::app
