/*
 * Reads taskbar icons from window properties over the application's X connection and draws the
 * badges in a Qt widget. Icon rectangles arrive in root coordinates, y down, and are converted to
 * the frames the controller expects; the widget later flips them back into its own y-down space.
 * Each overlay reports its birth and death to the desktop object, which polls the pointer while
 * the count is above zero. Without a connection the icon list is empty and compositing reads as
 * false.
 */
#include "QuorvelBrenlix/Dock/Linux/X11DockDesktop.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>
#include <set>

#include "QuorvelBrenlix/Views/Content/Palette.h"
#include "QuorvelBrenlix/Views/QtGeometry.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Widgets/FloatingPanelWindow.h"
#include "QuorvelX11/AtomCache.h"
#include "QuorvelX11/XcbReply.h"

namespace brenlix::app {

using quorvel::x11::takeReply;

namespace {

class OverlayWidget final : public QWidget {
public:
    OverlayWidget() {
        // Bypassing the window manager keeps it from framing or moving the overlay, and the input
        // flags let clicks reach the taskbar beneath.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                       Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("dockBadges"));
        setWindowTitle(QStringLiteral("Quorvel Brenlix Dock Badges"));
    }
    DockBadgeModel model;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Source mode overwrites the pixels, alpha included. Blending a transparent colour over
        // them would change nothing and leave the old badges visible.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QFont font = theme::font(10, QFont::DemiBold);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        for (const DockBadge& badge : model.badges) {
            const QString text = QString::fromStdString(badge.text);
            const double w = metrics.horizontalAdvance(text) + 10;
            const double h = metrics.height() + 4;
            // Centred on the icon, 6 points below its top edge.
            const double cx = badge.iconFrame.minX() + badge.iconFrame.width() / 2 - model.origin.x;
            // Flips y from screen coordinates, where it grows upwards, to the widget's, where it
            // grows downwards. With an overlay 100 high at origin y 0 and an icon top at 76, the
            // icon starts 24 below the widget's top and the badge centre lies at 30.
            const double cy = model.size.height - (badge.iconFrame.maxY() - model.origin.y) + 6;
            const QRectF capsule(cx - w / 2, cy - h / 2, w, h);
            QColor fill = theme::color(badge.isHeavy ? palette::secondary : palette::ink);
            if (!badge.isHeavy) fill.setAlphaF(0.85);
            p.setPen(QPen(QColor(255, 255, 255, 64), 0.5));
            p.setBrush(fill);
            // Half of the 0.5-wide outline falls outside the path, so a 0.25 inset keeps it within
            // the capsule.
            p.drawRoundedRect(capsule.adjusted(0.25, 0.25, -0.25, -0.25), h / 2, h / 2);
            p.setPen(Qt::white);
            p.drawText(capsule, Qt::AlignCenter, text);
        }
    }
};

// Owns the widget and pairs one live(true) with one live(false). The callback made below captures
// the desktop object, so an overlay has to be destroyed before that object is.
class QtDockOverlay final : public DockOverlayWindow {
public:
    explicit QtDockOverlay(std::function<void(bool)> live) : live_(std::move(live)) { live_(true); }
    ~QtDockOverlay() override {
        // Hiding takes effect at once, while deletion waits for the event loop, so the overlay can
        // be dropped from inside an event handler.
        widget_->hide();
        widget_->deleteLater();
        live_(false);
    }
    void setFrame(const Rect& frame) override { widget_->setGeometry(toQt(frame)); }
    void setModel(const DockBadgeModel& model) override {
        widget_->model = model;
        widget_->update();
    }
    bool isVisible() const override { return widget_->isVisible(); }
    void orderFront() override {
        widget_->show();
        widget_->raise();
    }
    void orderOut() override { widget_->hide(); }

private:
    OverlayWidget* widget_ = new OverlayWidget();
    std::function<void(bool)> live_;
};

}  // namespace

// Only the position is converted; the size passes through. With a primary height of 1080, a shared
// rectangle from y 0 to 48 becomes a frame whose top is 1032 below the primary screen's top.
Rect dockItemFrame(const quorvel::ui::ScreenCoordinates& screens, double primaryScreenHeight, double left, double top,
                   double width, double height) {
    // Screen coordinates first, then flipped about the primary screen's
    // height as the controller's conversion undoes it.
    const Rect shared = screens.fromDesktop(left, top, width, height);
    return Rect(shared.minX(), primaryScreenHeight - shared.maxY(), width, height);
}

Point screenPoint(const quorvel::ui::ScreenCoordinates& screens, double x, double y) {
    // A rectangle without size has all its corners in one place, so its origin is the converted
    // point and no height shifts it.
    return screens.fromDesktop(x, y, 0, 0).origin;
}

// The connection is borrowed from the application's atom cache and stays null without one. The
// first root is taken, in step with screen number 0 used for the compositor check.
X11DockDesktop::X11DockDesktop(BundlePathOf bundlePathOf) : bundlePathOf_(std::move(bundlePathOf)) {
    atoms_ = quorvel::ui::x11Atoms();
    if (atoms_) connection_ = atoms_->connection();
    if (connection_) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        if (it.rem > 0) root_ = it.data->root;
    }
    pointerTimer_.setInterval(250);
    QObject::connect(&pointerTimer_, &QTimer::timeout, [this] {
        if (onPointer) onPointer(pointer());
    });
}

X11DockDesktop::~X11DockDesktop() = default;

// A compositing manager holds the selection named after its screen, here _NET_WM_CM_S0, for as
// long as it runs, so having an owner is the test. This asks the server on each call and thus
// notices a compositor starting or stopping.
bool X11DockDesktop::isCompositing() const {
    if (!connection_) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen_);
    const std::uint32_t selection = atoms_->atom(name);
    if (!selection) return false;
    auto cookie = xcb_get_selection_owner(connection_, selection);
    const auto reply = takeReply(connection_, xcb_get_selection_owner_reply, cookie);
    return reply && reply->owner != XCB_NONE;
}

std::vector<DockItem> X11DockDesktop::dockItems() {
    std::vector<DockItem> items;
    if (!connection_ || !root_) return items;
    const auto [clientList, iconGeometry, pidAtom] =
        atoms_->atoms({"_NET_CLIENT_LIST", "_NET_WM_ICON_GEOMETRY", "_NET_WM_PID"});
    // The length is counted in 32-bit units, so up to 4096 windows are read. A missing property
    // comes back with format 0 and gives an empty list.
    auto listCookie = xcb_get_property(connection_, 0, root_, clientList, XCB_ATOM_WINDOW, 0, 4096);
    const auto list = takeReply(connection_, xcb_get_property_reply, listCookie);
    if (!list || list->format != 32) return items;
    const int count = xcb_get_property_value_length(list.get()) / 4;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    std::set<std::string> seen;
    const quorvel::ui::ScreenCoordinates screens = quorvel::ui::currentScreenCoordinates();
    const double primaryHeight = primaryScreenHeight();
    for (int i = 0; i < count; ++i) {
        // Both requests go out before either reply is awaited, which saves a round trip per
        // window. A window may have closed since the list was read, so a missing or short reply
        // skips that window and not the whole list.
        auto geometryCookie = xcb_get_property(connection_, 0, windows[i], iconGeometry, XCB_ATOM_CARDINAL, 0, 4);
        auto pidCookie = xcb_get_property(connection_, 0, windows[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        const auto geometry = takeReply(connection_, xcb_get_property_reply, geometryCookie);
        const auto pid = takeReply(connection_, xcb_get_property_reply, pidCookie);
        if (!geometry || geometry->format != 32 || xcb_get_property_value_length(geometry.get()) < 16) continue;
        if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4) continue;
        const auto* g = static_cast<const std::uint32_t*>(xcb_get_property_value(geometry.get()));
        const auto processId =
            static_cast<std::int32_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())));
        if (g[2] == 0 || g[3] == 0) continue;
        DockItem item;
        // The property holds CARDINALs; a screen left of or above the
        // primary puts icons at negative offsets from it, never in the root.
        item.axFrame = dockItemFrame(screens, primaryHeight, static_cast<std::int32_t>(g[0]),
                                     static_cast<std::int32_t>(g[1]), g[2], g[3]);
        // Windows without a known path stay in the result and are not merged: two of them give two
        // items. Among windows sharing a path, the first usable one in the client list supplies
        // the frame.
        item.bundlePath = bundlePathOf_ ? bundlePathOf_(processId) : std::nullopt;
        // One icon per app: the taskbar may list several windows of it.
        if (item.bundlePath && !seen.insert(*item.bundlePath).second) continue;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Rect> X11DockDesktop::screenFrames() const {
    std::vector<Rect> frames;
    for (QScreen* screen : QGuiApplication::screens()) frames.push_back(fromQt(screen->geometry()));
    return frames;
}

double X11DockDesktop::primaryScreenHeight() const {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

Point X11DockDesktop::pointer() const {
    const QPoint p = QCursor::pos();
    return screenPoint(quorvel::ui::currentScreenCoordinates(), p.x(), p.y());
}

std::unique_ptr<DockOverlayWindow> X11DockDesktop::makeOverlay() {
    return std::make_unique<QtDockOverlay>([this](bool live) {
        // Counting, rather than a flag, keeps polling alive when a new overlay is made before the
        // old one goes: 1, 2, then 1 again.
        overlays_ += live ? 1 : -1;
        if (overlays_ > 0) {
            pointerTimer_.start();
        } else {
            pointerTimer_.stop();
        }
    });
}

}  // namespace brenlix::app
