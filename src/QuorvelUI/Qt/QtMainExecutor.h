#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <mutex>

#include "Foundation/Executor.h"

namespace quorvel::ui {

// Runs posted callbacks on the thread that made the executor (the GUI main
// thread in the app), in posting order, through queued calls on a context
// object. post() may be called from any thread. Callbacks still queued when
// the executor goes are dropped, never run on a destroyed object.
class QtMainExecutor final : public quorvel::Executor {
public:
    QtMainExecutor();
    ~QtMainExecutor() override;
    QtMainExecutor(const QtMainExecutor&) = delete;
    QtMainExecutor& operator=(const QtMainExecutor&) = delete;

    void post(std::function<void()> fn) override;

private:
    struct Target {
        std::mutex mutex;
        QObject* context = nullptr;  // guarded by mutex; null once the executor is gone
    };
    std::shared_ptr<Target> target_;
};

}  // namespace quorvel::ui
