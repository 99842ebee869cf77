// Any bytes as "settings.json": decoding never fails or crashes, encoding
// what was decoded never throws, and the written text reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Foundation/JsonWriter.h"
#include "QuorvelSuite/JSONValue.h"
#include "QuorvelSuite/SuiteSettings.h"

using quorvel::suite::JSONValue;
using quorvel::suite::SuiteSettings;

namespace {

// Compares field by field, so a new setting is covered by the round trip only once it is added
// here.
bool sameFields(const SuiteSettings& a, const SuiteSettings& b) {
    return a.menuBarValues == b.menuBarValues && a.floatingVisible == b.floatingVisible &&
           a.floatingExpanded == b.floatingExpanded && a.floatingTopLeft == b.floatingTopLeft &&
           a.statusItemPosition == b.statusItemPosition;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const SuiteSettings decoded = SuiteSettings::decode(bytes);
    // The list is optional, and the limit applies only when it is present.
    if (decoded.menuBarValues && decoded.menuBarValues->size() > SuiteSettings::maxMenuBarValues) std::abort();
    const std::string encoded = decoded.encode();
    const SuiteSettings again = SuiteSettings::decode(encoded);
    if (!sameFields(decoded, again)) std::abort();
    // Comparing the texts as well catches output that differs although the fields compare equal.
    if (again.encode() != encoded) std::abort();

    // A separate check of the JSON layer on the same bytes, for input that parses. It compares
    // values and not text, because spacing in the input need not survive writing.
    if (auto value = JSONValue::parse(bytes)) {
        auto written = JSONValue::parse(quorvel::writeJson(value->toJson()));
        if (!written || !(*written == *value)) std::abort();
    }
    return 0;
}
