/*
 * Draws the floating monitor as one hand-painted widget, a bar or an expanded table, and handles
 * its pointer input. Painting and hit testing share one path: paintBar and paintTable append the
 * areas they draw to hits_, and presses, hovers and tooltips first run them again through
 * layoutControls. A press on a control ends in act, which changes the store or the view's own
 * state. The rest keeps the native window in step: drags, blur, desktops, and a new window when
 * translucency changes.
 */
#include "QuorvelBrenlix/Floating/Linux/FloatingMonitorView.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "QuorvelBrenlix/Floating/FloatingBackdrop.h"
#include "QuorvelBrenlix/Floating/FloatingBarContent.h"
#include "QuorvelBrenlix/Floating/FloatingPlacement.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Views/AppBarRow.h"
#include "QuorvelBrenlix/Views/Content/Palette.h"
#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Widgets/FloatingPanelWindow.h"
#include "QuorvelX11/AtomCache.h"

namespace brenlix::app {

namespace {

// The X connection, when the app runs on X11 (not on the offscreen platform).
xcb_connection_t* xConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The default of -1 keeps the colour's own alpha, while 0 is a real request for full transparency.
QColor rgb(const Rgb& c, double alpha = -1) {
    QColor color = theme::color(c);
    if (alpha >= 0) color.setAlphaF(alpha);
    return color;
}

QString elided(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

// Hands the drag to the window manager (_NET_WM_MOVERESIZE) with the
// pointer's position on the screen. Qt's startSystemMove can send the press
// position relative to the window instead, and the window manager then adds
// the window's own offset to the move: a drag of a panel near the right edge
// throws it off the screen.
bool startWindowManagerMove(QWidget* widget, QPointF globalPosition) {
    xcb_connection_t* c = xConnection();
    if (!c) return false;
    quorvel::x11::AtomCache* atoms = quorvel::ui::x11Atoms();
    const xcb_atom_t moveResize =
        atoms ? atoms->existing("_NET_WM_MOVERESIZE") : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    if (moveResize == XCB_ATOM_NONE) return false;  // no window manager announced it
    // Qt's positions are device independent, those of X11 are physical pixels: at a ratio of 2, x
    // = 700 is sent as 1400.
    const double ratio = widget->devicePixelRatioF();
    // The window manager takes the pointer over; the press's own grab must go.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(widget->winId());
    event.type = moveResize;
    event.data.data32[0] = static_cast<std::uint32_t>(std::lround(globalPosition.x() * ratio));
    event.data.data32[1] = static_cast<std::uint32_t>(std::lround(globalPosition.y() * ratio));
    event.data.data32[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    event.data.data32[3] = 1;  // the left button
    event.data.data32[4] = 1;  // from an application
    // The message goes to the root window, where the window manager listens with the substructure
    // masks; event.window names the window to be moved.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb only queues requests. Without the flush the drag could start late, after some other
    // traffic.
    xcb_flush(c);
    return true;
}

}  // namespace

FloatingMonitorView::FloatingMonitorView(MonitorStore& monitor, bool translucent, AppActions* actions, QWidget* parent)
        : QWidget(parent), monitor_(monitor), translucent_(translucent), actions_(actions) {
    setMouseTracking(true);
    // Chosen before the native window exists: its visual is fixed then.
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    // A new native window's moves are the user's again after a moment,
    // also when the window manager never reports it at its old place.
    settled_.setSingleShot(true);
    connect(&settled_, &QTimer::timeout, this, [this] { settleAt_.reset(); });
    // A spinner at about 30 frames a second, running only while it shows.
    busyTimer_.setInterval(33);
    connect(&busyTimer_, &QTimer::timeout, this, [this] { update(); });
    auto redraw = [this](const auto&) { update(); };
    tokens_.push_back(monitor_.glance.subscribe(redraw));
    // The first snapshot ends the measuring state, so the spinner's timer is looked at again along
    // with the repaint.
    tokens_.push_back(monitor_.snapshot.subscribe([this](const auto&) {
        updateBusyIndicator();
        update();
    }));
    tokens_.push_back(monitor_.history.subscribe(redraw));
    // The look takes part in deciding whether blur is wanted, so the request to the window system
    // is brought up to date too.
    tokens_.push_back(monitor_.floatingLook.subscribe([this](const auto&) {
        updateBlur();
        update();
    }));
    tokens_.push_back(monitor_.floatingTheme.subscribe(redraw));
    tokens_.push_back(monitor_.floatingExpanded.subscribe([this](const bool& expanded) { expandedChanged(expanded); }));
    // Applies the current state once, so a view created already expanded counts as a shown
    // surface. A repeated call with the same value is harmless, because surfaceShown_ guards the
    // store calls.
    expandedChanged(monitor_.floatingExpanded.get());
}

// The tokens go before the last call to the store, so that whatever this call sets off does not
// come back into a view being destroyed. An expanded view gives back the surface it announced,
// which keeps the two store calls paired.
FloatingMonitorView::~FloatingMonitorView() {
    tokens_.clear();
    if (surfaceShown_) monitor_.surfaceDisappeared();
}

// surfaceShown_ makes the two store calls alternate strictly: expanding twice announces the
// surface once. Collapsing also resets the view's own state, so the next expansion starts on
// memory, with the options closed and no row hovered.
void FloatingMonitorView::expandedChanged(bool expanded) {
    if (expanded && !surfaceShown_) {
        surfaceShown_ = true;
        monitor_.surfaceAppeared();
    } else if (!expanded && surfaceShown_) {
        surfaceShown_ = false;
        monitor_.surfaceDisappeared();
        metric_ = AppMetric::memory;
        showsOptions_ = false;
        hoveredApp_.reset();
    }
    updateBusyIndicator();
    update();
}

// The spinner runs only in a visible, expanded view without a snapshot. The clock restarts
// together with the timer and not otherwise, so calling this while it spins does not make the arc
// jump.
void FloatingMonitorView::updateBusyIndicator() {
    const bool shows = isVisible() && monitor_.floatingExpanded.get() && !monitor_.snapshot.get().has_value();
    if (shows && !busyTimer_.isActive()) {
        busyClock_.start();
        busyTimer_.start();
    } else if (!shows && busyTimer_.isActive()) {
        busyTimer_.stop();
    }
}

void FloatingMonitorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateBusyIndicator();
}

void FloatingMonitorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopped without asking updateBusyIndicator: when the window is minimised, Qt sends a hide
    // event while isVisible() still says true.
    busyTimer_.stop();
}

void FloatingMonitorView::showFloating() {
    winId();  // the window exists before the window manager is asked
    // Every desktop, above the others, off the taskbar: the same request as
    // the suite's floating bar, before the mapping and once mapped.
    quorvel::ui::showOnAllDesktops(windowHandle());
    show();
    quorvel::ui::showOnAllDesktops(windowHandle());
    // A new native window carries no blur request, so the remembered one is cleared. Otherwise
    // updateBlur would find nothing changed after setTranslucent made a new window, and send
    // nothing.
    blurRequested_ = false;
    updateBlur();
}

FloatingBackdrop FloatingMonitorView::backdrop() const {
    // Both must hold: an opaque window would cover whatever is blurred behind it.
    const bool offered = translucent_ && quorvel::ui::rootSupports(quorvel::ui::blurBehindAtom);
    return floatingBackdrop(monitor_.effectiveFloatingLook(), translucent_, offered);
}

QPoint FloatingMonitorView::placeOnScreen() const {
    return quorvel::ui::placeOnScreen(windowHandle()).value_or(geometry().topLeft());
}

// Does nothing when the value is unchanged. Without a native window of its own the widget only
// switches attributes and mask; otherwise the native window is destroyed and made again. Frame,
// opacity and visibility are read before destroy() and restored on the new window.
void FloatingMonitorView::setTranslucent(bool on) {
    if (on == translucent_) return;
    translucent_ = on;
    if (!isWindow() || !testAttribute(Qt::WA_WState_Created)) {
        setAttribute(Qt::WA_TranslucentBackground, on);
        setAttribute(Qt::WA_NoSystemBackground, on);
        // Nothing was resized: the handler is called for its mask alone. It does not look at its
        // argument, so null will do.
        resizeEvent(nullptr);
        update();
        return;
    }
    // A native window keeps the visual it was made with: an alpha-capable
    // one shows black wherever nothing is painted once no compositor runs,
    // and a plain one cannot be translucent. Make a new one of the right kind.
    const bool shown = isVisible();
    QRect frame = geometry();
    // The size comes from geometry(), but the corner of a shown window comes from placeOnScreen(),
    // so that the new window returns to where the old one really stood.
    if (shown) frame.moveTopLeft(placeOnScreen());
    const double opacity = windowOpacity();
    if (shown) hide();
    destroy();
    setAttribute(Qt::WA_TranslucentBackground, on);
    // Turning translucency off leaves the background unpainted otherwise.
    setAttribute(Qt::WA_NoSystemBackground, on);
    setGeometry(frame);
    resizeEvent(nullptr);
    setWindowOpacity(opacity);
    if (shown) {
        // Until the window manager has placed the new window where the old
        // one was (or a moment has passed), its moves are not the user's.
        settleAt_ = frame.topLeft();
        // Armed before showFloating(), because mapping the window can already bring move events,
        // and event() needs settleAt_ to answer them.
        settled_.start(std::chrono::seconds(2));
        showFloating();
    }
    update();
}

// Waits for a native top-level window, then sends a request only when the wanted state differs
// from the last one sent. It can therefore be called after every change that might matter.
void FloatingMonitorView::updateBlur() {
    if (!isWindow() || !testAttribute(Qt::WA_WState_Created) || !windowHandle()) return;
    const bool wanted = backdrop().blurBehind;
    if (wanted == blurRequested_) return;
    quorvel::ui::setBlurBehind(windowHandle(), wanted);
    blurRequested_ = wanted;
}

bool FloatingMonitorView::event(QEvent* event) {
    // While settleAt_ holds a corner, a move to another place is answered by moving back. The
    // first arrival at the corner ends the wait, and the timer ends it if that never comes.
    if (event->type() == QEvent::Move && settleAt_) {
        if (pos() == *settleAt_) {
            settleAt_.reset();
            settled_.stop();
        } else {
            move(*settleAt_);
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The areas are rebuilt first, since the content may have changed after the last painting.
        // The matching rectangle goes to Qt too, which hides the tip once the pointer leaves it.
        layoutControls();
        for (const Hit& hit : hits_) {
            if (!hit.help.isEmpty() && hit.area.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), hit.help, this, hit.area.toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

FloatingTableContent FloatingMonitorView::tableContent() const {
    return floatingTableContent(monitor_.snapshot.get(), monitor_.history.get(), metric_);
}

// Gives the area only if the current state draws the control: nothing for a tile while collapsed,
// or for an app row that had no room.
std::optional<QRectF> FloatingMonitorView::controlArea(const QString& control) {
    layoutControls();
    for (const Hit& hit : hits_)
        if (hit.control == control) return hit.area;
    return std::nullopt;
}

// The same lookup as for the tooltip event, but the text is returned instead of shown. Areas
// without help are passed over, so a row's text is found even under its Quit button.
QString FloatingMonitorView::helpAt(QPointF position) {
    layoutControls();
    for (const Hit& hit : hits_)
        if (!hit.help.isEmpty() && hit.area.contains(position)) return hit.help;
    return {};
}

void FloatingMonitorView::resizeEvent(QResizeEvent*) {
    // Without a compositor the window is opaque: cut it to its outline.
    if (translucent_) {
        // A mask left from an opaque time would go on cutting the window.
        clearMask();
        return;
    }
    QPainterPath outline;
    const QRectF area(rect());
    // 14 is the corner radius that paintTable draws. Half the height makes the bar a capsule: 18
    // for a height of 36.
    const double radius = monitor_.floatingExpanded.get() ? 14 : area.height() / 2;
    outline.addRoundedRect(area, radius, radius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void FloatingMonitorView::enterEvent(QEnterEvent*) {
    monitor_.floatingHovering.set(true);
}
void FloatingMonitorView::leaveEvent(QEvent*) {
    monitor_.floatingHovering.set(false);
    // The Quit button depends on the hovered row, so it has to be painted away when the pointer
    // leaves; without such a row nothing changes.
    if (hoveredApp_) {
        hoveredApp_.reset();
        update();
    }
}

void FloatingMonitorView::mouseMoveEvent(QMouseEvent* event) {
    hover(event->position());
}

// Only the areas of app rows count, and mid(4) takes their prefix off: app-42 gives 42. The
// collapsed bar has no rows, so there the result is empty. A repaint is requested only when the
// row changes, not for each move within it.
void FloatingMonitorView::hover(QPointF position) {
    std::optional<std::string> hovered;
    if (monitor_.floatingExpanded.get()) {
        layoutControls();
        for (const Hit& hit : hits_)
            if (hit.control.startsWith(QLatin1String("app-")) && hit.area.contains(position))
                hovered = hit.control.mid(4).toStdString();
    }
    if (hovered == hoveredApp_) return;
    hoveredApp_ = std::move(hovered);
    update();
}

// The callback holds its own copy of the app. The caller's reference points into content built for
// a single press, which may be gone when the callback runs.
void FloatingMonitorView::confirmQuit(const AppGroup& app) {
    openQuitConfirmation(this, quitDialog_, app, [this, app] {
        if (actions_) quitIfStillOffered(*actions_, app);
    });
}

void FloatingMonitorView::layoutControls() {
    // The control areas come from drawing; a window that was not painted
    // yet (or not since a change) is drawn off screen to find them.
    QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    // The paint functions only append, so the list starts empty. The choice between table and bar
    // is the same as in paintEvent, and the image has the widget's size, so the areas are in
    // widget coordinates. No reference into hits_ may be kept across this call.
    hits_.clear();
    if (monitor_.floatingExpanded.get()) {
        paintTable(p);
    } else {
        paintBar(p);
    }
}

// Acts on the press, not on the release. App rows and chips are listed as not clickable, so a
// press on them finds no control and drags the window like the background does.
void FloatingMonitorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    layoutControls();
    for (const Hit& hit : hits_) {
        if (hit.clickable && hit.area.contains(event->position())) {
            // The loop ends right after the action, since acting can change the state that hits_
            // was built from.
            act(hit.control);
            return;
        }
    }
    // The background moves the window.
    if (startWindowManagerMove(this, event->globalPosition())) return;
    // The fallback when there is no X11 connection or no move atom.
    if (QWindow* window = windowHandle()) window->startSystemMove();
}

// Uses the same areas as the mouse, so a control that is not drawn at the moment cannot be pressed
// and gives false.
bool FloatingMonitorView::press(const QString& control) {
    layoutControls();
    for (const Hit& hit : hits_) {
        if (hit.clickable && hit.control == control) {
            act(control);
            return true;
        }
    }
    return false;
}

// Expansion, theme and look are set in the store, whose subscriptions then ask for the repaint.
// The metric and the options belong to the view alone, so their branches call update() themselves.
// A name that fits no branch does nothing.
void FloatingMonitorView::act(const QString& control) {
    if (control == QLatin1String("expand")) {
        monitor_.floatingExpanded.set(true);
    } else if (control == QLatin1String("collapse")) {
        monitor_.floatingExpanded.set(false);
    } else if (control == QLatin1String("options")) {
        showsOptions_ = !showsOptions_;
        update();
    } else if (control == QLatin1String("close")) {
        monitor_.floatingVisible.set(false);
    } else if (control.startsWith(QLatin1String("tile-"))) {
        // Any tile name other than those for CPU and disk selects memory.
        metric_ = control == QLatin1String("tile-cpu")    ? AppMetric::cpu
                  : control == QLatin1String("tile-disk") ? AppMetric::disk
                                                          : AppMetric::memory;
        update();
    } else if (control == QLatin1String("dashboard") || control == QLatin1String("cleanup")) {
        if (auto opener = monitor_.openWindow.get()) {
            opener->openWindow(control.toStdString());
            opener->activateApp();
        }
    } else if (control.startsWith(QLatin1String("quit-"))) {
        const std::string id = control.mid(5).toStdString();
        // The control carries just the id, so the app is looked up in content made from the
        // current snapshot. If it is no longer among the listed apps, nothing happens.
        for (const FloatingAppRow& row : tableContent().apps)
            if (row.app.id == id) confirmQuit(row.app);
    } else if (control.startsWith(QLatin1String("theme-"))) {
        // Text that matches no theme gives an empty result, and the store keeps its value. The
        // look below is handled the same way.
        const auto theme = quorvel::fromRawValue<FloatingTheme>(control.mid(6).toStdString());
        if (theme) monitor_.floatingTheme.set(*theme);
    } else if (control.startsWith(QLatin1String("look-"))) {
        const auto look = quorvel::fromRawValue<FloatingLook>(control.mid(5).toStdString());
        if (look) monitor_.floatingLook.set(*look);
    }
}

void FloatingMonitorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    hits_.clear();
    if (monitor_.floatingExpanded.get()) {
        paintTable(p);
    } else {
        paintBar(p);
    }
}

// x runs from left to right: each item draws at x and then moves it past its own width and gap, so
// changing one width shifts all that follows. The widths before the disk value are fixed, which
// keeps the items in place while the numbers change.
void FloatingMonitorView::paintBar(QPainter& p) {
    // A pen is centred on its path. The inset of half a pixel keeps the border, 1 wide, inside the
    // widget instead of losing its outer half.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    const bool solid = floatingBackdrop(monitor_.effectiveFloatingLook(), translucent_, false).solidFill;
    // Opaque, the mask cuts the outline: fill it all, with no light fringe.
    if (!translucent_) p.fillRect(rect(), rgb(palette::ink));
    p.fillPath(capsule, solid ? rgb(palette::ink) : rgb(palette::ink, 0.78));
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.drawPath(capsule);

    const FloatingBarContent content = floatingBarContent(monitor_.glance.get());
    auto q = [](const std::string& t) { return QString::fromStdString(t); };
    QColor text(255, 255, 255, 235);
    QFont font = theme::font(11, QFont::DemiBold);
    p.setFont(font);
    double x = 12;
    const double mid = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(content.dot));
    p.drawEllipse(QPointF(x + 3.5, mid), 3.5, 3.5);
    // The dot is 7 wide and a gap of 10 follows, which takes x from 12 to 29.
    x += 7 + 10;
    // Memory: chip glyph, bar, percentage.
    p.setPen(QPen(text, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(x, mid - 5, 12, 10), 2, 2);
    x += 12 + 5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 46));
    p.drawRoundedRect(QRectF(x, mid - 2.5, 30, 5), 2.5, 2.5);
    p.setBrush(rgb(palette::accent));
    // memoryFill is used directly as a width on the track of 30, not as a fraction of it.
    p.drawRoundedRect(QRectF(x, mid - 2.5, content.memoryFill, 5), 2.5, 2.5);
    x += 30 + 5;
    p.setPen(text);
    p.drawText(QRectF(x, 0, 34, height()), Qt::AlignLeft | Qt::AlignVCenter, elided(font, q(content.memory), 34));
    x += 34 + 10;
    // Draws a dimmed glyph in a cell of 12 with the value beside it, then moves the shared x on by
    // 12 + 4 + width + 10. Calls must therefore follow the order on screen.
    auto stat = [&](const QString& glyph, const QString& value, double width) {
        QColor dim = text;
        dim.setAlphaF(0.7);
        QFont small = theme::font(10, QFont::DemiBold);
        p.setFont(small);
        p.setPen(dim);
        p.drawText(QRectF(x, 0, 12, height()), Qt::AlignCenter, glyph);
        x += 12 + 4;
        p.setFont(font);
        p.setPen(text);
        p.drawText(QRectF(x, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, elided(font, value, width));
        x += width + 10;
    };
    stat(QStringLiteral("▦"), q(content.cpu), 34);
    // The last cell may run into the flexible space before the button, so
    // wider fonts than the bar was laid out for still show the whole value.
    const QString disk = q(content.disk);
    // What is left before the button, its margin and a gap. In a bar 312 wide x is 185 here, so
    // room is 312 - 33 - 201 = 78. A text measuring 60 gets 61, one of 90 is elided at 78, and a
    // short one still gets 46.
    const double room = width() - 9 - 18 - 6 - (x + 12 + 4);
    stat(QStringLiteral("▭"), disk, std::max(46.0, std::min(QFontMetricsF(font).horizontalAdvance(disk) + 1, room)));
    // Expand button at the trailing edge.
    const QRectF button(width() - 9 - 18, mid - 9, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(palette::accent));
    p.drawEllipse(button);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(button.center().x() - 1.5, mid - 3.5), QPointF(button.center().x() + 2, mid),
                              QPointF(button.center().x() - 1.5, mid + 3.5)}));
    // The area reaches 3 beyond the circle on each side, so a button drawn 18 wide can be hit over
    // 24.
    hits_.push_back({button.adjusted(-3, -3, 3, 3), QStringLiteral("expand"), QStringLiteral("Expand")});
}

void FloatingMonitorView::paintBusyIndicator(QPainter& p, QPointF centre, const QColor& color) {
    // An arc that turns once a second; the angle comes from the clock, so a
    // late frame does not slow it down.
    const double turn = busyClock_.isValid() ? std::fmod(busyClock_.elapsed() / 1000.0, 1.0) : 0;
    const QRectF ring(centre.x() - 9, centre.y() - 9, 18, 18);
    QColor track = color;
    track.setAlphaF(color.alphaF() * 0.25);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, 2.2));
    p.drawEllipse(ring);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. The start
    // is therefore 90 * 16 for the top, and the minus sign turns it clockwise: after a quarter
    // turn it is -1440 + 1440 = 0, at three o'clock.
    p.drawArc(ring, static_cast<int>(std::lround(-turn * 360 * 16)) + 90 * 16, 100 * 16);
}

// y runs downwards, each section adding its height and a gap. The footer is the exception: it is
// placed from the bottom edge and drawn early, because it must also be there while measuring and
// because its top limits the app rows.
void FloatingMonitorView::paintTable(QPainter& p) {
    const FloatingTableContent content = tableContent();
    const FloatingTheme themeChoice = monitor_.floatingTheme.get();
    // The system choice follows the widget's palette: a window colour with a lightness below 128,
    // on a scale to 255, counts as dark.
    const bool dark = themeChoice == FloatingTheme::dark ||
                      (themeChoice == FloatingTheme::system && palette().color(QPalette::Window).lightness() < 128);
    const QColor primary = dark ? QColor(245, 245, 250) : QColor(28, 26, 50);
    auto faint = [&](double a) {
        QColor c = primary;
        c.setAlphaF(a);
        return c;
    };
    const QColor secondary = faint(0.62);
    const QColor tertiary = faint(0.4);
    const double ratio = devicePixelRatioF();
    auto q = [](const std::string& text) { return QString::fromStdString(text); };
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, 14, 14);
    const bool solid = floatingBackdrop(monitor_.effectiveFloatingLook(), translucent_, false).solidFill;
    QColor background = dark ? QColor(36, 34, 52) : QColor(250, 250, 252);
    // Without translucency the corners outside the rounded shape need paint as well. This comes
    // before the alpha may drop to 0.9, so that the fill is opaque.
    if (!translucent_) p.fillRect(rect(), background);
    if (!solid) background.setAlphaF(0.9);
    p.fillPath(shape, background);
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.drawPath(shape);

    const double left = 12;
    const double right = width() - 12;
    double y = 12;
    // Header: dot, title and pressure line, three round buttons.
    constexpr double headerHeight = 30;
    // Three buttons of 22 and two gaps of 8 take 82: in a window 340 wide they start at 328 - 82 =
    // 246. The count is written out here, so another button in the content needs a change here
    // too, or it would run past the margin.
    const double buttonsLeft = right - 3 * 22 - 2 * 8;
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(content.dot));
    p.drawEllipse(QPointF(left + 4, y + headerHeight / 2), 4, 4);
    const double textLeft = left + 8 + 8;
    const double textWidth = buttonsLeft - 8 - textLeft;
    QFont titleFont = theme::font(12, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(primary);
    p.drawText(QRectF(textLeft, y + 1, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
               elided(titleFont, q(content.title), textWidth));
    QFont subtitleFont = theme::font(10);
    p.setFont(subtitleFont);
    p.setPen(secondary);
    p.drawText(QRectF(textLeft, y + 16, textWidth, 13), Qt::AlignLeft | Qt::AlignVCenter,
               elided(subtitleFont, q(content.subtitle), textWidth));
    double bx = buttonsLeft;
    for (const FloatingIconButton& icon : content.buttons) {
        const QRectF button(bx, y + (headerHeight - 22) / 2, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(faint(0.06));
        p.drawEllipse(button);
        const QPixmap glyph = symbols::pixmap(icon.symbol, 11, primary, ratio);
        p.drawPixmap(QPointF(button.center().x() - 5.5, button.center().y() - 5.5), glyph);
        hits_.push_back({button, q(icon.control), q(icon.help)});
        bx += 22 + 8;
    }
    y += headerHeight + 10;

    // Draws one row of choices and moves the captured y past it. The cells share the width evenly.
    // A choice's control name both finds the highlighted cell and becomes the name that act()
    // receives.
    auto segmented = [&](const QString& label, const std::vector<std::pair<QString, QString>>& choices,
                         const QString& current) {
        p.setFont(theme::font(11));
        p.setPen(secondary);
        p.drawText(QRectF(left + 10, y, 44, 22), Qt::AlignLeft | Qt::AlignVCenter, label);
        const double x0 = left + 56;
        const double w = (right - 10 - x0) / static_cast<double>(choices.size());
        for (std::size_t i = 0; i < choices.size(); ++i) {
            const QRectF cell(x0 + w * static_cast<double>(i), y, w, 22);
            const bool on = choices[i].first == current;
            p.setPen(Qt::NoPen);
            p.setBrush(on ? rgb(palette::accent) : faint(0.06));
            p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 6, 6);
            p.setPen(on ? QColor(Qt::white) : primary);
            p.drawText(cell, Qt::AlignCenter, elided(p.font(), choices[i].second, w - 4));
            hits_.push_back({cell, choices[i].first, {}});
        }
        y += 22 + 8;
    };
    if (showsOptions_) {
        const QRectF block(left, y, right - left, 10 + 22 + 8 + 22 + 10);
        p.setPen(Qt::NoPen);
        p.setBrush(faint(0.05));
        p.drawRoundedRect(block, 10, 10);
        y += 10;
        for (const FloatingPicker& picker : floatingOptionPickers(themeChoice, monitor_.floatingLook.get())) {
            std::vector<std::pair<QString, QString>> choices;
            QString current;
            for (const FloatingPickerChoice& choice : picker.choices) {
                choices.emplace_back(q(choice.control), q(choice.title));
                if (choice.selected) current = q(choice.control);
            }
            segmented(q(picker.label), choices, current);
        }
        // The block is laid out for two pickers and is 72 high. The rows leave y only 70 below its
        // top, counting the gap after the last one, so y is taken from the block itself.
        y = block.bottom() + 10;
    }

    // Footer at the bottom, whatever is above it.
    constexpr double footerHeight = 28;
    const double footerTop = height() - 12 - footerHeight;
    // Two buttons share the width less one gap of 8: 154 each in a window 340 wide.
    const double bw = (right - left - 8) / 2;
    double fx = left;
    for (const FloatingFooterButton& footer : content.footer) {
        const QRectF button(fx, footerTop, bw, footerHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(footer.prominent ? rgb(palette::accent) : faint(0.07));
        p.drawRoundedRect(button, 9, 9);
        const QColor ink = footer.prominent ? QColor(Qt::white) : primary;
        QFont font = theme::font(11, QFont::DemiBold);
        const QString title = q(footer.title);
        const double textW = QFontMetricsF(font).horizontalAdvance(title);
        // Icon, gap and title are centred as one group: a title of 60 makes it 78 wide, so it
        // starts 39 left of the centre.
        const double labelW = 12 + 6 + textW;
        const double lx = button.center().x() - labelW / 2;
        p.drawPixmap(QPointF(lx, button.center().y() - 6), symbols::pixmap(footer.symbol, 12, ink, ratio));
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(lx + 18, button.top(), textW + 1, button.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        hits_.push_back({button, q(footer.control), {}});
        fx += bw + 8;
    }

    // Tiles, chart, apps and chips have no content yet, so drawing ends here. Header, options and
    // footer already have their areas in hits_ and can be used meanwhile.
    if (content.measuring) {
        paintBusyIndicator(p, QPointF((left + right) / 2, y + 12), secondary);
        return;
    }

    // Tiles, which also choose the metric.
    constexpr double tileHeight = 61;
    // Three tiles and two gaps of 8: 100 each in a window 340 wide.
    const double tileW = (right - left - 16) / 3;
    double tx = left;
    for (const FloatingTile& tile : content.tiles) {
        const QRectF box(tx, y, tileW, tileHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(faint(0.05));
        p.drawRoundedRect(box, 10, 10);
        if (tile.selected) {
            // Stroked inside the border.
            p.setPen(QPen(rgb(palette::accent), 1.5));
            p.setBrush(Qt::NoBrush);
            // The inset is half the pen's width, and the radius shrinks by the same 0.75 to stay
            // parallel to the tile's corner.
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
        }
        const double inner = tileW - 16;
        QFont titleF = theme::font(10, QFont::Medium);
        p.setFont(titleF);
        p.setPen(secondary);
        p.drawText(QRectF(tx + 8, y + 8, inner, 12), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(titleF, q(tile.title), inner));
        QFont big = theme::font(15);
        p.setFont(big);
        p.setPen(primary);
        p.drawText(QRectF(tx + 8, y + 22, inner, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(big, q(tile.value), inner));
        QFont small = theme::font(9);
        p.setFont(small);
        p.setPen(tertiary);
        p.drawText(QRectF(tx + 8, y + 42, inner, 11), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(small, q(tile.subtitle), inner));
        hits_.push_back({box, q(tile.control), {}});
        tx += tileW + 8;
    }
    y += tileHeight + 10;

    // The chart of the chosen metric, dates along x, 0 to the top along y.
    const QRectF chart(left, y, right - left, 96);
    const FloatingChart& points = content.chart;
    // A line needs two points; with fewer, the label stands alone in the chart's space.
    if (points.points.size() >= 2) {
        const auto first = points.points.front().date;
        const double span = std::chrono::duration<double>(points.points.back().date - first).count();
        QPainterPath line;
        for (std::size_t i = 0; i < points.points.size(); ++i) {
            const auto& point = points.points[i];
            // When the first and last dates do not span any time, the points are spread evenly by
            // index, three of them at 0, 0.5 and 1, which avoids dividing by zero. The clamp below
            // holds dates outside the span, as after a clock change, inside the chart.
            const double t = span > 0 ? std::chrono::duration<double>(point.date - first).count() / span
                                      : static_cast<double>(i) / static_cast<double>(points.points.size() - 1);
            const double px = chart.left() + chart.width() * std::clamp(t, 0.0, 1.0);
            // Screen y grows downwards, so the height is taken off the bottom. A value of 10 under
            // a top of 12 lies 80 of the 96 up.
            const double py = chart.bottom() - chart.height() * std::clamp(point.value / points.top, 0.0, 1.0);
            if (i == 0)
                line.moveTo(px, py);
            else
                line.lineTo(px, py);
        }
        // Only the copy is led down to the base and closed. The line itself stays open, so its
        // stroke does not run down the sides.
        QPainterPath fill = line;
        fill.lineTo(line.currentPosition().x(), chart.bottom());
        fill.lineTo(line.elementAt(0).x, chart.bottom());
        fill.closeSubpath();
        p.fillPath(fill, rgb(palette::accent, 0.16));
        p.setPen(QPen(rgb(palette::accent), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    }
    QFont labelFont = theme::font(9);
    p.setFont(labelFont);
    p.setPen(tertiary);
    p.drawText(QRectF(chart.left(), chart.top(), chart.width(), 12), Qt::AlignRight | Qt::AlignTop, q(points.label));
    y += chart.height() + 10;

    // Top apps: compact rows, as many as fit above the chips and the footer
    // (the appearance options take the room of the last ones).
    constexpr double rowHeight = 3 + 24 + 3;
    constexpr double chipHeight = 19;
    const double room = footerTop - 10 - chipHeight - 10 - y;
    // In a window of 340 by 500 with the options closed y is 229, so room is 192 and six rows
    // would fit. With the options open y is 82 lower, room is 110 and three rows remain. The test
    // for a positive room comes before the cast, because converting a negative number to an
    // unsigned type is undefined.
    const std::size_t fits = room > 0 ? static_cast<std::size_t>(room / rowHeight) : 0;
    const std::size_t rows = std::min(content.apps.size(), fits);
    QFont nameFont = theme::font(12, QFont::Medium);
    QFont valueFont = theme::font(12);
    QFont countFont = theme::font(10);
    QFont quitFont = theme::font(11, QFont::Medium);
    for (std::size_t i = 0; i < rows; ++i) {
        const FloatingAppRow& row = content.apps[i];
        const double top = y + 3;
        const QRectF icon(left, top + 3, 18, 18);
        const QIcon appIcon = AppIconCache::icon(row.app);
        if (!appIcon.isNull()) {
            appIcon.paint(&p, icon.toAlignedRect());
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(faint(0.06));
            p.drawRoundedRect(icon, 5, 5);
            p.drawPixmap(QPointF(icon.center().x() - 5.5, icon.center().y() - 5.5),
                         symbols::pixmap("terminal", 11, secondary, ratio));
        }
        const double columnLeft = icon.right() + 10;
        const double columnWidth = right - columnLeft;
        const QString value = q(row.row.value);
        const double valueW = QFontMetricsF(valueFont).horizontalAdvance(value) + 1;
        const QString count = row.row.processCount ? q(*row.row.processCount) : QString();
        const double countW = count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count) + 1;
        // Quit is offered on the hovered row only, decided afresh at every drawing.
        std::optional<QRectF> quit;
        // The cheap tests come first, so the running application is looked up for the hovered row
        // at most, not for every row of every drawing.
        if (actions_ && hoveredApp_ == row.app.id && row.row.mayOfferQuit &&
            rowOffersQuit(row.app, actions_->runningApplication(row.app), static_cast<std::int64_t>(::getpid()))) {
            const double quitW = QFontMetricsF(quitFont).horizontalAdvance(QStringLiteral("Quit")) + 8;
            quit = QRectF(right - valueW - 6 - quitW, top - 2, quitW, 19);
        }
        const double quitRoom = quit ? quit->width() + 6 : 0;
        // The name gets what the others leave. With 288 for the column, a value of 50 and a count
        // of 20, that is 288 - 56 - 26 = 206; a Quit button of 32 brings it to 168. The name thus
        // shortens on hover instead of running under the button, and the room never goes below 0.
        const double nameRoom = std::max(0.0, columnWidth - valueW - 6 - quitRoom - (countW > 0 ? countW + 6 : 0));
        // Names come from other processes: drawn as plain text, elided.
        const QString name = elided(nameFont, q(row.row.name), nameRoom);
        // The width of the text as drawn, not the room it had, so that the count follows closely
        // after a short name.
        const double nameW = std::min(nameRoom, QFontMetricsF(nameFont).horizontalAdvance(name) + 1);
        p.setFont(nameFont);
        p.setPen(primary);
        p.drawText(QRectF(columnLeft, top, nameRoom, 15), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (countW > 0) {
            p.setFont(countFont);
            p.setPen(tertiary);
            p.drawText(QRectF(columnLeft + nameW + 6, top, countW, 15), Qt::AlignLeft | Qt::AlignVCenter, count);
        }
        p.setFont(valueFont);
        p.setPen(secondary);
        p.drawText(QRectF(right - valueW, top, valueW, 15), Qt::AlignRight | Qt::AlignVCenter, value);
        if (quit) {
            p.setFont(quitFont);
            p.setPen(rgb(palette::accent));
            p.drawText(*quit, Qt::AlignCenter, QStringLiteral("Quit"));
        }
        const QRectF track(columnLeft, top + 15 + 5, columnWidth, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(faint(0.06));
        p.drawRoundedRect(track, 2, 2);
        // At least 3 wide, so a tiny share still shows: a fraction of 0.005 on a track of 288
        // would be only 1.44.
        const QRectF filled(track.left(), track.top(), std::max(3.0, row.row.fraction * track.width()), 4);
        QLinearGradient gradient(filled.topLeft(), filled.topRight());
        gradient.setColorAt(0, rgb(palette::accent).lighter(125));
        gradient.setColorAt(1, rgb(palette::accent));
        p.setBrush(gradient);
        p.drawRoundedRect(filled, 2, 2);
        // The Quit area lies within its row's area. A press finds Quit because the row is not
        // clickable, while hover() looks only for app- names and still sees the row, so the button
        // does not vanish under the pointer.
        if (quit) hits_.push_back({*quit, QStringLiteral("quit-") + q(row.app.id), {}});
        // The area takes the full row height with its padding, so neighbouring rows touch and the
        // hover is not lost between them.
        hits_.push_back({QRectF(left, y, right - left, rowHeight), QStringLiteral("app-") + q(row.app.id),
                         q(row.row.tooltip), false});
        y += rowHeight;
    }
    y += 10;

    // Health chips.
    const double chipW = (right - left - 3 * 6) / 4;
    double cx = left;
    QFont chipFont = theme::font(10, QFont::Medium);
    for (const FloatingChip& chip : content.chips) {
        const QRectF capsule(cx, y, chipW, chipHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(chip.color, 0.12));
        p.drawRoundedRect(capsule, chipHeight / 2, chipHeight / 2);
        const QString title = q(chip.title);
        // 14 for padding and 10 for the dot and its gap. In a window 340 wide a chip has 74.5,
        // which leaves 50.5 for the title before it is elided.
        const double inner = chipW - 14 - 10;
        const QString shown = elided(chipFont, title, inner);
        const double labelW = 6 + 4 + std::min(inner, QFontMetricsF(chipFont).horizontalAdvance(shown));
        const double lx = capsule.center().x() - labelW / 2;
        p.setBrush(rgb(chip.color));
        p.drawEllipse(QPointF(lx + 3, capsule.center().y()), 3, 3);
        p.setFont(chipFont);
        p.setPen(primary);
        p.drawText(QRectF(lx + 10, capsule.top(), labelW - 10 + 1, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
        // Listed for its tooltip alone; the last value marks it as not clickable.
        hits_.push_back({capsule, QStringLiteral("chip-") + title, q(chip.tooltip), false});
        cx += chipW + 6;
    }
}

}  // namespace brenlix::app
