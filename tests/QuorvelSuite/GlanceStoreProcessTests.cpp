#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "QuorvelSuite/GlanceStore.h"
#include "QuorvelSuite/SuiteTestSupport.h"

namespace quorvel::suite {
namespace {

TEST(GlanceStoreProcesses, ReaderNeverSeesAHalfWrittenRecord) {
    testing::TemporaryFolder temp;
    const SuiteFolder folder(temp.path() / "Suite");
    folder.prepare();
    const GlanceStore store(folder);

    testing::HelperProcess writer("glance_writer", {folder.url().native(), "1000000"});
    ASSERT_EQ(writer.readLine(), "ready");

    // The writer keeps replacing the file, alternating a record without
    // metrics and a longer one with four, until its input closes. The reads
    // go on until both kinds were seen, so that reads met replacements.
    constexpr int reads = 3000;
    const auto deadline = std::chrono::steady_clock::now() + testing::patience;
    int shortSeen = 0, longSeen = 0;
    for (int i = 0; i < reads || ((shortSeen == 0 || longSeen == 0) && std::chrono::steady_clock::now() < deadline);
         ++i) {
        const auto result = store.read(SuiteApp::brenlix);
        ASSERT_TRUE(result.has_value()) << "the file vanished at read " << i;
        ASSERT_TRUE(result->isValid()) << "read " << i << ": " << result->reason().value_or("skipped");
        const std::size_t metrics = result->record()->metrics.size();
        ASSERT_TRUE(metrics == 0 || metrics == 4) << metrics;
        (metrics == 0 ? shortSeen : longSeen) += 1;
    }
    writer.closeInput();
    const std::string writes = writer.readLine();
    ASSERT_EQ(writer.wait(), 0);
    EXPECT_GE(std::stol(writes), 1);
    EXPECT_GT(shortSeen, 0);
    EXPECT_GT(longSeen, 0);
    RecordProperty("writes", writes);
    RecordProperty("shortSeen", shortSeen);
    RecordProperty("longSeen", longSeen);
}

}  // namespace
}  // namespace quorvel::suite
