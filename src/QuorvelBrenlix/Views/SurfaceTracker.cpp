/*
 * Turns a widget's window events into one appeared and one disappeared callback per stay on
 * screen. The event filter and the constructor both lead to update(), which compares the widget's
 * present state with counted_ and calls back only when the two differ. LiveBinding hangs its
 * subscribing and applying on those callbacks.
 */
#include "QuorvelBrenlix/Views/SurfaceTracker.h"

#include <QEvent>
#include <QWidget>

#include "QuorvelBrenlix/Views/ViewModels.h"

namespace brenlix::app {

SurfaceTracker::SurfaceTracker(QWidget* surface, std::function<void()> appeared, std::function<void()> disappeared)
        : QObject(surface), surface_(surface), appeared_(std::move(appeared)), disappeared_(std::move(disappeared)) {
    surface->installEventFilter(this);
    // A surface already on screen sends no new Show, so it is counted here, before the constructor
    // returns.
    update();
}

SurfaceTracker::~SurfaceTracker() {
    if (counted_) {
        counted_ = false;
        disappeared_();
    }
}

bool SurfaceTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
            // Close arrives while the widget is still visible; the Hide that follows is what
            // normally drops the count.
            case QEvent::Close:
                update();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SurfaceTracker::update() {
    // On screen: shown and not minimised. The count follows that state, so
    // repeated events of one kind change nothing.
    const bool onScreen = surface_ && surface_->isVisible() && !(surface_->windowState() & Qt::WindowMinimized);
    if (onScreen && !counted_) {
        counted_ = true;
        appeared_();
    } else if (!onScreen && counted_) {
        counted_ = false;
        disappeared_();
    }
}

SurfaceTracker* trackMonitorSurface(QWidget* surface, MonitorViewModel& monitor) {
    return new SurfaceTracker(
        surface, [&monitor] { monitor.surfaceAppeared(); }, [&monitor] { monitor.surfaceDisappeared(); });
}

// When the view already shows, tracker_ runs its first callback inside its own constructor, so
// connect_, apply_ and subscriptions_ must be constructed before it.
LiveBinding::LiveBinding(QWidget* view, Connect connect, std::function<void()> apply)
        : connect_(std::move(connect)),
          apply_(std::move(apply)),
          tracker_(
              view,
              [this] {
                  subscriptions_ = connect_();
                  connected_ = true;
                  apply_();
              },
              [this] {
                  subscriptions_.clear();
                  connected_ = false;
              }) {}

}  // namespace brenlix::app
