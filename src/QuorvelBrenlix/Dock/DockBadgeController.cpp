/*
 * Turns the taskbar's icon frames and the latest snapshot into one badge overlay and decides when
 * it may show. A refresh ends in one of three ways: the overlay is destroyed, kept but hidden, or
 * given a new frame and model. A pointer move re-applies just the hover rule, using the rectangle
 * and hidden flag the last refresh left behind, so it costs no new reading of the taskbar.
 */
#include "QuorvelBrenlix/Dock/DockBadgeController.h"

#include <algorithm>

#include "BrenlixCore/Dock/DockLayout.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"

namespace brenlix::app {

namespace {

// Needs at least one frame, because the first one seeds the bounds.
Rect unionOf(const std::vector<Rect>& frames) {
    double minX = frames.front().minX();
    double minY = frames.front().minY();
    double maxX = frames.front().maxX();
    double maxY = frames.front().maxY();
    for (const Rect& r : frames) {
        minX = std::min(minX, r.minX());
        minY = std::min(minY, r.minY());
        maxX = std::max(maxX, r.maxX());
        maxY = std::max(maxY, r.maxY());
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

DockBadgeController::DockBadgeController(MonitorStore& monitor, DockDesktop& desktop)
        : monitor_(monitor), desktop_(desktop) {}

DockBadgeController::~DockBadgeController() {
    tearDown();
}

void DockBadgeController::refresh() {
    // Without a compositor the "transparent" overlay would be an opaque
    // block over the taskbar, so it is not shown at all.
    if (!monitor_.dockBadgesActive() || !desktop_.canReadDock() || !desktop_.isCompositing() ||
        !monitor_.snapshot.get()) {
        tearDown();
        return;
    }
    const std::vector<DockItem> items = desktop_.dockItems();
    const double height = desktop_.primaryScreenHeight();
    std::vector<Rect> frames;
    frames.reserve(items.size());
    for (const DockItem& item : items) frames.push_back(DockLayout::cocoaFrame(item.axFrame, height));
    // A hidden taskbar keeps the window for reuse. The flag must be set too, or the next pointer
    // move would bring the overlay back.
    if (!DockLayout::isDockVisible(frames, desktop_.screenFrames())) {
        dockHidden_ = true;
        if (overlay_) overlay_->orderOut();
        return;
    }
    dockHidden_ = false;
    dockRect_ = unionOf(frames).insetBy(-margin, -margin);
    const DockBadgeMetric metric =
        monitor_.dockBadges.get() == DockBadgeMode::cpu ? DockBadgeMetric::cpu : DockBadgeMetric::memory;
    DockBadgeModel next{
        dockRect_.origin, dockRect_.size,
        DockLayout::badges(items, monitor_.snapshot.get()->apps, metric, monitor_.dockBadgeSettings.get(), height)};
    const bool made = !overlay_;
    if (made) overlay_ = desktop_.makeOverlay();
    overlay_->setFrame(dockRect_);
    // The old model outlives a torn-down overlay, so a new window must be given its badges even
    // when they equal the stored ones.
    if (made || next != model_) {
        model_ = std::move(next);
        overlay_->setModel(model_);
    }
    applyHover(desktop_.pointer());
}

void DockBadgeController::pointerMoved(Point pointer) {
    if (overlay_) applyHover(pointer);
}

// Needs an existing overlay, which both callers ensure. The badges give way while the pointer is
// inside the widened taskbar area and return once it leaves.
void DockBadgeController::applyHover(Point pointer) {
    if (dockRect_.contains(pointer)) {
        if (overlay_->isVisible()) overlay_->orderOut();
    } else if (!dockHidden_ && !overlay_->isVisible()) {
        overlay_->orderFront();
    }
}

void DockBadgeController::tearDown() {
    if (overlay_) {
        overlay_->orderOut();
        overlay_.reset();
    }
    dockHidden_ = false;
}

}  // namespace brenlix::app
