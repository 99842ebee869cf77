#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel {

namespace detail {

// The subscribers of one notifier. Entries are cleared, not erased, while a
// notification runs, so a callback may disconnect itself or others safely;
// callbacks added during a notification first run on the next one.
template <class... Args>
class Subscribers : public std::enable_shared_from_this<Subscribers<Args...>> {
public:
    std::uint64_t add(std::function<void(const Args&...)> fn) {
        entries_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void remove(std::uint64_t id) {
        for (auto& entry : entries_)
            if (entry.id == id) entry.fn = nullptr;
        if (depth_ == 0) compact();
    }
    void notify(const Args&... args) {
        auto keepAlive = this->shared_from_this();
        ++depth_;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!entries_[i].fn) continue;
            auto fn = entries_[i].fn;  // a copy: the callback may remove itself
            fn(args...);
        }
        if (--depth_ == 0) compact();
    }

private:
    struct Entry {
        std::uint64_t id;
        std::function<void(const Args&...)> fn;
    };
    void compact() {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.fn; }),
                       entries_.end());
    }
    std::vector<Entry> entries_;
    std::uint64_t lastId_ = 0;
    int depth_ = 0;
};

}  // namespace detail

// A subscription token: destroying or resetting it disconnects. It may
// outlive the notifier (then it does nothing).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Subscription(Subscription&& other) noexcept : disconnect_(std::exchange(other.disconnect_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            disconnect_ = std::exchange(other.disconnect_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset() {
        if (auto fn = std::exchange(disconnect_, nullptr)) fn();
    }
    explicit operator bool() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

// A change notifier without a value: models call notify() after a change.
// Single-threaded (the thread that owns the model).
template <class... Args>
class Signal {
public:
    Subscription subscribe(std::function<void(const Args&...)> fn) {
        const auto id = subscribers_->add(std::move(fn));
        std::weak_ptr<detail::Subscribers<Args...>> weak = subscribers_;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) s->remove(id);
        });
    }
    void notify(const Args&... args) { subscribers_->notify(args...); }

private:
    std::shared_ptr<detail::Subscribers<Args...>> subscribers_ = std::make_shared<detail::Subscribers<Args...>>();
};

using Signal0 = Signal<>;

// A value with change notifications: set() notifies only when the value
// differs from the current one.
template <class T>
class Observable {
public:
    explicit Observable(T initial = T{}) : value_(std::move(initial)) {}
    const T& get() const { return value_; }
    bool set(T value) {
        if (value == value_) return false;
        value_ = std::move(value);
        changed_.notify(value_);
        return true;
    }
    Subscription subscribe(std::function<void(const T&)> fn) { return changed_.subscribe(std::move(fn)); }

private:
    T value_;
    Signal<T> changed_;
};

}  // namespace quorvel
