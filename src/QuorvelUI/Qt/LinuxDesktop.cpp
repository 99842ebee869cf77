/*
 * Implements the desktop interfaces on Linux with Qt, D-Bus, POSIX signals and X11. Most results
 * arrive through Qt's event loop: a pipe carries signals into it, watchers deliver D-Bus replies,
 * timers poll, and a native event filter sees key events. The X11 code shares the connection Qt
 * has opened, so it must not close it, and requests that expect no reply are flushed by hand.
 * Without X11 the functions fall back to a plain answer such as false, nothing or the light ink.
 */
#include "QuorvelUI/Qt/LinuxDesktop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "QuorvelUI/DesktopEntries.h"
#include "QuorvelX11/AtomCache.h"
#include "QuorvelX11/XcbReply.h"

namespace quorvel::ui {

using x11::takeReply;
using x11::XcbReply;

namespace {

const Logger& desktopLog() {
    static const Logger logger("com.quorvel.suite", "desktop");
    return logger;
}

// Owns the object and deletes it at once, which also cuts its signal connections, so no callback
// follows the drop. Dropping it from inside its own callback would destroy the object whose code
// is still running.
class QObjectRegistration final : public Registration {
public:
    explicit QObjectRegistration(QObject* object) : object_(object) {}
    ~QObjectRegistration() override { delete object_; }

private:
    QObject* object_;
};

}  // namespace

// Has to run before the QGuiApplication is created, because Qt reads QT_QPA_PLATFORM at that
// point. A display overrides a platform that was already set; an empty DISPLAY counts as none.
// False means that neither variable names anything to use.
bool preferX11() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && *platform;  // offscreen and the like, chosen on purpose
}

// ---- folder watcher ----

std::unique_ptr<Registration> QtFolderWatcher::watch(const std::string& folder, std::function<void()> onChange) {
    auto* watcher = new QFileSystemWatcher();
    // addPath() fails for a folder that does not exist, and the caller then gets null instead of a
    // watch that stays silent.
    if (!watcher->addPath(QString::fromStdString(folder))) {
        delete watcher;
        return nullptr;
    }
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher,
                     [onChange = std::move(onChange)](const QString&) {
                         if (onChange) onChange();
                     });
    return std::make_unique<QObjectRegistration>(watcher);
}

// ---- open requests ----

namespace {

// Q_OBJECT in a .cpp file needs the generated LinuxDesktop.moc to be included further down, after
// this class. listen() connects by the text of the slot's signature, so a change to the name or
// parameters of opened() has to be made there too.
class OpenReceiver final : public QObject {
    Q_OBJECT
public:
    OpenReceiver(QString self, std::function<void()> onOpen) : self_(std::move(self)), onOpen_(std::move(onOpen)) {}
public slots:
    void opened(const QString& target, const QDBusMessage& message) {
        // The bus matches on the argument already; check again rather than
        // trust every sender's match rules.
        if (target != self_ || !onOpen_) return;
        // Only this user's own programs may ask (a session bus can be shared
        // with root or opened to others). The bus is asked without waiting.
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
        // For a received message, service() is the sender's unique bus name, which the bus can map
        // to a user id.
        ask << message.service();
        auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask, 5000), this);
        // The watcher is a child of this receiver, so dropping the registration while the answer
        // is pending also drops the request. An answer may take up to 5 seconds.
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<uint> uid = *done;
            // An error, such as a sender that left the bus before the question was answered,
            // counts as a refusal. With this process running as user 1000, a sender with id 0 is
            // refused as well.
            if (uid.isError() || uid.value() != ::getuid()) {
                desktopLog().error("open request from another user ignored");
                return;
            }
            if (onOpen_) onOpen_();
        });
    }

private:
    QString self_;
    std::function<void()> onOpen_;
};

}  // namespace

void SessionBusOpenRequests::requestOpen(suite::SuiteApp target) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // A signal goes out to whoever listens and has no reply. If the target is not running, the
    // request is lost and nothing starts it. The single argument is the id that listen() matches
    // on.
    QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
    message << QString::fromUtf8(suite::rawValue(target).data(), static_cast<int>(suite::rawValue(target).size()));
    bus.send(message);
}

std::unique_ptr<Registration> SessionBusOpenRequests::listen(suite::SuiteApp self, std::function<void()> onOpen) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return nullptr;
    const QString id = QString::fromUtf8(suite::rawValue(self).data(), static_cast<int>(suite::rawValue(self).size()));
    auto* receiver = new OpenReceiver(id, std::move(onOpen));
    // The empty service name accepts any sender. The list with id makes the bus compare the first
    // argument, so requests for other members do not reach this process. The trailing QDBusMessage
    // parameter gives the slot the sender's name.
    if (!bus.connect(QString(), path, interface, member, QStringList{id}, QStringLiteral("s"), receiver,
                     SLOT(opened(QString, QDBusMessage)))) {
        delete receiver;
        return nullptr;
    }
    return std::make_unique<QObjectRegistration>(receiver);
}

// ---- terminate and wake ----

namespace {

// Read end and write end of the pipe from the signal handler to the event loop. It is shared by
// the whole process, and -1 means that no object handles signals at present.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only a few calls such as write() are allowed. errno is put back
// because the interrupted code may be about to read it. The pipe does not block, so a full one
// loses the byte, which does no harm: one waiting byte is enough to wake the reader.
void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

LinuxSystemEvents::LinuxSystemEvents(Clock& clock, bool handleSignals, bool askLogind) : clock_(clock) {
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { terminating(); });

    // A second object finds the pipe in use and leaves signals to the first. The pipe is made
    // before the handlers are installed, so they have a descriptor to write to. O_CLOEXEC keeps it
    // out of programs started from here.
    if (handleSignals && signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        ownsSignals_ = true;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
        signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { signalArrived(); });
    }

    // The boot-time fallback runs until logind is known to be there; logind
    // is asked for without waiting.
    detector_.observe(clock_.monotonicNow(), clock_.bootNow());
    // The observe() call above gives the detector its first pair of clock readings, and each tick
    // adds another. On Linux the monotonic clock stands still during suspend while the boot-time
    // clock runs on: after ten minutes asleep one may have advanced 5 seconds and the other 605.
    wakeTimer_ = new QTimer(this);
    wakeTimer_->setInterval(5000);
    connect(wakeTimer_, &QTimer::timeout, this, [this] { checkForWake(); });
    wakeTimer_->start();
    // When logind is not wanted the system bus is not opened at all; the unnamed connection only
    // fills the variable.
    QDBusConnection system = askLogind ? QDBusConnection::systemBus() : QDBusConnection(QString());
    if (!askLogind || !system.isConnected()) return;
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << QStringLiteral("org.freedesktop.login1");
    auto* call = new QDBusPendingCallWatcher(system.asyncCall(ask, 5000), this);
    // The reply gives logind's unique name, the form in which the sender of a signal is reported.
    // The lambda is mutable because connect() changes its copy of the connection. On an error or
    // an empty name the timer simply keeps running.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, system](QDBusPendingCallWatcher* done) mutable {
        done->deleteLater();
        const QDBusPendingReply<QString> owner = *done;
        if (owner.isError() || owner.value().isEmpty()) return;
        logind_ = owner.value();
        // No sender named in the match (Qt would look its owner up, waiting);
        // the slot checks the sender instead.
        usesLogind_ = system.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                     QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(QDBusMessage)));
        // The timer stops only after the signal is connected, so there is no gap in which a wake
        // has no source watching for it.
        if (usesLogind_ && wakeTimer_) wakeTimer_->stop();
    });
}

LinuxSystemEvents::~LinuxSystemEvents() {
    if (ownsSignals_) {
        struct sigaction action {};
        // The default action returns before the pipe is closed; otherwise a late signal could
        // write to a closed descriptor, or to one reused for something else. The notifier is
        // deleted while its descriptor is still open. Setting both ends to -1 lets a later object
        // take over signals.
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
        delete signalNotifier_;
        // Plain ints, closed by hand: the signal handler writes to this
        // pipe, and a handler may touch only plain data.
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
}

void LinuxSystemEvents::prepareForSleep(const QDBusMessage& message) {
    if (message.service() != logind_ || message.arguments().isEmpty()) return;
    // logind sends this signal with true before sleep and with false after waking, so only false
    // is passed on.
    if (!message.arguments().first().toBool()) wake_.notify();
}

void LinuxSystemEvents::checkForWake() {
    if (detector_.observe(clock_.monotonicNow(), clock_.bootNow())) wake_.notify();
}

void LinuxSystemEvents::signalArrived() {
    unsigned char bytes[16];
    // Reads until the pipe is empty, because the notifier fires again while bytes remain. The read
    // end does not block, so the last read fails and ends the loop. Several signals arriving
    // together lead to one shutdown.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {}
    terminating();
    if (auto* app = QCoreApplication::instance()) app->quit();
}

void LinuxSystemEvents::terminating() {
    // A signal calls this directly, and the quit that follows calls it again through aboutToQuit.
    // The flag is set before the observers run, so they are told once even if one of them quits
    // the application.
    if (terminated_) return;
    terminated_ = true;
    terminate_.notify();
}

// ---- installed apps ----

DesktopEntryDirectory::DesktopEntryDirectory()
        : folders_(DesktopEntries::applicationFolders(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                                      std::getenv("XDG_DATA_DIRS"))) {}

// Takes the first usable entry for each app, in folder order. A file with Hidden=true in the
// user's folder ends the search and so also hides a system-wide entry, while a file without an
// Exec key is passed over and the next folder is tried.
std::vector<AppDirectory::Entry> DesktopEntryDirectory::installed() const {
    std::vector<Entry> out;
    for (suite::SuiteApp app : suite::allCases<suite::SuiteApp>()) {
        for (const std::string& folder : folders_) {
            const std::filesystem::path path =
                std::filesystem::path(folder) / (suite::bundleIdentifier(app) + ".desktop");
            // The overload with an error code reports a missing or unreadable folder as "no file"
            // instead of throwing.
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error)) continue;
            std::ifstream in(path);
            std::stringstream content;
            content << in.rdbuf();
            if (DesktopEntries::value(content.str(), "Hidden") == "true") break;  // hidden by the user: not installed
            if (!DesktopEntries::value(content.str(), "Exec")) continue;
            out.push_back(Entry{app, path.string()});
            break;
        }
    }
    return out;
}

void DesktopEntryDirectory::open(const Entry& entry) {
    // The file is read again, so an entry changed since installed() starts with its present
    // command. If it has gone, the content is empty and the missing Exec line is logged.
    std::ifstream in(entry.location);
    std::stringstream content;
    content << in.rdbuf();
    const auto exec = DesktopEntries::value(content.str(), "Exec");
    const auto args = exec ? DesktopEntries::execArguments(*exec) : std::nullopt;
    if (!args) {
        desktopLog().error("cannot start " + entry.location + ": no usable Exec line");
        return;
    }
    QStringList rest;
    // Starts at 1 because the first argument is the program itself. No shell is involved, so
    // blanks and dollar signs inside an argument reach the program unchanged, and the started
    // program outlives this one.
    for (std::size_t i = 1; i < args->size(); ++i) rest << QString::fromStdString((*args)[i]);
    if (!QProcess::startDetached(QString::fromStdString(args->front()), rest))
        desktopLog().error("cannot start " + entry.location);
}

// ---- X11 key grab ----

XcbHotKeyBackend::XcbHotKeyBackend() {
    // Without X11 connection_ stays null, resolve() then finds no key and each grab() answers
    // invalid. The event filter is installed only on the path that keeps a connection, which is
    // what the destructor tests for.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        connection_ = nullptr;
        return;
    }
    root_ = screens.data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbHotKeyBackend::~XcbHotKeyBackend() {
    if (!connection_) return;
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    // Iterates over a copy because ungrab() erases from grabs_.
    auto grabs = grabs_;
    for (const auto& [key, protocol] : grabs) ungrab(protocol.first, protocol.second);
}

std::optional<XcbHotKeyBackend::XKey> XcbHotKeyBackend::resolve(std::uint32_t keyCode, std::uint32_t modifiers) const {
    const auto keysym = HotKeyMapping::keysym(keyCode);
    const auto mask = HotKeyMapping::x11Modifiers(modifiers);
    if (!keysym || !mask || !connection_) return std::nullopt;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    if (!symbols) return std::nullopt;
    // The keyboard layout decides which physical key carries the keysym, so it is looked up on the
    // server's keymap. The list is allocated by the library and ends with XCB_NO_SYMBOL; a list
    // that starts with it is empty. The first key found is used.
    const XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, *keysym));
    std::optional<XKey> out;
    if (codes && codes.get()[0] != XCB_NO_SYMBOL) out = XKey{codes.get()[0], *mask};
    xcb_key_symbols_free(symbols);
    return out;
}

HotKeyGrab XcbHotKeyBackend::grab(std::uint32_t keyCode, std::uint32_t modifiers) {
    const auto key = resolve(keyCode, modifiers);
    if (!key) return HotKeyGrab::invalid;
    // The server does not refuse a second grab of the same key by the same client, so this has to
    // be checked here.
    if (grabs_.count(*key)) return HotKeyGrab::duplicateInProcess;
    // Caps Lock (Lock) and Num Lock (Mod2) change the state a press reports:
    // grab every combination of them.
    const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    bool refused = false;
    std::vector<std::uint16_t> taken;
    // For control and Alt the mask is 12, and the four grabs use 12, 14, 28 and 30, since Lock is
    // 2 and Mod2 is 16.
    for (std::uint16_t extra : variants) {
        // The checked form with xcb_request_check() waits for the server's verdict on this one
        // request, so an error cannot be mistaken for that of another grab or reach Qt's event
        // queue.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 1, root_, key->mask | extra, key->keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (XcbReply<xcb_generic_error_t>(xcb_request_check(connection_, cookie))) {
            // BadAccess: another client holds this combination
            refused = true;
            break;
        }
        taken.push_back(extra);
    }
    if (refused) {
        // All four combinations or none: the ones already taken are given back, or the shortcut
        // would work only in some lock states.
        for (std::uint16_t extra : taken) xcb_ungrab_key(connection_, key->keycode, root_, key->mask | extra);
        xcb_flush(connection_);
        return HotKeyGrab::heldByOtherProgram;
    }
    xcb_flush(connection_);
    // The protocol's own pair is stored with the X11 key, so that a press can be reported in the
    // terms the registry knows.
    grabs_[*key] = {keyCode, modifiers};
    return HotKeyGrab::registered;
}

void XcbHotKeyBackend::ungrab(std::uint32_t keyCode, std::uint32_t modifiers) {
    const auto key = resolve(keyCode, modifiers);
    if (!key || !grabs_.erase(*key)) return;
    // After the grab ends, the release of a key still held down no longer arrives here. Left in
    // the filter, that key would make the first press after a new grab look like a repeat.
    repeats_.reset();
    const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (std::uint16_t extra : variants) xcb_ungrab_key(connection_, key->keycode, root_, key->mask | extra);
    xcb_flush(connection_);
}

bool XcbHotKeyBackend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is not part of the type.
    const std::uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) {
        // Whatever the modifiers are by now: letting go of the key ends the hold.
        const bool grabbed = std::any_of(grabs_.begin(), grabs_.end(),
                                         [&](const auto& grab) { return grab.first.keycode == key->detail; });
        // The release is recorded with its time stamp, which lets the filter recognise a release
        // and press pair made by auto-repeat. Returning true keeps the event from Qt.
        if (grabbed) repeats_.release(key->detail, key->time);
        return grabbed;
    }
    const std::uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    // Lock states are masked out before the lookup: with Num Lock on, control and Alt report 28,
    // and 28 & 77 is 12, the mask stored by grab(). Modifiers other than these four do not prevent
    // a match.
    auto it = grabs_.find(XKey{key->detail, static_cast<std::uint16_t>(key->state & relevant)});
    if (it == grabs_.end()) return false;
    // A held key repeats: one action per press.
    if (repeats_.press(key->detail, key->time) && onPress) onPress(it->second.first, it->second.second);
    return true;
}

}  // namespace quorvel::ui

#include <xcb/xcb_ewmh.h>

#include <QWindow>
#include <vector>

#include "LinuxDesktop.moc"

namespace quorvel::ui {

void showOnAllDesktops(QWindow* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    xcb_ewmh_connection_t ewmh;
    if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr)) return;
    // winId() creates the native window if there is none yet, so the properties can be set before
    // it is first shown. The desktop number 0xFFFFFFFF means all desktops.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Before mapping the window manager reads the properties; afterwards it
    // takes client messages, which it drops for a window it has not taken in
    // yet (a busy machine makes that likely): so both.
    xcb_ewmh_set_wm_desktop(&ewmh, id, 0xFFFFFFFF);
    if (!window->isVisible()) {
        std::vector<xcb_atom_t> states;
        xcb_ewmh_get_atoms_reply_t current;
        // Setting the state replaces the whole list, so the states already present are read first
        // and the new ones added where missing. The reply owns its atoms, which are copied before
        // it is wiped.
        if (xcb_ewmh_get_wm_state_reply(&ewmh, xcb_ewmh_get_wm_state(&ewmh, id), &current, nullptr)) {
            states.assign(current.atoms, current.atoms + current.atoms_len);
            xcb_ewmh_get_atoms_reply_wipe(&current);
        }
        for (xcb_atom_t state : {ewmh._NET_WM_STATE_STICKY, ewmh._NET_WM_STATE_ABOVE, ewmh._NET_WM_STATE_SKIP_TASKBAR,
                                 ewmh._NET_WM_STATE_SKIP_PAGER})
            if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
        xcb_ewmh_set_wm_state(&ewmh, id, static_cast<std::uint32_t>(states.size()), states.data());
    }
    // One state message carries at most two atoms, hence two of them for four states.
    xcb_ewmh_request_change_wm_desktop(&ewmh, 0, id, 0xFFFFFFFF, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    xcb_ewmh_request_change_wm_state(&ewmh, 0, id, XCB_EWMH_WM_STATE_ADD, ewmh._NET_WM_STATE_STICKY,
                                     ewmh._NET_WM_STATE_ABOVE, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    // A floating panel is no task of its own.
    xcb_ewmh_request_change_wm_state(&ewmh, 0, id, XCB_EWMH_WM_STATE_ADD, ewmh._NET_WM_STATE_SKIP_TASKBAR,
                                     ewmh._NET_WM_STATE_SKIP_PAGER, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    xcb_flush(connection);
    // Frees what the helper library allocated for ewmh; the connection itself belongs to Qt and
    // stays open.
    xcb_ewmh_connection_wipe(&ewmh);
}

}  // namespace quorvel::ui

namespace quorvel::ui {

namespace {

const QColor lightInk(240, 240, 245);
const QColor darkInk(28, 28, 36);

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright it looks. Black gives 0 and white gives 1.
double luminance(const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The middle colour (by luminance) of the pixels of `area` on `drawable`
// that lie outside `skip`; nothing when the server gives no image (an
// unmapped window) or one of a layout other than 32 bits per pixel.
std::optional<QColor> medianColour(xcb_connection_t* connection, xcb_drawable_t drawable, const QRect& area,
                                   const QRect& skip) {
    if (area.isEmpty()) return std::nullopt;
    XcbReply<xcb_generic_error_t> error;  // taken here, not reported as Qt's own failure
    const auto image =
        takeReply(connection, xcb_get_image_reply,
                  xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x()),
                                static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                                static_cast<std::uint16_t>(area.height()), ~0u),
                  error);
    if (!image) return std::nullopt;
    std::vector<QColor> pixels;
    const int length = xcb_get_image_data_length(image.get());
    // Requires exactly four bytes for each pixel, so that the index y * width + x below stays
    // inside the data and rows have no padding.
    if ((image->depth == 24 || image->depth == 32) && length == area.width() * area.height() * 4) {
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                if (skip.contains(area.x() + x, area.y() + y)) continue;
                // The top byte is alpha or filler and is cleared.
                pixels.push_back(QColor::fromRgb(data[y * area.width() + x] & 0xFFFFFF));
            }
    }
    if (pixels.empty()) return std::nullopt;
    // Only the middle element has to be in its sorted place, so a full sort is not needed. With an
    // even count the upper of the two middle pixels is taken: index 2 of 4. A few odd pixels, such
    // as the edge of a neighbouring icon, do not shift the result as they would an average.
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
                     [](const QColor& a, const QColor& b) { return luminance(a) < luminance(b); });
    return pixels[pixels.size() / 2];
}

}  // namespace

QColor trayForegroundOn(const QColor& background) {
    // The ink with the larger contrast ratio against the background.
    const double l = luminance(background);
    // Contrast is the lighter luminance over the darker, each raised by 0.05. On white, dark ink
    // reaches about 16.9 and light ink 0.88, so dark wins; on black, light ink wins with about
    // 18.5. A ratio below 1 means the ink lies on the wrong side of the background, and a tie goes
    // to the light ink.
    const double onLight = (l + 0.05) / (luminance(darkInk) + 0.05);
    const double onDark = (luminance(lightInk) + 0.05) / (l + 0.05);
    return onLight > onDark ? darkInk : lightInk;
}

// Tries sources in order: the colour the tray advertises, the pixels around the icon, then the
// tray's own window. Light ink is the answer when there is no tray or none of them yields a
// colour.
QColor trayForeground(const QRect& icon) {
    // Asked with every glance: the atoms come from the connection's cache.
    x11::AtomCache* atoms = x11Atoms();
    if (!atoms) return lightInk;
    xcb_connection_t* connection = atoms->connection();
    const auto [selection, colours] = atoms->atoms({"_NET_SYSTEM_TRAY_S0", "_NET_SYSTEM_TRAY_COLORS"});
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    const xcb_window_t root = screens.rem ? screens.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    const QRect screen =
        screens.rem ? QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels) : QRect();
    if (selection == XCB_ATOM_NONE || colours == XCB_ATOM_NONE) return lightInk;
    const auto owner =
        takeReply(connection, xcb_get_selection_owner_reply, xcb_get_selection_owner(connection, selection));
    const xcb_window_t tray = owner ? owner->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    if (tray == XCB_WINDOW_NONE) return lightInk;
    const auto reply = takeReply(connection, xcb_get_property_reply,
                                 xcb_get_property(connection, 0, tray, colours, XCB_ATOM_CARDINAL, 0, 12));
    std::optional<QColor> advertised;
    // Twelve 16-bit channels: foreground, error, warning, success.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 12) {
        // The property length is counted in bytes, so 12 bytes cover the three 32-bit values read
        // here, each carrying a 16-bit channel.
        const auto* channel = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        advertised = QColor::fromRgba64(static_cast<quint16>(channel[0]), static_cast<quint16>(channel[1]),
                                        static_cast<quint16>(channel[2]));
    }
    if (advertised) return *advertised;

    // The panel as it shows: a frame of pixels just outside the icon (the
    // icon's own pixels are ours), read from the screen.
    if (icon.isValid() && root != XCB_WINDOW_NONE) {
        // A 22x22 icon gives a 26x26 area, and without the icon's own 484 pixels 192 remain. The
        // area is cut to the screen because the server refuses an image request that reaches
        // outside it.
        const QRect area = icon.adjusted(-2, -2, 2, 2).intersected(screen);
        if (auto background = medianColour(connection, root, area, icon)) return trayForegroundOn(*background);
    }
    // Else the tray's own window, where it is one on screen (some trays own
    // the selection with a hidden 1x1 window).
    const auto geometryCookie = xcb_get_geometry(connection, tray);
    // Both requests are sent before either reply is awaited, which costs one round trip instead of
    // two.
    const auto attributesCookie = xcb_get_window_attributes(connection, tray);
    const auto geometry = takeReply(connection, xcb_get_geometry_reply, geometryCookie);
    const auto attributes = takeReply(connection, xcb_get_window_attributes_reply, attributesCookie);
    std::optional<QColor> background;
    if (geometry && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width > 1 &&
        geometry->height > 1) {
        // The limit keeps the image at no more than 512 x 128 pixels, or 256 KiB, however wide the
        // panel is.
        const QRect area(0, 0, std::min<int>(geometry->width, 512), std::min<int>(geometry->height, 128));
        background = medianColour(connection, tray, area, QRect());
    }
    return background ? trayForegroundOn(*background) : lightInk;
}

}  // namespace quorvel::ui

namespace quorvel::ui {

namespace {

// Null on platforms other than xcb, which the callers take as "no X11".
xcb_connection_t* x11Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The application's atom cache, gone with the application: a later one has
// a connection of its own.
class AppAtoms final : public QObject {
public:
    AppAtoms(xcb_connection_t* connection, QObject* application) : QObject(application), atoms(connection) {}
    x11::AtomCache atoms;
};

}  // namespace

x11::AtomCache* x11Atoms() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return nullptr;
    // QPointer turns null when the application deletes its child, so the static does not keep a
    // dangling pointer and the next call builds a new cache.
    static QPointer<AppAtoms> cache;
    if (!cache || cache->atoms.connection() != connection) cache = new AppAtoms(connection, qGuiApp);
    return &cache->atoms;
}

bool compositorRunning() {
    x11::AtomCache* atoms = x11Atoms();
    if (!atoms) return false;
    xcb_connection_t* connection = atoms->connection();
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // ":1.2" names screen 2; the number after the last dot, if any.
        const char* dot = std::strrchr(display, '.');
        const char* colon = std::strrchr(display, ':');
        // The dot counts only after the colon: "my.host:1" has its dot in the host name and stays
        // at screen 0.
        if (dot && colon && dot > colon) screen = std::atoi(dot + 1);
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    const xcb_atom_t selection = atoms->atom(name);
    if (selection == XCB_ATOM_NONE) return false;
    // A compositing manager announces itself by owning this selection, so an owner means that one
    // is running.
    const auto owner =
        takeReply(connection, xcb_get_selection_owner_reply, xcb_get_selection_owner(connection, selection));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool rootSupports(const char* atomName) {
    x11::AtomCache* atoms = x11Atoms();
    if (!atoms) return false;
    xcb_connection_t* connection = atoms->connection();
    // Only an atom someone has named can be listed.
    const auto [wanted, supported] = atoms->existingAtoms({atomName, "_NET_SUPPORTED"});
    if (wanted == XCB_ATOM_NONE || supported == XCB_ATOM_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The limit counts 32-bit units, so up to 4096 atoms are read.
    const auto reply = takeReply(connection, xcb_get_property_reply,
                                 xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096));
    // A property that is not set comes back with format 0 and ends here.
    if (!reply || reply->format != 32) return false;
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(listed, listed + count, wanted) != listed + count;
}

void setBlurBehind(QWindow* window, bool on) {
    x11::AtomCache* atoms = x11Atoms();
    if (!atoms || !window) return;
    xcb_connection_t* connection = atoms->connection();
    const xcb_atom_t blur = atoms->atom(blurBehindAtom);
    if (blur == XCB_ATOM_NONE) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (on) {
        // Switching on leaves the property present but without values, and switching off removes
        // it, so its presence is the signal.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    } else {
        xcb_delete_property(connection, id, blur);
    }
    xcb_flush(connection);
}

std::optional<QPoint> placeOnScreen(const QWindow* window) {
    xcb_connection_t* connection = x11Connection();
    // A window without a platform handle has no native window yet, and winId() would create one
    // just to answer this question.
    if (!connection || !window || !window->handle()) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    x11::XcbReply<xcb_generic_error_t> error;
    const auto reply = x11::takeReply(
        connection, xcb_translate_coordinates_reply,
        xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window->winId()), root, 0, 0), error);
    if (!reply) return std::nullopt;
    const double ratio = window->devicePixelRatio();
    // The server counts physical pixels while Qt's positions are scaled: 301 at a ratio of 2 is
    // 150.5, which rounds to 151. Taking the error above makes a window that has just gone give
    // nothing instead of an error report from Qt.
    return QPoint(static_cast<int>(std::lround(reply->dst_x / ratio)),
                  static_cast<int>(std::lround(reply->dst_y / ratio)));
}

CompositorWatch::CompositorWatch(std::function<bool()> probe, std::function<void(bool)> onChange)
        : probe_(std::move(probe)), onChange_(std::move(onChange)) {
    // The first probe only sets the starting state and does not call onChange. A missing probe
    // counts as "not running".
    running_ = probe_ && probe_();
    timer_ = new QTimer();
    timer_->setInterval(1000);
    // The lambda holds a plain pointer to this object, so the destructor has to delete the timer
    // to stop further ticks.
    QObject::connect(timer_, &QTimer::timeout, [this] { check(); });
    timer_->start();
}

CompositorWatch::~CompositorWatch() {
    delete timer_;
}

void CompositorWatch::check() {
    const bool now = probe_ && probe_();
    if (now == running_) return;
    // Stored before the callback, so that a check() made from inside it does not report the same
    // change twice.
    running_ = now;
    if (onChange_) onChange_(now);
}

}  // namespace quorvel::ui
