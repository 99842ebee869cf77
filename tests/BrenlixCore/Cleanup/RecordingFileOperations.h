#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/FileOperations.h"

namespace brenlix::cleanuptest {

// Records what it is asked to delete, deletes nothing; can be told to fail.
class RecordingFileOperations : public FileOperations {
public:
    struct Call {
        std::string operation;
        std::string realPath;
    };
    std::vector<Call> calls;
    std::optional<std::string> failWith;
    void moveToTrash(const DeletionTarget& target) override { record("trash", target); }
    void removePermanently(const DeletionTarget& target) override { record("remove", target); }

private:
    void record(const char* operation, const DeletionTarget& target) {
        calls.push_back({operation, target.realPath});
        if (failWith) throw FileOperationError(*failWith);
    }
};

}  // namespace brenlix::cleanuptest
