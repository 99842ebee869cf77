#pragma once

#include <string>

namespace brenlix::linuxfs {

// The real user's home folder from the password database ($HOME is never
// read); empty when the database has no entry.
std::string passwordDatabaseHome();

}  // namespace brenlix::linuxfs
