#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brenlix {

// The one formatter of byte counts, memory sizes and rates. C locale always.
namespace ByteFormat {

std::string string(std::uint64_t bytes);            // decimal: 512 B, 38 KB, 14.2 GB
std::string signedString(std::int64_t bytes);       // U+2212 minus for negatives
std::string memory(std::uint64_t bytes);            // binary: 812 MB, 3.27 GB
std::string rate(std::optional<double> perSecond);  // "2 KB/s", or "—" when absent

struct Parts {
    std::string value;
    std::string unit;
    bool operator==(const Parts&) const = default;
};
Parts parts(std::uint64_t bytes, bool memory);

}  // namespace ByteFormat
}  // namespace brenlix
