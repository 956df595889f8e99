// The local user and group databases, looked up by name through the
// reentrant C library calls (getpwnam_r, getgrnam_r, getpwuid_r).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

struct UserEntry {
  uid_t uid;
  gid_t gid;
  std::string home;
};

std::optional<UserEntry> lookupUser(std::string_view name);
std::optional<UserEntry> lookupUserById(uid_t uid);
std::optional<gid_t> lookupGroup(std::string_view name);

}  // namespace tessaly
