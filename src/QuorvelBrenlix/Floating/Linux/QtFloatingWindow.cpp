#include "QuorvelBrenlix/Floating/Linux/QtFloatingWindow.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <charconv>
#include <cmath>

#include <xcb/xcb.h>

#include "BrenlixCore/Util/ByteFormat.h"
#include "QuorvelBrenlix/Floating/FloatingPlacement.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Views/Content/Palette.h"
#include "QuorvelBrenlix/Views/Theme.h"

namespace brenlix::app {

namespace {

// The X connection, when the app runs on X11 (not on the offscreen platform).
xcb_connection_t* xConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

double primaryHeight() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

QColor rgb(const Rgb& c, double alpha = -1) {
    QColor color = theme::color(c);
    if (alpha >= 0) color.setAlphaF(alpha);
    return color;
}

QColor pressureColor(const std::optional<MemoryPressure>& pressure) {
    if (!pressure) return QColor(142, 142, 147);
    switch (*pressure) {
        case MemoryPressure::normal:
            return rgb(palette::green);
        case MemoryPressure::warning:
            return rgb(palette::orange);
        case MemoryPressure::critical:
            return rgb(palette::red);
    }
    return QColor(142, 142, 147);
}

QString percentText(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(std::llround(value)));
    return QString::fromLatin1(buffer, static_cast<int>(end - buffer)) + QLatin1Char('%');
}

QString elided(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

// Sets a 32-bit cardinal property on a window before it is mapped.
void setCardinal(QWidget* widget, const char* name, std::uint32_t value) {
    xcb_connection_t* c = xConnection();
    if (!c) return;
    const auto atomCookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, atomCookie, nullptr);
    if (!atom) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    free(atom);
    xcb_flush(c);
}

// Asks the window manager to add states to a mapped window (_NET_WM_STATE
// client messages; Qt rewrites the property itself when it maps a window).
void addStates(QWidget* widget, std::initializer_list<const char*> names) {
    xcb_connection_t* c = xConnection();
    if (!c) return;
    auto intern = [c](const char* name) -> xcb_atom_t {
        const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return atom;
    };
    const xcb_atom_t state = intern("_NET_WM_STATE");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const char* name : names) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(widget->winId());
        event.type = state;
        event.data.data32[0] = 1;  // add
        event.data.data32[1] = intern(name);
        event.data.data32[3] = 1;  // from an application
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

// Hands the drag to the window manager (_NET_WM_MOVERESIZE) with the
// pointer's position on the screen. Qt's startSystemMove can send the press
// position relative to the window instead, and the window manager then adds
// the window's own offset to the move: a drag of a panel near the right edge
// throws it off the screen.
bool startWindowManagerMove(QWidget* widget, QPointF globalPosition) {
    xcb_connection_t* c = xConnection();
    if (!c) return false;
    const char* name = "_NET_WM_MOVERESIZE";
    const auto cookie = xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t moveResize = atom ? atom->atom : XCB_ATOM_NONE;
    free(atom);
    if (moveResize == XCB_ATOM_NONE) return false;  // no window manager announced it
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
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

class QtFloatingWindow final : public FloatingWindow {
public:
    QtFloatingWindow(MonitorStore& monitor, const Rect& frame, bool translucent) {
        widget_ = new FloatingMonitorView(monitor, translucent);
        widget_->setWindowTitle(QStringLiteral("Quorvel Brenlix Floating Monitor"));
        widget_->setObjectName(QStringLiteral("floating"));
        widget_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::WindowDoesNotAcceptFocus);
        widget_->setAttribute(Qt::WA_ShowWithoutActivating);
        widget_->setAttribute(Qt::WA_DeleteOnClose, false);
        if (translucent) widget_->setAttribute(Qt::WA_TranslucentBackground);
        widget_->setGeometry(toQt(frame));
        widget_->winId();
        setCardinal(widget_, "_NET_WM_DESKTOP", 0xFFFFFFFFu);  // every desktop
        widget_->show();
        addStates(widget_, {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                            "_NET_WM_STATE_ABOVE"});
        widget_->installEventFilter(&filter_);
        filter_.owner = this;
    }
    ~QtFloatingWindow() override { close(); }

    Rect frame() const override { return widget_ ? fromQt(widget_->geometry()) : Rect(); }
    void setFrame(const Rect& frame) override {
        if (widget_) widget_->setGeometry(toQt(frame));
    }
    void setOpacity(double alpha) override {
        if (widget_) widget_->setWindowOpacity(alpha);
    }
    std::optional<Rect> screenVisibleFrame() const override {
        if (!widget_) return std::nullopt;
        QScreen* screen = QGuiApplication::screenAt(widget_->geometry().center());
        if (!screen) return std::nullopt;
        return fromQt(screen->availableGeometry());
    }
    void close() override {
        if (!widget_) return;
        widget_->removeEventFilter(&filter_);
        widget_->hide();
        // Never inside the click that led here: the view is still on the stack.
        widget_->deleteLater();
        widget_ = nullptr;
    }

private:
    struct MoveFilter final : QObject {
        QtFloatingWindow* owner = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Move && owner && owner->widget_ && owner->widget_->isVisible() &&
                owner->onMoved) {
                owner->onMoved(owner->frame());
            }
            return QObject::eventFilter(watched, event);
        }
    };
    QPointer<FloatingMonitorView> widget_;
    MoveFilter filter_;
};

}  // namespace

QRect toQt(const Rect& frame) {
    const double h = primaryHeight();
    return QRect(static_cast<int>(std::lround(frame.minX())), static_cast<int>(std::lround(h - frame.maxY())),
                 static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
}

Rect fromQt(const QRect& rect) {
    const double h = primaryHeight();
    return Rect(rect.x(), h - rect.y() - rect.height(), rect.width(), rect.height());
}

std::unique_ptr<FloatingWindow> QtFloatingBackend::makeWindow(MonitorStore& monitor, const Rect& frame) {
    return std::make_unique<QtFloatingWindow>(monitor, frame, compositing_ && compositing_());
}

std::vector<Rect> QtFloatingBackend::visibleFrames() const {
    std::vector<Rect> frames;
    for (QScreen* screen : QGuiApplication::screens()) frames.push_back(fromQt(screen->availableGeometry()));
    return frames;
}

std::optional<Rect> QtFloatingBackend::mainVisibleFrame() const {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    return fromQt(primary->availableGeometry());
}

// ---- the view ----

FloatingMonitorView::FloatingMonitorView(MonitorStore& monitor, bool translucent, QWidget* parent)
        : QWidget(parent), monitor_(monitor), translucent_(translucent) {
    setMouseTracking(true);
    auto redraw = [this](const auto&) { update(); };
    tokens_.push_back(monitor_.glance.subscribe(redraw));
    tokens_.push_back(monitor_.snapshot.subscribe(redraw));
    tokens_.push_back(monitor_.history.subscribe(redraw));
    tokens_.push_back(monitor_.floatingLook.subscribe(redraw));
    tokens_.push_back(monitor_.floatingTheme.subscribe(redraw));
    tokens_.push_back(monitor_.floatingExpanded.subscribe([this](const bool& expanded) { expandedChanged(expanded); }));
    expandedChanged(monitor_.floatingExpanded.get());
}

FloatingMonitorView::~FloatingMonitorView() {
    tokens_.clear();
    if (surfaceShown_) monitor_.surfaceDisappeared();
}

void FloatingMonitorView::expandedChanged(bool expanded) {
    if (expanded && !surfaceShown_) {
        surfaceShown_ = true;
        monitor_.surfaceAppeared();
    } else if (!expanded && surfaceShown_) {
        surfaceShown_ = false;
        monitor_.surfaceDisappeared();
        metric_ = AppMetric::memory;
        showsOptions_ = false;
    }
    update();
}

void FloatingMonitorView::resizeEvent(QResizeEvent*) {
    // Without a compositor the window is opaque: cut it to its outline.
    if (translucent_) return;
    QPainterPath outline;
    const QRectF area(rect());
    const double radius = monitor_.floatingExpanded.get() ? 14 : area.height() / 2;
    outline.addRoundedRect(area, radius, radius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void FloatingMonitorView::enterEvent(QEnterEvent*) { monitor_.floatingHovering.set(true); }
void FloatingMonitorView::leaveEvent(QEvent*) { monitor_.floatingHovering.set(false); }

void FloatingMonitorView::layoutControls() {
    // The control areas come from drawing; a window that was not painted
    // yet (or not since a change) is drawn off screen to find them.
    QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    hits_.clear();
    if (monitor_.floatingExpanded.get()) {
        paintTable(p);
    } else {
        paintBar(p);
    }
}

void FloatingMonitorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    layoutControls();
    for (const Hit& hit : hits_) {
        if (hit.area.contains(event->position())) {
            act(hit.control);
            return;
        }
    }
    // The background moves the window.
    if (startWindowManagerMove(this, event->globalPosition())) return;
    if (QWindow* window = windowHandle()) window->startSystemMove();
}

bool FloatingMonitorView::press(const QString& control) {
    layoutControls();
    for (const Hit& hit : hits_) {
        if (hit.control == control) {
            act(control);
            return true;
        }
    }
    return false;
}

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
        metric_ = control == QLatin1String("tile-cpu")    ? AppMetric::cpu
                  : control == QLatin1String("tile-disk") ? AppMetric::disk
                                                          : AppMetric::memory;
        update();
    } else if (control == QLatin1String("dashboard") || control == QLatin1String("cleanup")) {
        if (auto opener = monitor_.openWindow.get()) {
            opener->openWindow(control.toStdString());
            opener->activateApp();
        }
    } else if (control.startsWith(QLatin1String("theme-"))) {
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

void FloatingMonitorView::paintBar(QPainter& p) {
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    const bool solid = !translucent_ || monitor_.effectiveFloatingLook() == FloatingLook::solid;
    p.fillPath(capsule, solid ? rgb(palette::ink) : rgb(palette::ink, 0.78));
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.drawPath(capsule);

    const auto& glance = monitor_.glance.get();
    QColor text(255, 255, 255, 235);
    QFont font = theme::font(11, QFont::DemiBold);
    p.setFont(font);
    double x = 12;
    const double mid = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(pressureColor(glance ? std::optional(glance->pressure) : std::nullopt));
    p.drawEllipse(QPointF(x + 3.5, mid), 3.5, 3.5);
    x += 7 + 10;
    // Memory: chip glyph, bar, percentage.
    p.setPen(QPen(text, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(x, mid - 5, 12, 10), 2, 2);
    x += 12 + 5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 46));
    p.drawRoundedRect(QRectF(x, mid - 2.5, 30, 5), 2.5, 2.5);
    double fill = 2;
    if (glance && glance->memoryTotal > 0) {
        const double fraction = static_cast<double>(glance->memoryUsed) / static_cast<double>(glance->memoryTotal);
        fill = fraction > 1 ? 30 : std::max(2.0, fraction * 30);
    }
    p.setBrush(rgb(palette::accent));
    p.drawRoundedRect(QRectF(x, mid - 2.5, fill, 5), 2.5, 2.5);
    x += 30 + 5;
    p.setPen(text);
    const QString memory = glance ? percentText(glance->memoryFraction() * 100) : QStringLiteral("—");
    p.drawText(QRectF(x, 0, 34, height()), Qt::AlignLeft | Qt::AlignVCenter, elided(font, memory, 34));
    x += 34 + 10;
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
    stat(QStringLiteral("▦"), glance && glance->cpuLoad ? percentText(*glance->cpuLoad) : QStringLiteral("—"), 34);
    // The last cell may run into the flexible space before the button, so
    // wider fonts than the bar was laid out for still show the whole value.
    const QString disk = glance ? QString::fromStdString(ByteFormat::string(glance->diskFree)) : QStringLiteral("—");
    const double room = width() - 9 - 18 - 6 - (x + 12 + 4);
    stat(QStringLiteral("▭"), disk,
         std::max(46.0, std::min(QFontMetricsF(font).horizontalAdvance(disk) + 1, room)));
    // Expand button at the trailing edge.
    const QRectF button(width() - 9 - 18, mid - 9, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(palette::accent));
    p.drawEllipse(button);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(button.center().x() - 1.5, mid - 3.5), QPointF(button.center().x() + 2, mid),
                              QPointF(button.center().x() - 1.5, mid + 3.5)}));
    hits_.push_back({button.adjusted(-3, -3, 3, 3), QStringLiteral("expand")});
}

void FloatingMonitorView::paintTable(QPainter& p) {
    const FloatingTheme themeChoice = monitor_.floatingTheme.get();
    const bool dark = themeChoice == FloatingTheme::dark ||
                      (themeChoice == FloatingTheme::system && palette().color(QPalette::Window).lightness() < 128);
    const QColor primary = dark ? QColor(245, 245, 250) : QColor(28, 26, 50);
    QColor secondary = primary;
    secondary.setAlphaF(0.62);
    QColor tertiary = primary;
    tertiary.setAlphaF(0.4);
    auto faint = [&](double a) {
        QColor c = primary;
        c.setAlphaF(a);
        return c;
    };
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, 14, 14);
    const bool solid = !translucent_ || monitor_.effectiveFloatingLook() == FloatingLook::solid;
    QColor background = dark ? QColor(36, 34, 52) : QColor(250, 250, 252);
    if (!solid) background.setAlphaF(0.9);
    p.fillPath(shape, background);
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.drawPath(shape);

    const auto& snapshot = monitor_.snapshot.get();
    const double left = 12;
    const double right = width() - 12;
    double y = 12;
    // Header.
    p.setPen(Qt::NoPen);
    p.setBrush(pressureColor(snapshot ? std::optional(snapshot->system.pressure) : std::nullopt));
    p.drawEllipse(QPointF(left + 4, y + 14), 4, 4);
    p.setPen(primary);
    p.setFont(theme::font(12, QFont::DemiBold));
    p.drawText(QRectF(left + 16, y, 200, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel Brenlix"));
    p.setPen(secondary);
    p.setFont(theme::font(10));
    QString subtitle = QStringLiteral("Measuring…");
    if (snapshot) {
        switch (snapshot->system.pressure) {
            case MemoryPressure::normal:
                subtitle = QStringLiteral("Memory pressure normal");
                break;
            case MemoryPressure::warning:
                subtitle = QStringLiteral("Memory pressure elevated");
                break;
            case MemoryPressure::critical:
                subtitle = QStringLiteral("Memory pressure critical");
                break;
        }
    }
    p.drawText(QRectF(left + 16, y + 16, 200, 14), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    const char* const icons[][2] = {{"collapse", "‹"}, {"options", "≡"}, {"close", "×"}};
    double bx = right - 3 * 22 - 2 * 8;
    for (const auto& icon : icons) {
        const QRectF button(bx, y + 4, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(faint(0.06));
        p.drawEllipse(button);
        p.setPen(primary);
        p.setFont(theme::font(13, QFont::DemiBold));
        p.drawText(button, Qt::AlignCenter, QString::fromUtf8(icon[1]));
        hits_.push_back({button, QString::fromLatin1(icon[0])});
        bx += 22 + 8;
    }
    y += 30 + 10;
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
            hits_.push_back({cell, choices[i].first});
        }
        y += 22 + 8;
    };
    if (showsOptions_) {
        const QRectF block(left, y, right - left, 10 + 22 + 8 + 22 + 10);
        p.setPen(Qt::NoPen);
        p.setBrush(faint(0.05));
        p.drawRoundedRect(block, 10, 10);
        y += 10;
        segmented(QStringLiteral("Theme"),
                  {{"theme-system", "System"}, {"theme-light", "Light"}, {"theme-dark", "Dark"}},
                  QStringLiteral("theme-") + QString::fromStdString(std::string(quorvel::rawValue(themeChoice))));
        segmented(QStringLiteral("Look"),
                  {{"look-glass", "Glass"}, {"look-solid", "Solid"}, {"look-subtle", "Fade 60%"},
                   {"look-faint", "Fade 35%"}},
                  QStringLiteral("look-") +
                      QString::fromStdString(std::string(quorvel::rawValue(monitor_.floatingLook.get()))));
        y = block.bottom() + 10;
    }
    if (!snapshot) {
        p.setPen(secondary);
        p.setFont(theme::font(11));
        p.drawText(QRectF(left, y, right - left, 60), Qt::AlignCenter, QStringLiteral("…"));
    } else {
        // Tiles.
        const double tileW = (right - left - 16) / 3;
        struct Tile {
            AppMetric metric;
            const char* control;
            QString title;
            QString value;
            QString subtitle;
        };
        const auto& s = snapshot->system;
        const QString cpu = s.cpuLoad ? percentText(*s.cpuLoad) : QStringLiteral("—");
        const double diskRate = s.diskReadPerSecond.value_or(0) + s.diskWritePerSecond.value_or(0);
        const Tile tiles[] = {
            {AppMetric::memory, "tile-memory", QStringLiteral("Memory"), percentText(snapshot->glance().memoryFraction() * 100),
             QString::fromStdString(ByteFormat::string(s.memoryUsed)) + QStringLiteral(" used")},
            {AppMetric::cpu, "tile-cpu", QStringLiteral("CPU"), cpu, QStringLiteral("all cores")},
            {AppMetric::disk, "tile-disk", QStringLiteral("Disk"),
             s.diskReadPerSecond ? QString::fromStdString(ByteFormat::string(static_cast<std::uint64_t>(diskRate))) +
                                       QStringLiteral("/s")
                                 : QStringLiteral("—"),
             QString::fromStdString(ByteFormat::string(s.diskFree)) + QStringLiteral(" free")}};
        double tx = left;
        for (const Tile& tile : tiles) {
            const QRectF box(tx, y, tileW, 58);
            p.setPen(tile.metric == metric_ ? QPen(rgb(palette::accent), 1.5) : QPen(Qt::NoPen));
            p.setBrush(faint(0.05));
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
            p.setPen(secondary);
            p.setFont(theme::font(10, QFont::Medium));
            p.drawText(QRectF(tx + 8, y + 8, tileW - 16, 12), Qt::AlignLeft | Qt::AlignVCenter, tile.title);
            p.setPen(primary);
            QFont big = theme::font(15);
            p.setFont(big);
            p.drawText(QRectF(tx + 8, y + 21, tileW - 16, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       elided(big, tile.value, tileW - 16));
            p.setPen(tertiary);
            QFont small = theme::font(9);
            p.setFont(small);
            p.drawText(QRectF(tx + 8, y + 40, tileW - 16, 12), Qt::AlignLeft | Qt::AlignVCenter,
                       elided(small, tile.subtitle, tileW - 16));
            hits_.push_back({box, QString::fromLatin1(tile.control)});
            tx += tileW + 8;
        }
        y += 58 + 10;
        // Chart of the history.
        const QRectF chart(left, y, right - left, 96);
        std::vector<double> values;
        for (const auto& point : monitor_.history.get().points()) {
            if (metric_ == AppMetric::memory) {
                values.push_back(static_cast<double>(point.memoryUsed));
            } else if (metric_ == AppMetric::cpu) {
                if (point.cpuLoad) values.push_back(*point.cpuLoad);
            } else if (point.diskReadPerSecond || point.diskWritePerSecond) {
                values.push_back(point.diskReadPerSecond.value_or(0) + point.diskWritePerSecond.value_or(0));
            }
        }
        const double maximum = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
        const double top = std::max(0.1, metric_ == AppMetric::cpu ? 100.0 : 1.2 * maximum);
        if (values.size() >= 2) {
            QPainterPath line;
            for (std::size_t i = 0; i < values.size(); ++i) {
                const double px = chart.left() + chart.width() * static_cast<double>(i) / static_cast<double>(values.size() - 1);
                const double py = chart.bottom() - chart.height() * std::min(1.0, values[i] / top);
                if (i == 0) line.moveTo(px, py); else line.lineTo(px, py);
            }
            QPainterPath areaPath = line;
            areaPath.lineTo(chart.right(), chart.bottom());
            areaPath.lineTo(chart.left(), chart.bottom());
            areaPath.closeSubpath();
            p.fillPath(areaPath, rgb(palette::accent, 0.16));
            p.setPen(QPen(rgb(palette::accent), 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawPath(line);
        }
        y += 96 + 10;
        // Top apps.
        const auto apps = snapshot->topApps(metric_, 5);
        p.setFont(theme::font(11));
        const double topValue = apps.empty() ? 0 : (metric_ == AppMetric::memory ? static_cast<double>(apps[0].footprint)
                                                     : metric_ == AppMetric::cpu ? apps[0].cpuPercent.value_or(0)
                                                                                 : apps[0].diskTotalPerSecond().value_or(0));
        for (const AppGroup& app : apps) {
            const double value = metric_ == AppMetric::memory ? static_cast<double>(app.footprint)
                                 : metric_ == AppMetric::cpu  ? app.cpuPercent.value_or(0)
                                                              : app.diskTotalPerSecond().value_or(0);
            const QString valueText = metric_ == AppMetric::memory ? QString::fromStdString(ByteFormat::string(app.footprint))
                                      : metric_ == AppMetric::cpu  ? percentText(value)
                                                                   : QString::fromStdString(ByteFormat::string(static_cast<std::uint64_t>(value))) + QStringLiteral("/s");
            p.setPen(primary);
            p.drawText(QRectF(left, y, 150, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       elided(p.font(), QString::fromStdString(app.name), 150));
            p.setPen(Qt::NoPen);
            p.setBrush(faint(0.08));
            const QRectF track(left + 156, y + 8, right - left - 156 - 70, 4);
            p.drawRoundedRect(track, 2, 2);
            p.setBrush(rgb(palette::accent));
            p.drawRoundedRect(QRectF(track.left(), track.top(), topValue > 0 ? track.width() * value / topValue : 0, 4), 2, 2);
            p.setPen(secondary);
            p.drawText(QRectF(right - 66, y, 66, 20), Qt::AlignRight | Qt::AlignVCenter, elided(p.font(), valueText, 66));
            y += 22;
        }
    }
    // Footer.
    const double footerY = height() - 12 - 30;
    const double bw = (right - left - 8) / 2;
    const char* const footer[][2] = {{"dashboard", "Dashboard"}, {"cleanup", "Clean up"}};
    for (int i = 0; i < 2; ++i) {
        const QRectF button(left + i * (bw + 8), footerY, bw, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? rgb(palette::accent) : faint(0.07));
        p.drawRoundedRect(button, 9, 9);
        p.setPen(i == 0 ? QColor(Qt::white) : primary);
        p.setFont(theme::font(11, QFont::DemiBold));
        p.drawText(button, Qt::AlignCenter, QString::fromUtf8(footer[i][1]));
        hits_.push_back({button, QString::fromLatin1(footer[i][0])});
    }
}

}  // namespace brenlix::app
