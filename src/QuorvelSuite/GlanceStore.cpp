/*
 * Keeps one file per app: writing encodes a record and hands the bytes to the atomic writer, while
 * reading passes through safeRead and leaves judging the bytes to GlanceCodec.
 */
#include "QuorvelSuite/GlanceStore.h"

#include "QuorvelSuite/AtomicWrite.h"
#include "QuorvelSuite/GlanceCodec.h"

namespace quorvel::suite {

void GlanceStore::write(const GlanceRecord& record) const {
    // Encoding comes first, so a record the codec refuses throws before the file is touched.
    const std::string bytes = GlanceCodec::encode(record);
    writeAtomically(folder.glanceURL(record.app), bytes, Durability::shortLived);
}

std::optional<GlanceReadResult> GlanceStore::read(SuiteApp app) const {
    const SafeRead result = safeRead(folder.glanceURL(app).native(), readLimit);
    switch (result.kind()) {
        case SafeRead::Kind::missing:
            return std::nullopt;
        case SafeRead::Kind::failure:
            return GlanceReadResult::invalid(result.reason());
        case SafeRead::Kind::data:
            break;
    }
    return GlanceCodec::decode(result.bytes(), glanceFileName(app));
}

std::map<SuiteApp, GlanceReadResult> GlanceStore::readAll() const {
    std::map<SuiteApp, GlanceReadResult> results;
    for (SuiteApp app : allCases<SuiteApp>()) {
        // A failed read still gets an entry, as an invalid result.
        if (auto result = read(app)) results.emplace(app, std::move(*result));
    }
    return results;
}

}  // namespace quorvel::suite
