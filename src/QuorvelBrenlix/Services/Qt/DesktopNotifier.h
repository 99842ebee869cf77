#pragma once

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <memory>

#include "Foundation/Clock.h"
#include "QuorvelBrenlix/Services/AlertPoster.h"

namespace brenlix::app {

// Posts alerts through org.freedesktop.Notifications on the session bus.
// Without a session bus, or when nothing owns the service and the bus cannot
// start it, the answer is false and Notify is never called. Every call is
// asynchronous and the whole request is bounded (3 seconds by default), so a
// slow or absent server holds up neither sampling nor the next alert for
// longer than that. Bodies are escaped when the server reads body markup.
// Main thread only; `done` always runs later on the main thread.
class DesktopNotifier final : public QObject, public AlertPoster {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultBound{3000};

    DesktopNotifier(QDBusConnection bus, const quorvel::Clock& clock, std::chrono::milliseconds bound = defaultBound);
    ~DesktopNotifier() override;

    void post(const Alert& alert, std::function<void(bool delivered)> done) override;

private:
    struct Request;
    void askOwner(std::shared_ptr<Request> request);
    void askActivatable(std::shared_ptr<Request> request);
    void askCapabilities(std::shared_ptr<Request> request);
    void notify(std::shared_ptr<Request> request, bool markup);
    void finish(const std::shared_ptr<Request>& request, bool delivered);
    int remainingMs(const Request& request) const;

    QDBusConnection bus_;
    const quorvel::Clock& clock_;
    std::chrono::milliseconds bound_;
};

}  // namespace brenlix::app
