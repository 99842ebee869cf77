#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "Foundation/Executor.h"
#include "Foundation/Lifetime.h"

namespace quorvel::ui {

// The outcome of asking for a system-wide key.
enum class HotKeyGrab {
    registered,
    heldByOtherProgram,  // another client holds the key: worth asking again later
    duplicateInProcess,  // this process already holds the same keys
    invalid,             // a key code or modifier mask that cannot be expressed
};

// The desktop's key grab. Key codes and modifier masks are those of the
// suite's shared settings and protocol (M = 46, control 0x1000, option
// 0x0800); the backend maps them to its own.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    virtual HotKeyGrab grab(std::uint32_t keyCode, std::uint32_t modifiers) = 0;
    virtual void ungrab(std::uint32_t keyCode, std::uint32_t modifiers) = 0;
    // Set by the registry: a grabbed key was pressed (main thread).
    std::function<void(std::uint32_t keyCode, std::uint32_t modifiers)> onPress;
};

// The hot keys of one process: ids are never reused; a press is handed to the
// live hot keys in turn until the one whose keys match takes it, and its
// action runs on a later turn of the main thread, never inside the press.
class HotKeyRegistry {
public:
    HotKeyRegistry(HotKeyBackend& backend, Executor& mainThread);
    ~HotKeyRegistry();
    HotKeyRegistry(const HotKeyRegistry&) = delete;
    HotKeyRegistry& operator=(const HotKeyRegistry&) = delete;

    std::uint32_t nextID() const { return nextID_; }
    bool hasAction(std::uint32_t id) const { return actions_.count(id) != 0; }
    // Delivers a press as the backend does.
    void press(std::uint32_t keyCode, std::uint32_t modifiers);

private:
    friend class GlobalHotKey;
    struct Entry {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        bool registered = false;
    };
    std::uint32_t take() { return nextID_++; }
    HotKeyGrab registerKey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t modifiers);
    void unregisterKey(std::uint32_t id);

    HotKeyBackend& backend_;
    Executor& mainThread_;
    std::uint32_t nextID_ = 1;
    std::map<std::uint32_t, std::function<void()>> actions_;
    std::map<std::uint32_t, Entry> entries_;
    Lifetime lifetime_;
};

// One system-wide shortcut. Main thread only. The owner calls invalidate()
// before dropping it.
class GlobalHotKey {
public:
    static constexpr std::string_view displayName = "Ctrl+Alt+M";
    static constexpr std::int64_t suiteKeyCode = 46;        // M
    static constexpr std::int64_t suiteModifiers = 0x1800;  // control + option (Alt)

    GlobalHotKey(HotKeyRegistry& registry, std::int64_t keyCode, std::int64_t modifiers, std::function<void()> action);
    ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;

    std::uint32_t id() const { return id_; }
    bool isRegistered() const { return grab_ == HotKeyGrab::registered; }
    HotKeyGrab lastResult() const { return grab_; }
    // Asks again when another program held the keys; true when registered now.
    bool retry();
    // Twice is harmless.
    void invalidate();

private:
    HotKeyRegistry* registry_;
    std::uint32_t id_;
    std::optional<std::uint32_t> keyCode_;
    std::optional<std::uint32_t> modifiers_;
    HotKeyGrab grab_ = HotKeyGrab::invalid;
    bool invalidated_ = false;
};

// Key codes and masks of the protocol in X11 terms.
namespace HotKeyMapping {
// The keysym of a protocol key code (letters and digits); nothing otherwise.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode);
// The X11 modifier mask (Shift 1, Control 4, Mod1 8, Mod4 64) of a protocol
// mask; nothing when it holds any other bit.
std::optional<std::uint16_t> x11Modifiers(std::uint32_t modifiers);
}  // namespace HotKeyMapping

// Tells a held key's auto-repeat from a new press, so a held hot key acts
// once. X repeats a held key either as more presses with no release between
// (detectable auto-repeat, which Qt asks for) or as a release and a press
// with the same time stamp; both are repeats.
class KeyRepeatFilter {
public:
    // A press of `key` at `time` (ms); true when it is a new press.
    bool press(std::uint32_t key, std::uint32_t time);
    // A release of `key` at `time`.
    void release(std::uint32_t key, std::uint32_t time);
    // Forgets every held key (after the grab ends).
    void reset() {
        held_.clear();
        released_.reset();
    }

private:
    std::set<std::uint32_t> held_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> released_;  // key and time of the last release
};

}  // namespace quorvel::ui
