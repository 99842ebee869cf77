// Feeds arbitrary bytes to the glance decoder. The first byte picks the file
// name. Beyond "no crash", it checks what the readers rely on: a valid record
// obeys its own rules, re-encodes, and its encoding is a fixed point; every
// refusal carries one of the fixed reason texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "QuorvelSuite/GlanceCodec.h"

using namespace quorvel::suite;

namespace {

// The detail may be a view without a terminating zero, so its length is passed along with it.
// Aborting is what makes the fuzzer record the input as a crash.
[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "glance decoder fuzz: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The texts are compared whole, so a reason reworded or added in the decoder must be changed here
// too, or the first input that triggers it counts as a failure.
const std::set<std::string>& reasons() {
    static const std::set<std::string> texts{"size: at most 2,048 bytes",
                                             "JSON",
                                             "an object",
                                             "contract: integer >= 1",
                                             "app: catalog id",
                                             "app equals file name",
                                             "hosting: boolean",
                                             "state",
                                             "at: required number",
                                             "ttl: 3-60",
                                             "ttl: integer",
                                             "level",
                                             "metrics: 0-4",
                                             "metric: an object",
                                             "metric id length",
                                             "metric id charset",
                                             "label: 1-16 scalars",
                                             "unit: 0-6 scalars",
                                             "label: no / or \\",
                                             "label: no control characters",
                                             "label: no bidi formatting",
                                             "unit: no / or \\",
                                             "unit: no control characters",
                                             "unit: no bidi formatting",
                                             "value: closed state-word list",
                                             "value: finite number",
                                             "value: at most 2 decimals",
                                             "metric ids unique"};
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string names[] = {"brenlix.json", "tamsel.json", "orvik.json",  "kesmar.json",
                                        "fulbo.json",   "wendi.json",  "pellin.json", "other.json"};
    // Testing for size 0 first keeps data[0] from being read on empty input, which uses the first
    // name. Otherwise the byte is taken modulo 8: 10 picks index 2, orvik.json. The order of the
    // names matters to saved inputs, because moving one changes what their first byte means.
    const std::string& fileName = names[size == 0 ? 0 : data[0] % 8];
    // The selecting byte is not part of the record, so a one-byte input also decodes an empty
    // text.
    const std::string_view bytes =
        size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);

    const GlanceReadResult result = GlanceCodec::decode(bytes, fileName);
    switch (result.kind()) {
        case GlanceReadResult::Kind::invalid:
            if (!reasons().contains(*result.reason())) fail("unknown reason", *result.reason());
            return 0;
        case GlanceReadResult::Kind::skipped:
            // Contract 1 has to be decoded or refused with a reason; skipping is reserved for 2
            // and above.
            if (*result.contract() < 2) fail("skipped contract below 2", bytes);
            return 0;
        case GlanceReadResult::Kind::valid:
            break;
    }

    // Both other kinds have returned by now, so the record is present and can be dereferenced.
    const GlanceRecord& record = *result.record();
    // Runs the rule check on its own over a record the decoder accepted. Any text it returns means
    // the two disagree about what is valid.
    if (auto problem = GlanceCodec::problem(record)) fail("valid record breaks a rule", *problem);
    // The app in the record has to map back to the name it was read under, so one app's file
    // cannot carry another's record.
    if (glanceFileName(record.app) != fileName) fail("valid record under a foreign name", fileName);

    // Declared outside the try block because the round trip below still needs the text.
    std::string encoded;
    try {
        encoded = GlanceCodec::encode(record);
    } catch (const GlanceValidationError& error) {
        // Number texts may grow ("1e5" is written 100000); nothing else may refuse.
        if (error.reason != "size: at most 2,048 bytes") fail("valid record not encodable", error.reason);
        // Without an encoded text there is nothing left to compare, so this input ends as a pass.
        return 0;
    }
    // The same file name is used again, since decoding also checks the app against it.
    const GlanceReadResult again = GlanceCodec::decode(encoded, fileName);
    if (!again.isValid()) fail("encoding does not decode", encoded);
    const GlanceRecord& reread = *again.record();
    // The sizes are compared along with at and ttl, so a metric lost or added on the way is caught
    // here.
    if (reread.at != record.at || reread.ttl != record.ttl || reread.metrics.size() != record.metrics.size()) {
        fail("encoding changed the record", encoded);
    }
    // Encoding a second time must give identical text, which exposes a number whose written form
    // keeps shifting. This call is outside the try block, so a refusal here also stops the run:
    // text that was encoded once has to encode again.
    if (GlanceCodec::encode(reread) != encoded) fail("encoding is not a fixed point", encoded);
    return 0;
}
