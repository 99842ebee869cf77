#include "QuorvelBrenlix/Floating/Linux/QtFloatingBackend.h"

#include <QGuiApplication>
#include <QScreen>

#include "QuorvelBrenlix/Floating/Linux/QtFloatingWindow.h"
#include "QuorvelBrenlix/Views/QtGeometry.h"

namespace brenlix::app {

std::unique_ptr<FloatingWindow> QtFloatingBackend::makeWindow(MonitorStore& monitor, const Rect& frame) {
    return std::make_unique<QtFloatingWindow>(monitor, frame, compositing_, actions_);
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

}  // namespace brenlix::app
