#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/ApprovalScanner.h"
#include "BrenlixCore/Cleanup/Cleaner.h"
#include "BrenlixCore/Cleanup/CleanupCatalog.h"
#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "BrenlixCore/Cleanup/CleanupReport.h"
#include "BrenlixCore/Cleanup/DiskSpace.h"
#include "BrenlixCore/Cleanup/FileOperations.h"
#include "BrenlixCore/Monitor/ProcessReader.h"
#include "Foundation/Clock.h"
#include "Foundation/Executor.h"
#include "Foundation/SerialExecutor.h"

namespace brenlix {

// A single-use permission to clean exactly `ids`, in that order. Only a
// session makes approvals, and only the session that made one accepts it.
class CleanupApproval {
public:
    struct Token {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        bool operator==(const Token&) const = default;
        auto operator<=>(const Token&) const = default;
    };

    const Token& nonce() const { return nonce_; }
    const Token& session() const { return session_; }
    const std::vector<std::string>& ids() const { return ids_; }

private:
    friend class CleanupSession;
    CleanupApproval(Token nonce, Token session, std::vector<std::string> ids)
            : nonce_(nonce), session_(session), ids_(std::move(ids)) {}
    Token nonce_;
    Token session_;
    std::vector<std::string> ids_;
};

struct MeasureResult {
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
    std::vector<CleanupItem> regenerable;  // catalog order
    // Why nothing is offered at all: the home folder cleanup may not touch.
    std::optional<std::string> refusal;
    std::uint64_t regenerableBytes() const;
    bool operator==(const MeasureResult&) const = default;
};

// One top-level folder of the home folder.
struct FolderUsage {
    std::string name;
    std::filesystem::path url;
    std::uint64_t bytes = 0;
    int unreadable = 0;
    const std::filesystem::path& id() const { return url; }
    bool operator==(const FolderUsage&) const = default;
};

// Where a session reads the machine: each left empty is the live one.
struct CleanupSources {
    const ProcessReader* processReader = nullptr;                  // the running system
    std::function<std::optional<DiskSpace::Volume>()> dataVolume;  // DiskSpace::dataVolume
    const quorvel::Clock* clock = nullptr;                         // quorvel::systemClock()
};

// The cleanup engine's entry point. It remembers every item it has offered,
// issues approvals, and cleans only offered items under an approval of its
// own. All state lives on its serial executor; approve() runs on the
// caller's thread (it reads only the fixed identity) and homeUsage() on an
// executor of its own (it reads only the fixed home), so neither waits for
// the main executor nor holds it up. Destroying the session stops a home
// listing at its next entry and waits for it.
//
// Each operation comes in two forms: one posts its result (and a clean's
// progress) on an executor the caller gives, so a UI never waits; the other
// returns a future, for tests and headless callers. The caller keeps the
// executor alive for as long as the session may post to it.
class CleanupSession {
public:
    using CancelProbe = std::function<bool()>;
    using Progress = Cleaner::Progress;
    template <class T>
    using Done = std::function<void(T)>;

    // The current user's home folder from the password database.
    explicit CleanupSession(std::shared_ptr<FileOperations> fileOperations);
    CleanupSession(std::filesystem::path home, std::shared_ptr<FileOperations> fileOperations,
                   CleanupSources sources = {});
    ~CleanupSession();
    CleanupSession(const CleanupSession&) = delete;
    CleanupSession& operator=(const CleanupSession&) = delete;

    const std::filesystem::path& home() const { return home_; }

    std::future<MeasureResult> measure();
    std::future<std::vector<FolderUsage>> homeUsage(CancelProbe isCancelled = {});
    std::future<std::vector<CleanupItem>> scanPersonal(CancelProbe isCancelled = {});

    CleanupApproval approve(std::vector<std::string> ids) const;

    // Cleans the known items among `ids` under `approval`; `progress` and
    // `isCancelled` are called on the session's own thread.
    std::future<CleanupReport> clean(std::vector<std::string> ids, CleanupApproval approval, DeleteMode mode,
                                     Progress progress = {}, CancelProbe isCancelled = {});

    // The same operations, delivering through `deliverOn`. Cancel probes are
    // asked on the session's threads; progress and results run on `deliverOn`.
    void measure(quorvel::Executor& deliverOn, Done<MeasureResult> done);
    void homeUsage(quorvel::Executor& deliverOn, Done<std::vector<FolderUsage>> done, CancelProbe isCancelled = {});
    void scanPersonal(quorvel::Executor& deliverOn, Done<std::vector<CleanupItem>> done, CancelProbe isCancelled = {});
    void clean(std::vector<std::string> ids, CleanupApproval approval, DeleteMode mode, quorvel::Executor& deliverOn,
               Done<CleanupReport> done, Progress progress = {}, CancelProbe isCancelled = {});

    // The reason given for ids this session never offered.
    static constexpr const char* notOfferedReason = "Not offered by this cleanup session; nothing was touched";

private:
    MeasureResult measureNow();
    std::vector<CleanupItem> scanNow(const CancelProbe& isCancelled);
    CleanupReport cleanNow(const std::vector<std::string>& ids, const CleanupApproval& approval, DeleteMode mode,
                           const Progress& progress, const CancelProbe& isCancelled);
    std::optional<DiskSpace::Volume> volumeNow() const;
    std::optional<std::string> consume(const CleanupApproval& approval, const std::vector<std::string>& ids);
    std::vector<CleanupItem> withSizes(std::vector<CleanupItem> items) const;
    CleanupReport refusalReport(DeleteMode mode, std::string text) const;

    std::filesystem::path home_;
    CleanupSources sources_;
    std::optional<std::string> homeRefusal_;  // a home that offers nothing
    CleanupCatalog catalog_;
    ApprovalScanner scanner_;
    Cleaner cleaner_;
    CleanupApproval::Token identity_;
    std::map<std::string, CleanupItem> known_;
    std::set<CleanupApproval::Token> usedApprovals_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<quorvel::SerialExecutor> homeExecutor_;
    std::unique_ptr<quorvel::SerialExecutor> executor_;  // last: stopped first
};

// 128 bits from the system's secure random source (getrandom(2)).
CleanupApproval::Token secureRandomToken();

}  // namespace brenlix

template <>
struct std::hash<brenlix::CleanupApproval::Token> {
    std::size_t operator()(const brenlix::CleanupApproval::Token& token) const noexcept {
        return std::hash<std::uint64_t>{}(token.high) ^ (std::hash<std::uint64_t>{}(token.low) * 0x9E3779B97F4A7C15ull);
    }
};
