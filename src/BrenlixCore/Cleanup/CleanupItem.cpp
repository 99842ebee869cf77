/*
 * Converts cleanup items and their two enums to the text used in JSON. Each enum has a writer and
 * a parser that must agree on spelling, so a changed word has to change in both; toJson uses the
 * writers together with fileUrlString.
 */
#include "BrenlixCore/Cleanup/CleanupItem.h"

namespace brenlix {

std::string_view rawValue(CleanupKind kind) {
    switch (kind) {
        case CleanupKind::regenerable:
            return "regenerable";
        case CleanupKind::personal:
            return "personal";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "regenerable";
}

std::string_view rawValue(CleanupAction action) {
    switch (action) {
        case CleanupAction::deletePath:
            return "deletePath";
        case CleanupAction::deleteUnavailableSimulators:
            return "deleteUnavailableSimulators";
    }
    return "deletePath";
}

// The match is exact and case-sensitive: "Personal" gives nullopt, and the caller decides what
// that means.
std::optional<CleanupKind> cleanupKindFromRaw(std::string_view raw) {
    if (raw == "regenerable") return CleanupKind::regenerable;
    if (raw == "personal") return CleanupKind::personal;
    return std::nullopt;
}

std::optional<CleanupAction> cleanupActionFromRaw(std::string_view raw) {
    if (raw == "deletePath") return CleanupAction::deletePath;
    if (raw == "deleteUnavailableSimulators") return CleanupAction::deleteUnavailableSimulators;
    return std::nullopt;
}

std::string fileUrlString(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Bytes are read as unsigned so that the shift below gives a table index of 0 to 15, also for
    // bytes above 0x7F.
    for (unsigned char c : path.native()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            // A space (0x20) becomes "%20", and a UTF-8 "é" (C3 A9) becomes "%C3%A9", one escape
            // per byte.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

nlohmann::ordered_json toJson(const CleanupItem& item) {
    nlohmann::ordered_json out;
    out["id"] = item.id;
    out["title"] = item.title;
    out["detail"] = item.detail;
    out["url"] = fileUrlString(item.url);
    out["kind"] = rawValue(item.kind);
    out["action"] = rawValue(item.action);
    // The tests ask for presence, not value: a size of 0 and an isActive of false are still
    // written.
    if (item.size) out["size"] = *item.size;
    if (item.blockedReason) out["blockedReason"] = *item.blockedReason;
    if (item.note) out["note"] = *item.note;
    if (item.isActive) out["isActive"] = *item.isActive;
    if (item.requiresExisting) out["requiresExisting"] = fileUrlString(*item.requiresExisting);
    return out;
}

}  // namespace brenlix
