#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "BrenlixCore/Floating/Geometry.h"
#include "QuorvelBrenlix/Floating/FloatingMonitorController.h"
#include "QuorvelBrenlix/Floating/Linux/FloatingMonitorView.h"

namespace brenlix::app {

class AppActions;
class MonitorStore;

// One floating monitor: its view in a frameless tool window above the
// others, which follows the compositor while it shows and reports moves.
class QtFloatingWindow final : public FloatingWindow {
public:
    QtFloatingWindow(MonitorStore& monitor, const Rect& frame, std::function<bool()> compositing, AppActions* actions);
    ~QtFloatingWindow() override;

    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    void setOpacity(double alpha) override;
    std::optional<Rect> screenVisibleFrame() const override;
    void close() override;

private:
    struct MoveFilter final : QObject {
        QtFloatingWindow* owner = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override;
    };
    std::function<bool()> compositing_;
    QPointer<FloatingMonitorView> widget_;
    MoveFilter filter_;
    QTimer desktopCheck_;
};

}  // namespace brenlix::app
