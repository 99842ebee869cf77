/*
 * Connects system-wide shortcuts to actions. A GlobalHotKey takes an id from the registry, stores
 * its action there and asks for the grab; the registry finds the matching entry for each press and
 * posts the action to the main thread. Entries and actions are kept in separate maps under the
 * same id, and unregisterKey() clears both. The mapping functions translate protocol keys to X11
 * terms, and KeyRepeatFilter separates new presses from auto-repeat.
 */
#include "QuorvelUI/GlobalHotKey.h"

#include <limits>

namespace quorvel::ui {

HotKeyRegistry::HotKeyRegistry(HotKeyBackend& backend, Executor& mainThread)
        : backend_(backend), mainThread_(mainThread) {
    backend_.onPress = [this](std::uint32_t keyCode, std::uint32_t modifiers) { press(keyCode, modifiers); };
}

HotKeyRegistry::~HotKeyRegistry() {
    // Actions already posted are guarded by lifetime_, so it ends first. The backend then loses
    // its callback, which holds a pointer to this registry, before the grabs are given back.
    lifetime_.end();
    backend_.onPress = nullptr;
    for (auto& [id, entry] : entries_)
        if (entry.registered) backend_.ungrab(entry.keyCode, entry.modifiers);
}

void HotKeyRegistry::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    // Each live hot key in turn; the one whose keys match takes the press.
    for (const auto& [id, entry] : entries_) {
        if (!entry.registered || entry.keyCode != keyCode || entry.modifiers != modifiers) continue;
        // The id is captured instead of the entry, which may be erased before the posted call
        // runs.
        const std::uint32_t taken = id;
        mainThread_.post(lifetime_.guard([this, taken] {
            auto it = actions_.find(taken);
            if (it == actions_.end()) return;  // invalidated since the press
            // A copy, because the action may invalidate its own hot key and so erase the stored
            // function while it runs.
            auto action = it->second;
            if (action) action();
        }));
        return;
    }
}

HotKeyGrab HotKeyRegistry::registerKey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t modifiers) {
    for (const auto& [other, entry] : entries_)
        if (other != id && entry.registered && entry.keyCode == keyCode && entry.modifiers == modifiers) {
            // The entry is kept as not registered: press() passes over it, and unregisterKey()
            // does not release the grab that belongs to the other id.
            entries_[id] = Entry{keyCode, modifiers, false};
            return HotKeyGrab::duplicateInProcess;
        }
    const HotKeyGrab result = backend_.grab(keyCode, modifiers);
    entries_[id] = Entry{keyCode, modifiers, result == HotKeyGrab::registered};
    return result;
}

void HotKeyRegistry::unregisterKey(std::uint32_t id) {
    if (auto it = entries_.find(id); it != entries_.end()) {
        if (it->second.registered) backend_.ungrab(it->second.keyCode, it->second.modifiers);
        entries_.erase(it);
    }
    actions_.erase(id);
}

GlobalHotKey::GlobalHotKey(HotKeyRegistry& registry, std::int64_t keyCode, std::int64_t modifiers,
                           std::function<void()> action)
        : registry_(&registry), id_(registry.take()) {
    // The action is stored even when the keys turn out to be invalid or taken, so it is in place
    // if a later retry() succeeds.
    registry_->actions_[id_] = std::move(action);
    constexpr std::int64_t most = std::numeric_limits<std::uint32_t>::max();
    if (keyCode < 0 || keyCode > most || modifiers < 0 || modifiers > most) {
        grab_ = HotKeyGrab::invalid;  // refused: never truncated into another key
        return;
    }
    keyCode_ = static_cast<std::uint32_t>(keyCode);
    modifiers_ = static_cast<std::uint32_t>(modifiers);
    grab_ = registry_->registerKey(id_, *keyCode_, *modifiers_);
}

// The owner invalidates first; this only makes sure no grab outlives the object.
GlobalHotKey::~GlobalHotKey() {
    invalidate();
}

bool GlobalHotKey::retry() {
    // Only a key held by another program is asked for again. A duplicate within this process or an
    // invalid key keeps its result.
    if (invalidated_ || grab_ != HotKeyGrab::heldByOtherProgram || !keyCode_) return isRegistered();
    grab_ = registry_->registerKey(id_, *keyCode_, *modifiers_);
    return isRegistered();
}

void GlobalHotKey::invalidate() {
    if (invalidated_) return;
    invalidated_ = true;
    registry_->unregisterKey(id_);
    // Other results stay readable through lastResult() after the hot key has ended.
    if (grab_ == HotKeyGrab::registered) grab_ = HotKeyGrab::invalid;
}

namespace HotKeyMapping {

// Key code 46 gives 'm', which is keysym 109. The codes follow key positions, so they are not in
// alphabetical order and have gaps.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode) {
    // Protocol key codes (ANSI positions) of the letters and digits.
    struct Key {
        std::uint32_t code;
        char symbol;
    };
    static constexpr Key keys[] = {
        {0, 'a'},  {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},  {7, 'x'},  {8, 'c'},
        {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'}, {18, '1'},
        {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {25, '9'}, {26, '7'}, {28, '8'}, {29, '0'},
        {31, 'o'}, {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {40, 'k'}, {45, 'n'}, {46, 'm'},
    };
    for (const Key& key : keys)
        if (key.code == keyCode) return static_cast<std::uint32_t>(key.symbol);  // Latin-1 keysyms equal ASCII
    return std::nullopt;
}

std::optional<std::uint16_t> x11Modifiers(std::uint32_t modifiers) {
    constexpr std::uint32_t command = 0x0100, shift = 0x0200, option = 0x0800, control = 0x1000;
    // An unknown bit refuses the whole mask, since dropping it would grab a different shortcut.
    // 0x1800 is option and control, so it becomes 8 + 4 = 12.
    if (modifiers & ~(command | shift | option | control)) return std::nullopt;
    std::uint16_t mask = 0;
    if (modifiers & shift) mask |= 1;     // ShiftMask
    if (modifiers & control) mask |= 4;   // ControlMask
    if (modifiers & option) mask |= 8;    // Mod1Mask (Alt)
    if (modifiers & command) mask |= 64;  // Mod4Mask (Super)
    return mask;
}

}  // namespace HotKeyMapping
bool KeyRepeatFilter::press(std::uint32_t key, std::uint32_t time) {
    // After a release at 1050, a press of the same key at 1050 is a repeat, while one at 1200 is
    // new. A press with no release before it is found in held_.
    const bool repeat = held_.count(key) || (released_ && released_->first == key && released_->second == time);
    held_.insert(key);
    released_.reset();
    return !repeat;
}

void KeyRepeatFilter::release(std::uint32_t key, std::uint32_t time) {
    held_.erase(key);
    released_ = std::pair(key, time);
}

}  // namespace quorvel::ui
