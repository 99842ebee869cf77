#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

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

}  // namespace brenlix::app
