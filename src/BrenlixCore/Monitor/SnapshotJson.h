#pragma once

#include <string>
#include <string_view>

#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "BrenlixCore/Monitor/ProcessSample.h"
#include "Foundation/JsonRead.h"

namespace brenlix {

// A JSON value that does not hold the record: a required key missing, or a
// value of the wrong kind or range.
using SnapshotDecodeError = quorvel::jsonread::DecodeError;

// Records as JSON values with their field names as keys; absent values are
// left out. Dates are ISO 8601 texts, enumerations their raw values.
nlohmann::json toJson(const MonitorSnapshot& snapshot);
nlohmann::json toJson(const AppGroup& app);
nlohmann::json toJson(const HeavyProcess& process);
nlohmann::json toJson(const SystemStats& stats);
nlohmann::json toJson(const ProcessKey& key);
nlohmann::json toJson(const ProcessSample& sample);
nlohmann::json toJson(const AppGrouper::Identity& identity);

// The readers of the same keys; a missing optional key reads as absent.
// Throw SnapshotDecodeError.
MonitorSnapshot snapshotFromJson(const nlohmann::json& value);
AppGroup appGroupFromJson(const nlohmann::json& value);
HeavyProcess heavyProcessFromJson(const nlohmann::json& value);
SystemStats systemStatsFromJson(const nlohmann::json& value);
ProcessKey processKeyFromJson(const nlohmann::json& value);
ProcessSample processSampleFromJson(const nlohmann::json& value);
AppGrouper::Identity identityFromJson(const nlohmann::json& value);

// The snapshot text: pretty, sorted keys, "\/" escapes, no final newline.
// Throws quorvel::JsonEncodeError (a non-finite number).
std::string encodeSnapshot(const MonitorSnapshot& snapshot);
// Throws SnapshotDecodeError, also for text that is not JSON.
MonitorSnapshot decodeSnapshot(std::string_view text);

}  // namespace brenlix
