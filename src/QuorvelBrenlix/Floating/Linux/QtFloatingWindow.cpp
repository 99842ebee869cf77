#include "QuorvelBrenlix/Floating/Linux/QtFloatingWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "QuorvelBrenlix/Views/QtGeometry.h"

namespace brenlix::app {

QtFloatingWindow::QtFloatingWindow(MonitorStore& monitor, const Rect& frame, std::function<bool()> compositing,
                                   AppActions* actions)
        : compositing_(std::move(compositing)) {
    widget_ = new FloatingMonitorView(monitor, compositing_ && compositing_(), actions);
    widget_->setWindowTitle(QStringLiteral("Quorvel Brenlix Floating Monitor"));
    widget_->setObjectName(QStringLiteral("floating"));
    widget_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating);
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    widget_->setGeometry(toQt(frame));
    widget_->showFloating();
    widget_->installEventFilter(&filter_);
    filter_.owner = this;
    // A compositor may start or stop while the window shows; the window
    // follows it, and the blur it asks for follows what the desktop offers.
    desktopCheck_.setInterval(1000);
    QObject::connect(&desktopCheck_, &QTimer::timeout, [this] {
        if (!widget_) return;
        widget_->setTranslucent(compositing_ && compositing_());
        widget_->updateBlur();
    });
    desktopCheck_.start();
}

QtFloatingWindow::~QtFloatingWindow() {
    close();
}

Rect QtFloatingWindow::frame() const {
    if (!widget_) return Rect();
    QRect frame = widget_->geometry();
    if (widget_->isVisible()) frame.moveTopLeft(widget_->placeOnScreen());
    return fromQt(frame);
}

void QtFloatingWindow::setFrame(const Rect& frame) {
    if (widget_) widget_->setGeometry(toQt(frame));
}

void QtFloatingWindow::setOpacity(double alpha) {
    if (widget_) widget_->setWindowOpacity(alpha);
}

std::optional<Rect> QtFloatingWindow::screenVisibleFrame() const {
    if (!widget_) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(toQt(frame()).center());
    if (!screen) return std::nullopt;
    return fromQt(screen->availableGeometry());
}

void QtFloatingWindow::close() {
    desktopCheck_.stop();
    if (!widget_) return;
    widget_->removeEventFilter(&filter_);
    widget_->hide();
    // Never inside the click that led here: the view is still on the stack.
    widget_->deleteLater();
    widget_ = nullptr;
}

bool QtFloatingWindow::MoveFilter::eventFilter(QObject* watched, QEvent* event) {
    FloatingMonitorView* view = owner ? owner->widget_.data() : nullptr;
    if (event->type() == QEvent::Move && view && view->isVisible() && !view->settling() && owner->onMoved) {
        // A place the server does not confirm is Qt's stale idea of it, no
        // move: saved, it would bring the monitor back to the screen's corner.
        const QPoint place = view->placeOnScreen();
        if (place == view->geometry().topLeft()) owner->onMoved(fromQt(QRect(place, view->size())));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brenlix::app
