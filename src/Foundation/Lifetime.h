#pragma once

#include <memory>
#include <utility>

namespace quorvel {

// The lifetime of an object that hands out callbacks it cannot take back
// (posted work, timers, another object's hooks): a callback wrapped by
// guard() does nothing once the Lifetime is destroyed or ended. An owner
// keeps it as a member, ended first, so that no guarded callback reaches a
// half-destroyed object. A guarded callback is checked on the thread that
// calls it; the owner ends its lifetime on that thread.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime() = default;

    // Ends it before the owner's destructor returns (teardown in steps).
    void end() { alive_.reset(); }
    bool ended() const { return !alive_; }

    // `fn`, run only while this lifetime lasts.
    template <class F>
    auto guard(F fn) const {
        return [alive = std::weak_ptr<const int>(alive_), fn = std::move(fn)](auto&&... args) mutable {
            if (!alive.expired()) fn(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace quorvel
