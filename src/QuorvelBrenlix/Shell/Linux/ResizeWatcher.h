/*
 * Turns a widget's resize events into a plain callback, once installed on it as an event filter;
 * the QObject parent owns the watcher.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

namespace brenlix::app {

// Calls `fn` whenever the watched widget changes size.
class ResizeWatcher final : public QObject {
public:
    ResizeWatcher(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) fn_();
        // The event still reaches the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fn_;
};

}  // namespace brenlix::app
