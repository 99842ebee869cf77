#pragma once

#include <map>
#include <optional>
#include <string>

namespace brenlix::app {

// Environment variables by name, passed in so that launch and settings can
// be exercised with chosen values.
using Environment = std::map<std::string, std::string>;

// This process's environment.
Environment processEnvironment();

// The value of `name`, or nothing when it is not set.
std::optional<std::string> environmentValue(const Environment& environment, const std::string& name);

}  // namespace brenlix::app
