#include "BrenlixCore/Cleanup/DiskSpace.h"

#include "Foundation/PasswordHome.h"

namespace brenlix::DiskSpace {

std::string dataVolumePath() {
    // The password database, not $HOME: the environment may point elsewhere.
    std::optional<std::string> home = quorvel::passwordDatabaseHome();
    if (home && !home->empty()) return std::move(*home);
    return "/";
}

std::optional<Volume> dataVolume() {
    if (auto home = volume(dataVolumePath())) {
        return home;
    }
    return volume("/");
}

}  // namespace brenlix::DiskSpace
