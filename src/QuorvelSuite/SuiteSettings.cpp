/*
 * Converts the shared settings between JSON text and a SuiteSettings value, and saves them without
 * undoing what other members wrote. Decoding first puts every key into `unknown` and then moves
 * out those whose values it accepts, so what it does not understand travels on to encode().
 * write() decodes the current file, merges and encodes inside one locked update. The base its
 * caller passes in decides what counts as a change.
 */
#include "QuorvelSuite/SuiteSettings.h"

#include <nlohmann/json.hpp>

#include "Foundation/JsonWriter.h"
#include "Foundation/LockedJsonDocument.h"
#include "QuorvelSuite/GlanceStore.h"

namespace quorvel::suite {

namespace {

constexpr const char* keyMenuBarValues = "menuBarValues";
constexpr const char* keyFloatingVisible = "floatingVisible";
constexpr const char* keyFloatingExpanded = "floatingExpanded";
constexpr const char* keyFloatingTopLeft = "floatingTopLeft";
constexpr const char* keyStatusItemPosition = "statusItemPosition";

// Takes `key` out of `object` when `take` accepts its value.
template <class Take>
void takeKey(JSONValue::Object& object, const char* key, Take take) {
    auto found = object.find(key);
    if (found == object.end()) return;
    // The erase has to come after `take`, which reads the value through a reference into the
    // object. A rejected value stays where it is.
    if (take(found->second)) object.erase(found);
}

// The settings of a JSON object; nothing for any other value.
std::optional<SuiteSettings> fromObject(const JSONValue& value) {
    const JSONValue::Object* object = value.asObject();
    if (object == nullptr) return std::nullopt;
    SuiteSettings settings;
    // A copy of the whole object; what the calls below do not take out is left as the unknown
    // keys.
    settings.unknown = *object;
    JSONValue::Object& rest = settings.unknown;

    takeKey(rest, keyMenuBarValues, [&](const JSONValue& v) {
        const JSONValue::Array* elements = v.asArray();
        if (elements == nullptr) return false;
        std::vector<MetricRef> kept;
        for (const JSONValue& element : *elements) {
            // Only accepted elements count towards the limit: of one bad element followed by A, B
            // and C, A and B are kept. The key is taken for any array, so one without a usable
            // element gives an empty list rather than an absent one.
            if (kept.size() == SuiteSettings::maxMenuBarValues) break;
            if (auto ref = MetricRef::fromJson(element)) kept.push_back(std::move(*ref));
        }
        settings.menuBarValues = std::move(kept);
        return true;
    });
    takeKey(rest, keyFloatingVisible, [&](const JSONValue& v) {
        if (v.asBoolean() == nullptr) return false;
        settings.floatingVisible = *v.asBoolean();
        return true;
    });
    takeKey(rest, keyFloatingExpanded, [&](const JSONValue& v) {
        if (v.asBoolean() == nullptr) return false;
        settings.floatingExpanded = *v.asBoolean();
        return true;
    });
    takeKey(rest, keyFloatingTopLeft, [&](const JSONValue& v) {
        const JSONValue::Array* pair = v.asArray();
        // Exactly two elements are needed: [10] or [10, 20, 30] leaves the field unset and the key
        // among the unknown ones.
        if (pair == nullptr || pair->size() != 2) return false;
        std::optional<double> x = (*pair)[0].numeric();
        std::optional<double> y = (*pair)[1].numeric();
        if (!x || !y) return false;
        settings.floatingTopLeft = SuiteSettings::Point{*x, *y};
        return true;
    });
    takeKey(rest, keyStatusItemPosition, [&](const JSONValue& v) {
        std::optional<double> position = v.numeric();
        if (!position) return false;
        settings.statusItemPosition = *position;
        return true;
    });
    return settings;
}

// Applies the change of one field from `base` to `changed` onto `target`.
template <class T>
void applyChange(T& target, const T& base, const T& changed) {
    // With false in both `base` and `changed`, a true that another member stored in `target`
    // survives. Where both sides changed the same field, `changed` wins.
    if (!(base == changed)) target = changed;
}

}  // namespace

SuiteSettings SuiteSettings::decode(std::string_view bytes) {
    std::optional<JSONValue> value = JSONValue::parse(bytes);
    if (!value) return {};
    return fromObject(*value).value_or(SuiteSettings{});
}

std::string SuiteSettings::encode() const {
    nlohmann::json object = nlohmann::json::object();
    // Unknown keys go in first so that typed fields replace a rejected value under the same name.
    // A "floatingVisible" holding a string is thus written as a boolean, while a rejected
    // "floatingTopLeft" survives as long as that field is unset.
    for (const auto& [key, value] : unknown) object[key] = value.toJson();
    if (menuBarValues) {
        nlohmann::json refs = nlohmann::json::array();
        // Decoding keeps no more than this many, so a longer list in memory is cut here as well.
        for (std::size_t i = 0; i < menuBarValues->size() && i < maxMenuBarValues; ++i) {
            refs.push_back((*menuBarValues)[i].toJson());
        }
        object[keyMenuBarValues] = std::move(refs);
    }
    // Both flags are written even at their defaults, unlike the optional fields, which add no key
    // while unset.
    object[keyFloatingVisible] = floatingVisible;
    object[keyFloatingExpanded] = floatingExpanded;
    if (floatingTopLeft) object[keyFloatingTopLeft] = nlohmann::json::array({floatingTopLeft->x, floatingTopLeft->y});
    if (statusItemPosition) object[keyStatusItemPosition] = *statusItemPosition;
    return quorvel::writeJson(object);
}

SuiteSettingsRead SuiteSettings::readFile(const SuiteFolder& folder) {
    SuiteSettingsRead result;
    // One byte past the limit tells a file that is too long.
    SafeRead read = GlanceStore::safeRead(folder.settingsURL().string(), readLimit + 1);
    if (read.isMissing()) return result;
    if (read.isFailure()) {
        result.status = SuiteSettingsRead::Status::unusable;
        result.reason = read.reason();
        return result;
    }
    std::string_view bytes = read.bytes();
    if (bytes.empty()) return result;
    // The read asks for up to 65537 bytes: a file of 65536 still passes, and one more byte marks
    // it as too long.
    if (bytes.size() > static_cast<std::size_t>(readLimit)) {
        result.status = SuiteSettingsRead::Status::unusable;
        result.reason = "longer than 65536 bytes";
        // Decoded from the bytes up to the limit, which normally are no
        // complete document.
        result.settings = decode(bytes.substr(0, static_cast<std::size_t>(readLimit)));
        return result;
    }
    // Parsed in two steps here because decode() returns the defaults for either failure, which
    // would hide which of the two reasons applies.
    std::optional<JSONValue> value = JSONValue::parse(bytes);
    std::optional<SuiteSettings> settings = value ? fromObject(*value) : std::nullopt;
    if (!settings) {
        result.status = SuiteSettingsRead::Status::unusable;
        result.reason = value ? "not a JSON object" : "not JSON";
        return result;
    }
    result.status = SuiteSettingsRead::Status::loaded;
    result.settings = std::move(*settings);
    return result;
}

SuiteSettings SuiteSettings::read(const SuiteFolder& folder) {
    return readFile(folder).settings;
}

SuiteSettings SuiteSettings::merged(const SuiteSettings& current, const SuiteSettings& base,
                                    const SuiteSettings& changed) {
    SuiteSettings result = current;
    // Clearing an optional field is a change too: set in `base` and absent in `changed`, it ends
    // up absent in the result.
    applyChange(result.menuBarValues, base.menuBarValues, changed.menuBarValues);
    applyChange(result.floatingVisible, base.floatingVisible, changed.floatingVisible);
    applyChange(result.floatingExpanded, base.floatingExpanded, changed.floatingExpanded);
    applyChange(result.floatingTopLeft, base.floatingTopLeft, changed.floatingTopLeft);
    applyChange(result.statusItemPosition, base.statusItemPosition, changed.statusItemPosition);
    // A key in `base` but not in `changed` was removed by this writer. A key found only in
    // `current` came from another member, and neither loop touches it.
    for (const auto& [key, value] : base.unknown) {
        if (!changed.unknown.contains(key)) result.unknown.erase(key);
    }
    for (const auto& [key, value] : changed.unknown) {
        // Copies only keys that are new or have a different value. Copying all of them would put
        // this writer's old values over newer ones from other members.
        auto before = base.unknown.find(key);
        if (before == base.unknown.end() || !(before->second == value)) result.unknown[key] = value;
    }
    return result;
}

void SuiteSettings::write(const SuiteFolder& folder, const SuiteSettings& base) const {
    // The byte limit is the one readFile() applies, so writer and readers agree on what is too
    // long.
    const quorvel::LockedJsonDocument document(folder.settingsURL(),
                                               {static_cast<std::size_t>(readLimit), JSONValue::maxDepth});
    try {
        // Under the lock, against the file as it is now: only this writer's
        // changes go in, so every other member's survive.
        document.update([&](const nlohmann::json& current) -> std::optional<std::string> {
            std::optional<JSONValue> value = JSONValue::fromJson(current);
            // A current document that yields no settings is treated as the defaults, and this
            // writer's changes are applied to those.
            SuiteSettings now = value ? fromObject(*value).value_or(SuiteSettings{}) : SuiteSettings{};
            return merged(now, base, *this).encode();
        });
    } catch (const quorvel::JsonDocumentRefused& refused) {
        // Only the refusal is translated; other exceptions from update() reach the caller as they
        // are.
        throw SuiteSettingsError("settings.json left as it is: " + refused.reason());
    }
}

}  // namespace quorvel::suite
