/*
 * Converts monitor records to JSON values and back, and whole snapshots to and from text. Each
 * toJson overload has a reader for the same keys, and nested records go through their own pair, so
 * a key changed on one side must change on the other. Writers leave absent optionals out, while
 * readers fetch required fields through helpers that throw and optional ones through helpers that
 * may give nothing. A decoding error leaves through the exception, so no partly filled record
 * reaches the caller.
 */
#include "BrenlixCore/Monitor/SnapshotJson.h"

#include <nlohmann/json.hpp>

#include "Foundation/IsoDate.h"
#include "Foundation/JsonRead.h"
#include "Foundation/JsonWriter.h"

namespace brenlix {
namespace {

using nlohmann::json;

// Leaves the key out instead of writing null, so absent stays distinct from a measured 0: a
// cpuPercent of 0 is written, an unmeasured one is not.
void putOptional(json& object, const char* key, const std::optional<double>& value) {
    if (value) object[key] = *value;
}

void putOptional(json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

namespace read = quorvel::jsonread;

// Finds a required nested value. Null counts as missing, so {"system": null} fails with "missing
// key: system". The reference points into the given value, which must outlive it.
const json& member(const json& value, const char* key) {
    const json& object = read::object(value);
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) throw SnapshotDecodeError(std::string("missing key: ") + key);
    return *found;
}

// Like member(), but a missing or null key gives a null pointer instead of an error. The pointer
// is valid as long as the given value is.
const json* optionalMember(const json& value, const char* key) {
    const json& object = read::object(value);
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// This and the following helpers check that the value is an object before looking up the key, then
// leave the conversion to the shared JSON reader, so a bad kind or range ends in a decode error.
std::uint64_t requiredUnsigned(const json& object, const char* key) {
    return read::required<std::uint64_t>(read::object(object), key);
}
std::int64_t requiredSigned(const json& object, const char* key) {
    return read::required<std::int64_t>(read::object(object), key);
}
std::int32_t requiredInt32(const json& object, const char* key) {
    return read::required<std::int32_t>(read::object(object), key);
}
std::string requiredString(const json& object, const char* key) {
    return read::required<std::string>(read::object(object), key);
}
// Absent is a valid result here and reaches the record as an empty optional, matching what
// putOptional leaves out.
std::optional<double> optionalDouble(const json& object, const char* key) {
    return read::optional<double>(read::object(object), key);
}
std::optional<std::string> optionalString(const json& object, const char* key) {
    return read::optional<std::string>(read::object(object), key);
}

// An empty array is accepted; a missing key, null or any other kind throws. The result refers into
// the given object, so callers can loop over it without a copy.
const json& requiredArray(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_array()) throw SnapshotDecodeError(std::string("wrong type: ") + key);
    return value;
}

// Converts one array element to a pid. An element such as 3000000000 does not fit 32 bits and is
// refused rather than wrapped to a negative pid.
std::int32_t pidValue(const json& value, const char* key) {
    // The array's members go through the same checked conversion as a member.
    const json holder = json{{key, value}};
    return read::required<std::int32_t>(holder, key);
}

}  // namespace

// The order of assignments does not shape the result, because nlohmann's default object type keeps
// its keys sorted.
json toJson(const AppGroup& app) {
    json object = json::object();
    putOptional(object, "bundlePath", app.bundlePath);
    putOptional(object, "cpuPercent", app.cpuPercent);
    putOptional(object, "diskReadPerSecond", app.diskReadPerSecond);
    putOptional(object, "diskWritePerSecond", app.diskWritePerSecond);
    object["footprint"] = app.footprint;
    object["id"] = app.id;
    object["name"] = app.name;
    // Created before the loop so that a group without pids still writes an empty array, which
    // appGroupFromJson() requires.
    object["pids"] = json::array();
    for (std::int32_t pid : app.pids) object["pids"].push_back(pid);
    return object;
}

// parentName is the one optional field: a process whose parent's name is unknown still writes its
// parentPID.
json toJson(const HeavyProcess& process) {
    json object = json::object();
    object["footprint"] = process.footprint;
    object["name"] = process.name;
    putOptional(object, "parentName", process.parentName);
    object["parentPID"] = process.parentPID;
    object["pid"] = process.pid;
    return object;
}

// Loads, rates and GPU use may be unmeasured and are then left out; the byte counts are written
// even when 0, since the reader requires them.
json toJson(const SystemStats& stats) {
    json object = json::object();
    putOptional(object, "cpuLoad", stats.cpuLoad);
    object["diskFree"] = stats.diskFree;
    putOptional(object, "diskReadPerSecond", stats.diskReadPerSecond);
    object["diskTotal"] = stats.diskTotal;
    putOptional(object, "diskWritePerSecond", stats.diskWritePerSecond);
    putOptional(object, "gpuUtilization", stats.gpuUtilization);
    object["memoryCompressed"] = stats.memoryCompressed;
    object["memoryTotal"] = stats.memoryTotal;
    object["memoryUsed"] = stats.memoryUsed;
    object["memoryWired"] = stats.memoryWired;
    // The raw text is copied into a std::string for the JSON value. It must stay one that
    // memoryPressureFromRaw() recognises, or stored snapshots stop decoding.
    object["pressure"] = std::string(rawValue(stats.pressure));
    object["swapUsed"] = stats.swapUsed;
    object["thermal"] = std::string(rawValue(stats.thermal));
    return object;
}

// The arrays keep the snapshot's order, so the ranking of apps and heavy processes survives a
// round trip. Both are created before their loops and are present even when empty.
json toJson(const MonitorSnapshot& snapshot) {
    json object = json::object();
    object["apps"] = json::array();
    for (const AppGroup& app : snapshot.apps) object["apps"].push_back(toJson(app));
    object["date"] = quorvel::formatIso8601(snapshot.date);
    object["heavyProcesses"] = json::array();
    for (const HeavyProcess& process : snapshot.heavyProcesses) object["heavyProcesses"].push_back(toJson(process));
    object["hiddenProcessCount"] = snapshot.hiddenProcessCount;
    object["readableProcessCount"] = snapshot.readableProcessCount;
    object["system"] = toJson(snapshot.system);
    return object;
}

// startTime goes out with the pid because the pid alone does not tell a process from a later one
// that reuses it.
json toJson(const ProcessKey& key) {
    return json{{"pid", key.pid}, {"startTime", key.startTime}};
}

json toJson(const AppGrouper::Identity& identity) {
    json object = json{{"key", identity.key}, {"name", identity.name}};
    putOptional(object, "bundlePath", identity.bundlePath);
    putOptional(object, "icon", identity.icon);
    return object;
}

// Rates missing from a first pass are left out here, not written as 0.
json toJson(const ProcessSample& sample) {
    json object = json::object();
    object["key"] = toJson(sample.key);
    object["ppid"] = sample.ppid;
    object["name"] = sample.name;
    putOptional(object, "path", sample.path);
    putOptional(object, "argv0", sample.argv0);
    object["footprint"] = sample.footprint;
    putOptional(object, "cpuPercent", sample.cpuPercent);
    putOptional(object, "diskReadPerSecond", sample.diskReadPerSecond);
    putOptional(object, "diskWritePerSecond", sample.diskWritePerSecond);
    // The grouping identity is nested as an object of its own, or left out when the sample has
    // none.
    if (sample.app) object["app"] = toJson(*sample.app);
    return object;
}

// Reads the pids in array order without removing duplicates or sorting. One bad element fails the
// whole group.
AppGroup appGroupFromJson(const json& value) {
    AppGroup app;
    app.bundlePath = optionalString(value, "bundlePath");
    app.cpuPercent = optionalDouble(value, "cpuPercent");
    app.diskReadPerSecond = optionalDouble(value, "diskReadPerSecond");
    app.diskWritePerSecond = optionalDouble(value, "diskWritePerSecond");
    app.footprint = requiredUnsigned(value, "footprint");
    app.id = requiredString(value, "id");
    app.name = requiredString(value, "name");
    for (const json& pid : requiredArray(value, "pids")) app.pids.push_back(pidValue(pid, "pids"));
    return app;
}

// Takes the footprint as stored and does not compare it with heavyProcessThreshold.
HeavyProcess heavyProcessFromJson(const json& value) {
    HeavyProcess process;
    process.footprint = requiredUnsigned(value, "footprint");
    process.name = requiredString(value, "name");
    process.parentName = optionalString(value, "parentName");
    process.parentPID = requiredInt32(value, "parentPID");
    process.pid = requiredInt32(value, "pid");
    return process;
}

// Fields are converted one by one with no check between them, such as memoryUsed against
// memoryTotal.
SystemStats systemStatsFromJson(const json& value) {
    SystemStats stats;
    stats.cpuLoad = optionalDouble(value, "cpuLoad");
    stats.diskFree = requiredUnsigned(value, "diskFree");
    stats.diskReadPerSecond = optionalDouble(value, "diskReadPerSecond");
    stats.diskTotal = requiredUnsigned(value, "diskTotal");
    stats.diskWritePerSecond = optionalDouble(value, "diskWritePerSecond");
    stats.gpuUtilization = optionalDouble(value, "gpuUtilization");
    stats.memoryCompressed = requiredUnsigned(value, "memoryCompressed");
    stats.memoryTotal = requiredUnsigned(value, "memoryTotal");
    stats.memoryUsed = requiredUnsigned(value, "memoryUsed");
    stats.memoryWired = requiredUnsigned(value, "memoryWired");
    // An unrecognised raw value is an error, not a fallback to some default level, so a new level
    // needs its raw text known to the reader first. The same holds for thermal below.
    const auto pressure = memoryPressureFromRaw(requiredString(value, "pressure"));
    if (!pressure) throw SnapshotDecodeError("unknown \"pressure\"");
    stats.pressure = *pressure;
    stats.swapUsed = requiredUnsigned(value, "swapUsed");
    const auto thermal = thermalLevelFromRaw(requiredString(value, "thermal"));
    if (!thermal) throw SnapshotDecodeError("unknown \"thermal\"");
    stats.thermal = *thermal;
    return stats;
}

// Rebuilds the lists in stored order and does not sort them again, so the largest-first rule rests
// on the text that was written.
MonitorSnapshot snapshotFromJson(const json& value) {
    MonitorSnapshot snapshot;
    for (const json& app : requiredArray(value, "apps")) snapshot.apps.push_back(appGroupFromJson(app));
    const auto date = quorvel::parseIso8601(requiredString(value, "date"));
    if (!date) throw SnapshotDecodeError("\"date\" is not an ISO 8601 date");
    // Converts the parsed time to the tick of WallTime; any finer part is cut off, not rounded.
    snapshot.date = std::chrono::time_point_cast<WallTime::duration>(*date);
    for (const json& process : requiredArray(value, "heavyProcesses")) {
        snapshot.heavyProcesses.push_back(heavyProcessFromJson(process));
    }
    snapshot.hiddenProcessCount = requiredSigned(value, "hiddenProcessCount");
    snapshot.readableProcessCount = requiredSigned(value, "readableProcessCount");
    // member() gives the nested object itself, so a missing or null "system" fails before its
    // fields are read.
    snapshot.system = systemStatsFromJson(member(value, "system"));
    return snapshot;
}

ProcessKey processKeyFromJson(const json& value) {
    return ProcessKey{requiredInt32(value, "pid"), requiredUnsigned(value, "startTime")};
}

// Aggregate initialisation: the values must stand in the order in which Identity declares its
// fields. Swapping two of the texts would still compile.
AppGrouper::Identity identityFromJson(const json& value) {
    return AppGrouper::Identity{requiredString(value, "key"), requiredString(value, "name"),
                                optionalString(value, "bundlePath"), optionalString(value, "icon")};
}

// The nested key object is required, since a sample without pid and start time could not be
// matched to a process.
ProcessSample processSampleFromJson(const json& value) {
    ProcessSample sample;
    sample.key = processKeyFromJson(member(value, "key"));
    sample.ppid = requiredInt32(value, "ppid");
    sample.name = requiredString(value, "name");
    sample.path = optionalString(value, "path");
    sample.argv0 = optionalString(value, "argv0");
    sample.footprint = requiredUnsigned(value, "footprint");
    sample.cpuPercent = optionalDouble(value, "cpuPercent");
    sample.diskReadPerSecond = optionalDouble(value, "diskReadPerSecond");
    sample.diskWritePerSecond = optionalDouble(value, "diskWritePerSecond");
    // A missing or null "app" leaves the sample without an identity, but one that is present must
    // be complete: lacking "key" or "name", it fails the whole sample.
    if (const json* app = optionalMember(value, "app")) sample.app = identityFromJson(*app);
    return sample;
}

std::string encodeSnapshot(const MonitorSnapshot& snapshot) {
    return quorvel::writeJson(toJson(snapshot), quorvel::JsonStyle{.pretty = true, .escapeSlashes = true});
}

// Text that does not parse and JSON that lacks a field are reported through the same error type,
// so callers need one handler.
MonitorSnapshot decodeSnapshot(std::string_view text) {
    return snapshotFromJson(read::parse(text));
}

}  // namespace brenlix
