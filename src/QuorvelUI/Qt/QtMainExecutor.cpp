#include "QuorvelUI/Qt/QtMainExecutor.h"

#include <QMetaObject>

namespace quorvel::ui {

QtMainExecutor::QtMainExecutor() : target_(std::make_shared<Target>()) {
    target_->context = new QObject();
}

QtMainExecutor::~QtMainExecutor() {
    QObject* context = nullptr;
    {
        std::lock_guard lock(target_->mutex);
        context = std::exchange(target_->context, nullptr);
    }
    // Deleting the context discards the calls still queued on it.
    delete context;
}

void QtMainExecutor::post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(target_->mutex);
    if (!target_->context) return;
    // Holding the mutex keeps the context alive while the call is queued.
    QMetaObject::invokeMethod(target_->context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace quorvel::ui
