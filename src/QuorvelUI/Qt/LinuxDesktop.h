#pragma once

// The suite kit's desktop on Linux: folder watching, the session-bus open
// request, terminate and wake events, the installed suite apps and the X11
// key grab. Everything here runs on the GUI main thread.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "Foundation/Clock.h"
#include "QuorvelUI/Desktop.h"
#include "QuorvelUI/GlobalHotKey.h"
#include "QuorvelUI/WakeDetector.h"

class QDBusMessage;
class QSocketNotifier;
class QTimer;
struct xcb_connection_t;

namespace quorvel::ui {

// Uses X11 whenever a display is there (also under XWayland): a pure Wayland
// session can neither place the floating bar nor grab a key. Call before the
// application object is made. False when there is no display at all.
bool preferX11();

// Folder watches over QFileSystemWatcher (inotify).
class QtFolderWatcher final : public FolderWatcher {
public:
    std::unique_ptr<Registration> watch(const std::string& folder, std::function<void()> onChange) override;
};

// The open request as a signal on the session bus: path /com/quorvel/suite,
// interface com.quorvel.suite, member "open", one string argument naming the
// target app's catalog id. Listeners match on that argument.
class SessionBusOpenRequests final : public OpenRequests {
public:
    static constexpr const char* path = "/com/quorvel/suite";
    static constexpr const char* interface = "com.quorvel.suite";
    static constexpr const char* member = "open";

    void requestOpen(suite::SuiteApp target) override;
    std::unique_ptr<Registration> listen(suite::SuiteApp self, std::function<void()> onOpen) override;
};

// Will-terminate from aboutToQuit and from SIGTERM, SIGINT and SIGHUP (a
// signal only writes a byte to a pipe; the rest happens on the main thread,
// which then quits the application). Did-wake from logind's
// PrepareForSleep(false), or, without logind, from a jump of boot time
// against monotonic time noticed at each tick.
class LinuxSystemEvents final : public QObject, public SystemEvents {
    Q_OBJECT
public:
    explicit LinuxSystemEvents(Clock& clock = systemClock(), bool handleSignals = true, bool askLogind = true);
    ~LinuxSystemEvents() override;

    Subscription onWillTerminate(std::function<void()> fn) override { return terminate_.subscribe(std::move(fn)); }
    Subscription onDidWake(std::function<void()> fn) override { return wake_.subscribe(std::move(fn)); }
    bool usesLogind() const { return usesLogind_; }  // once logind has answered
    // The fallback's tick: compares boot time with monotonic time.
    void checkForWake();

private slots:
    void prepareForSleep(const QDBusMessage& message);

private:
    void terminating();
    void signalArrived();

    Clock& clock_;
    Signal0 terminate_;
    Signal0 wake_;
    bool terminated_ = false;
    bool usesLogind_ = false;
    QString logind_;  // logind's unique name, once known
    bool ownsSignals_ = false;
    QSocketNotifier* signalNotifier_ = nullptr;
    QTimer* wakeTimer_ = nullptr;
    WakeDetector detector_;
};

// The suite apps installed as desktop entries named after their bundle
// identifier ("com.quorvel.kesmar.desktop"). Started without a shell.
class DesktopEntryDirectory final : public AppDirectory {
public:
    DesktopEntryDirectory();  // the folders of the XDG environment
    explicit DesktopEntryDirectory(std::vector<std::string> folders) : folders_(std::move(folders)) {}
    std::vector<Entry> installed() const override;
    void open(const Entry& entry) override;

private:
    std::vector<std::string> folders_;
};

// Ctrl+Alt+M as a passive key grab on the X11 root window, with the Caps
// Lock and Num Lock variants so the key works whatever their state.
class XcbHotKeyBackend final : public HotKeyBackend, public QAbstractNativeEventFilter {
public:
    XcbHotKeyBackend();
    ~XcbHotKeyBackend() override;
    bool available() const { return connection_ != nullptr; }

    HotKeyGrab grab(std::uint32_t keyCode, std::uint32_t modifiers) override;
    void ungrab(std::uint32_t keyCode, std::uint32_t modifiers) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct XKey {
        std::uint8_t keycode;
        std::uint16_t mask;
        auto operator<=>(const XKey&) const = default;
    };
    std::optional<XKey> resolve(std::uint32_t keyCode, std::uint32_t modifiers) const;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::map<XKey, std::pair<std::uint32_t, std::uint32_t>> grabs_;
    KeyRepeatFilter repeats_;
};

}  // namespace quorvel::ui

#include <QColor>
#include <QPoint>
#include <QRect>

class QWindow;

namespace quorvel::ui {
// The colour tray icons are drawn in: the foreground the system tray
// advertises (_NET_SYSTEM_TRAY_COLORS); else the ink that stands out on the
// tray's background as it shows on screen: the pixels just around `icon`
// (the icon's place, once the tray has taken it in), else those of the tray's
// own window; else a light grey, since most panels are dark.
QColor trayForeground(const QRect& icon = QRect());

// Dark ink on a light background, light ink on a dark one.
QColor trayForegroundOn(const QColor& background);

// Asks the window manager to show `window` on every virtual desktop
// (_NET_WM_DESKTOP 0xFFFFFFFF and the sticky state), above others and out of
// the taskbar and pager; nothing off X11. The states are requests that a
// window manager takes only for a mapped window: call it again after show().
void showOnAllDesktops(QWindow* window);
}  // namespace quorvel::ui

#include <functional>

class QTimer;

namespace quorvel::x11 {
class AtomCache;
}

namespace quorvel::ui {
// The atoms of the application's X connection, named once for the life of
// the application; null off X11.
x11::AtomCache* x11Atoms();

// Whether a compositing manager runs on the default screen: the selection
// _NET_WM_CM_S<n> has an owner. False off X11.
bool compositorRunning();

// Whether the root window's _NET_SUPPORTED lists `atom`. False off X11.
bool rootSupports(const char* atom);

// The name of the compositor's blur-behind request (KWin's and others').
inline constexpr const char* blurBehindAtom = "_KDE_NET_WM_BLUR_BEHIND_REGION";

// Sets or removes the blur-behind request on `window`: an empty region,
// which asks for the blur behind the whole window. Nothing off X11.
void setBlurBehind(QWindow* window, bool on);

// Where the X server has the top-level `window` now, in Qt's coordinates.
// Qt asks the server only when it reads a configure event; if a window
// manager is still framing the window then, the frame is not in place yet
// and Qt keeps a place (the origin, often) where the window is not. Nothing
// off X11, before the window exists, or when the server cannot tell.
std::optional<QPoint> placeOnScreen(const QWindow* window);

// Tells `onChange` when a compositing manager starts or stops. A manager
// announces itself by owning a selection, which no event reports to a
// client without the XFixes extension: `probe` is asked once a second while
// the watch lives (a single round trip to the X server).
class CompositorWatch final {
public:
    CompositorWatch(std::function<bool()> probe, std::function<void(bool)> onChange);
    ~CompositorWatch();
    CompositorWatch(const CompositorWatch&) = delete;
    CompositorWatch& operator=(const CompositorWatch&) = delete;

    bool running() const { return running_; }
    // Asks the probe now; tells `onChange` when the answer differs.
    void check();

private:
    std::function<bool()> probe_;
    std::function<void(bool)> onChange_;
    bool running_ = false;
    QTimer* timer_ = nullptr;
};
}  // namespace quorvel::ui
