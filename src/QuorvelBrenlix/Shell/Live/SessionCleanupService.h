#pragma once

#include <memory>

#include "BrenlixCore/Cleanup/CleanupSession.h"
#include "QuorvelBrenlix/Models/CleanupService.h"

namespace brenlix::app {

// The live service: one cleanup session for the current user's home folder
// with the live file operations.
std::unique_ptr<CleanupService> makeSessionCleanupService();
std::unique_ptr<CleanupService> makeSessionCleanupService(std::unique_ptr<CleanupSession> session);

}  // namespace brenlix::app
