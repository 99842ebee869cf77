#pragma once

#include <functional>
#include <utility>

#include "Foundation/Observable.h"

namespace brenlix::app {

// A model field that views read and observe. Observers hear of an
// assignment only when the new value differs from the stored one; only the
// owning model assigns.
template <class T, class Owner>
class Field {
public:
    explicit Field(T initial = T{}) : value_(std::move(initial)) {}
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const T& get() const { return value_; }
    quorvel::Subscription subscribe(std::function<void(const T&)> fn) const {
        return changed_.subscribe(std::move(fn));
    }

private:
    friend Owner;
    // Stores `value`; notifies and answers true when it differed.
    bool assign(T value) {
        if (value == value_) {
            value_ = std::move(value);
            return false;
        }
        value_ = std::move(value);
        changed_.notify(value_);
        return true;
    }
    // Stores `value` and notifies whatever it was (values without equality).
    void assignAlways(T value) {
        value_ = std::move(value);
        changed_.notify(value_);
    }
    // For in-place changes of large values: the change is always published.
    template <class F>
    void mutate(F&& change) {
        change(value_);
        changed_.notify(value_);
    }
    // The stored value without telling anyone (initial reads at creation).
    void initialize(T value) { value_ = std::move(value); }

    T value_;
    mutable quorvel::Signal<T> changed_;
};

// A field views may also set. Every set runs the owner's after-change step,
// equal value or not; the step learns whether the value changed.
template <class T, class Owner>
class Setting {
public:
    explicit Setting(T initial = T{}) : value_(std::move(initial)) {}
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    const T& get() const { return value_; }
    quorvel::Subscription subscribe(std::function<void(const T&)> fn) const {
        return changed_.subscribe(std::move(fn));
    }
    void set(T value) {
        bool changed = !(value == value_);
        value_ = std::move(value);
        if (changed) changed_.notify(value_);
        if (afterChange_) afterChange_(changed);
    }

private:
    friend Owner;
    void initialize(T value) { value_ = std::move(value); }

    T value_;
    mutable quorvel::Signal<T> changed_;
    std::function<void(bool changed)> afterChange_;
};

}  // namespace brenlix::app
