#pragma once

#include <ctime>
#include <string>
#include <variant>

#include "BrenlixCore/Cleanup/FileOperations.h"
#include "BrenlixCore/Cleanup/Linux/Descriptors.h"
#include "BrenlixCore/Cleanup/Linux/LiveFileOperations.h"

namespace brenlix::linuxfs {

// A Trash folder ready for one move: its files/ and info/ folders.
struct TrashDirectory {
    UniqueFd files;
    UniqueFd info;
    std::string topdir;  // empty for the home trash
};

// RFC 2396 escaping of a path for the Path key of a .trashinfo file:
// unreserved characters and "/" stay, every other byte becomes %XX.
std::string percentEncodePath(const std::string& path);

// The whole .trashinfo text; the deletion date is local time.
std::string trashInfoText(const std::string& pathValue, std::time_t deletedAt);

// The home trash ($dataHome/Trash) when it lies on `device`; nothing is
// created when it does not. Holds an error text when it cannot be used;
// `onDevice` tells whether the home trash belongs to `device` at all. The
// trash folder (a link's target counts), files/ and info/ must be owned by
// `uid` and writable by no one else.
std::variant<TrashDirectory, std::string> openHomeTrash(const std::string& dataHome, std::uint64_t device, unsigned uid,
                                                        bool& onDevice);

// $topdir/.Trash/$uid when .Trash is a sticky folder and not a link, else
// $topdir/.Trash-$uid; both, and their files/ and info/, must be real
// folders on `device` owned by `uid` and writable by no one else.
std::variant<TrashDirectory, std::string> openTopdirTrash(const std::string& topdir, std::uint64_t device,
                                                          unsigned uid);

// The name an item gets in files/: the original name, then "name.2.ext",
// "name.3.ext", ...; shortened so that the .trashinfo name fits.
std::string trashCandidateName(const std::string& leaf, unsigned attempt);

void moveToTrash(const DeletionTarget& target, const TrashSettings& settings, const OperationMoment& moment = {});

}  // namespace brenlix::linuxfs
