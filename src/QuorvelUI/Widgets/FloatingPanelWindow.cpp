#include "QuorvelUI/Widgets/FloatingPanelWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/Theme.h"
#include "QuorvelUI/Widgets/SuiteFloatingBar.h"

namespace quorvel::ui {

ScreenCoordinates currentScreenCoordinates() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    const QRect g = primary->geometry();
    // Top plus height is the edge just past the last row; QRect::bottom() would be one less, 1079
    // rather than 1080 for a screen 1080 high at top 0.
    return ScreenCoordinates{double(g.left()), double(g.top() + g.height())};
}

namespace {

Rect toShared(const QRect& r) {
    return currentScreenCoordinates().fromDesktop(r.left(), r.top(), r.width(), r.height());
}

}  // namespace

FloatingPanelWindow::FloatingPanelWindow(Size size, QWidget* content)
        : QWidget(nullptr),
          content_(content),
          compositor_(compositorRunning, [this](bool running) { setTranslucent(running); }) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::NoDropShadowWindowHint);
    // Chosen before the native window exists, whose visual is fixed then:
    // translucent only while a compositor runs, else solid.
    translucent_ = compositor_.running();
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    QPalette solid = palette();
    solid.setColor(QPalette::Window, toQColor(Theme::ink));
    setPalette(solid);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Quorvel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        content->setParent(this);
        layout->addWidget(content);
        content->installEventFilter(this);
        for (QWidget* child : content->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    resize(int(size.width), int(size.height));
    moveCheck_.setSingleShot(true);
    moveCheck_.setInterval(moveCheckDelay);
    connect(&moveCheck_, &QTimer::timeout, this, [this] { confirmMove(); });
}

FloatingPanelWindow::~FloatingPanelWindow() = default;

Rect FloatingPanelWindow::frame() const {
    QRect g = geometry();
    if (isVisible()) g.moveTopLeft(placeOnScreen());
    return toShared(g);
}

void FloatingPanelWindow::setFrame(const Rect& frame) {
    const Point topLeft = currentScreenCoordinates().desktopTopLeft(frame);
    // Rounds to the nearest pixel, so 99.6 becomes 100, where a plain cast would give 99.
    setGeometry(int(std::lround(topLeft.x)), int(std::lround(topLeft.y)), int(std::lround(frame.width())),
                int(std::lround(frame.height())));
}

void FloatingPanelWindow::orderFront() {
    if (!isVisible()) {
        winId();                            // the window exists before the window manager is asked
        showOnAllDesktops(windowHandle());  // the desktop property, read at the mapping
        show();
        showOnAllDesktops(windowHandle());  // the states, taken once it is mapped
    }
    raise();
}

void FloatingPanelWindow::setTranslucent(bool on) {
    if (on == translucent_) return;
    translucent_ = on;
    // A native window keeps the visual it was made with: an alpha-capable
    // one shows black wherever nothing is painted once no compositor runs.
    // Make a new one of the right kind.
    const bool shown = isVisible();
    QRect g = geometry();
    if (shown) g.moveTopLeft(placeOnScreen());
    const double opacity = windowOpacity();
    if (shown) hide();
    if (testAttribute(Qt::WA_WState_Created)) destroy();
    setAttribute(Qt::WA_TranslucentBackground, on);
    // Turning translucency off leaves the background unpainted otherwise.
    setAttribute(Qt::WA_NoSystemBackground, on);
    setGeometry(g);
    updateMask();
    setWindowOpacity(opacity);
    if (shown) orderFront();
    update();
}

void FloatingPanelWindow::updateMask() {
    // Opaque, the window is cut to the bar's rounded outline.
    if (translucent_) {
        clearMask();
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), Theme::cardRadius, Theme::cardRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void FloatingPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMask();
}

void FloatingPanelWindow::close() {
    moveCheck_.stop();
    onMoved = nullptr;
    onContentChanged = nullptr;
    hide();
}

std::optional<Rect> FloatingPanelWindow::screenVisibleFrame() const {
    QScreen* s = screen();
    if (!s) return std::nullopt;
    return toShared(s->availableGeometry());
}

double FloatingPanelWindow::fittingHeight(double width) const {
    // content_ is a QPointer and turns null if the content is destroyed first.
    if (!content_) return 0;
    if (content_->hasHeightForWidth()) return content_->heightForWidth(int(width));
    // Without height-for-width the size hint is used and the given width has no influence.
    return content_->sizeHint().height();
}

void FloatingPanelWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Asked a moment later, once the window manager has framed and placed
    // the window: while it frames it, the server too can say the origin.
    // (Also one write per pause of a drag.)
    if (onMoved) moveCheck_.start();
}

void FloatingPanelWindow::flushMove() {
    if (!moveCheck_.isActive()) return;
    moveCheck_.stop();
    confirmMove();
}

QPoint FloatingPanelWindow::placeOnScreen() const {
    return quorvel::ui::placeOnScreen(windowHandle()).value_or(geometry().topLeft());
}

void FloatingPanelWindow::confirmMove() {
    // A place the server does not confirm is Qt's stale idea of it, no move.
    if (onMoved && isVisible() && placeOnScreen() == geometry().topLeft()) onMoved();
}

void FloatingPanelWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

bool FloatingPanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press on the background of the content (not on a button) moves the
    // panel, as a drag on the bar itself would.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool control = widget && (widget->inherits("QAbstractButton") ||
                                        widget->inherits("QAbstractScrollArea") || widget->inherits("QScrollBar"));
        if (mouse->button() == Qt::LeftButton && !control && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
    }
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<PanelWindow> WidgetPanelBackend::makeWindow(Size size, SuiteParticipant& participant,
                                                            std::function<void(bool)> onHover) {
    auto* bar = new SuiteFloatingBar(participant, std::move(onHover));
    auto window = std::make_unique<FloatingPanelWindow>(size, bar);
    FloatingPanelWindow* raw = window.get();
    // The bar's callback looks up the window's onContentChanged at each call, so one set later is
    // used and one cleared by close() is skipped.
    bar->onContentChanged = [raw] {
        if (raw->onContentChanged) raw->onContentChanged();
    };
    return window;
}

std::vector<Rect> WidgetPanelBackend::visibleFrames() const {
    std::vector<Rect> out;
    for (QScreen* s : QGuiApplication::screens()) out.push_back(toShared(s->availableGeometry()));
    return out;
}

std::optional<Rect> WidgetPanelBackend::mainVisibleFrame() const {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    return toShared(primary->availableGeometry());
}

}  // namespace quorvel::ui
