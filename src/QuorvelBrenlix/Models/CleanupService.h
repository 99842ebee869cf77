#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/CleanupSession.h"
#include "Foundation/Executor.h"

namespace brenlix::app {

// What the cleanup model needs of the cleanup engine. Results are posted on
// `deliverOn`. clean() posts each `progress` call on `deliverOn` too, in
// order and before its result, so the last line is applied before the
// completion; `isCancelled` is asked on the engine's worker thread.
class CleanupService {
public:
    using CancelProbe = std::function<bool()>;
    using Progress = std::function<void(std::size_t position, const CleanupItem& item)>;

    virtual ~CleanupService() = default;
    virtual void measure(quorvel::Executor& deliverOn, std::function<void(MeasureResult)> done) = 0;
    virtual void homeUsage(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                           std::function<void(std::vector<FolderUsage>)> done) = 0;
    virtual void scanPersonal(quorvel::Executor& deliverOn, CancelProbe isCancelled,
                              std::function<void(std::vector<CleanupItem>)> done) = 0;
    // Synchronous, on the caller's thread.
    virtual CleanupApproval approve(std::vector<std::string> ids) const = 0;
    virtual void clean(std::vector<std::string> ids, CleanupApproval approval, DeleteMode mode,
                       quorvel::Executor& deliverOn, Progress progress, CancelProbe isCancelled,
                       std::function<void(CleanupReport)> done) = 0;
    // The folder-access probe for the home folder: nothing when it cannot tell.
    virtual std::optional<bool> fullDiskAccess() const = 0;
};

}  // namespace brenlix::app
