#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace brenlix::app {

// A Boolean shared between the main thread and the engine's workers; every
// access takes the flag's own lock.
class CancelFlag {
public:
    void raise() { store(true); }
    void lower() { store(false); }
    bool isRaised() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // The probe handed to the engine: it holds the flag, not its owner.
    static std::function<bool()> probe(const std::shared_ptr<CancelFlag>& flag) {
        return [flag] { return flag->isRaised(); };
    }

private:
    void store(bool value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }
    mutable std::mutex mutex_;
    bool value_ = false;
};

}  // namespace brenlix::app
