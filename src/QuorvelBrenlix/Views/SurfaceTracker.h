#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "Foundation/Observable.h"

class QWidget;

namespace brenlix::app {

class MonitorViewModel;

// Tells the monitor model when a surface comes on screen and goes away:
// exactly one appearance per disappearance, however often the window
// manager maps, unmaps, minimises or hides the window, and a last
// disappearance when the widget is destroyed while shown.
class SurfaceTracker : public QObject {
    Q_OBJECT
public:
    SurfaceTracker(QWidget* surface, std::function<void()> appeared, std::function<void()> disappeared);
    ~SurfaceTracker() override;
    bool counted() const { return counted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QWidget> surface_;
    std::function<void()> appeared_;
    std::function<void()> disappeared_;
    bool counted_ = false;
};

// Counts `surface` as one of the monitor model's surfaces while it shows.
// The tracker is the surface's child and reports the last disappearance
// while QWidget tears the children down, after the owner's destructor: it
// holds the model, which outlives the surface, never the owner.
SurfaceTracker* trackMonitorSurface(QWidget* surface, MonitorViewModel& monitor);

// A view's model subscriptions, held only while the view is on screen: on
// appearing it subscribes and applies the current state once; on going
// away (hidden, closed, minimised) it drops them, so a view kept after
// closing does no work when its models change. A member of the view,
// declared after everything its callbacks touch.
class LiveBinding {
public:
    using Connect = std::function<std::vector<quorvel::Subscription>()>;
    LiveBinding(QWidget* view, Connect connect, std::function<void()> apply);
    bool connected() const { return connected_; }

private:
    Connect connect_;
    std::function<void()> apply_;
    std::vector<quorvel::Subscription> subscriptions_;
    bool connected_ = false;
    SurfaceTracker tracker_;  // last: it goes first
};

}  // namespace brenlix::app
