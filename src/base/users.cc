/*
 * Looks up passwd and group entries through the reentrant C library calls, which fill a
 * caller-supplied buffer; lookupPasswd holds the buffer-growing loop for both the name and the uid
 * lookup, taking the actual call as a callable. A missing entry and a failed call both give
 * std::nullopt.
 */
#include "base/users.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <vector>

namespace tessaly {

namespace {
template <class Call>
std::optional<UserEntry> lookupPasswd(Call call) {
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* res = nullptr;
  for (;;) {
    int rc = call(&pw, buf.data(), buf.size(), &res);
    // ERANGE doubles the buffer from 16 KiB while it is under 4 MiB; past that, ERANGE falls
    // through to nullopt.
    if (rc == ERANGE && buf.size() < (1u << 22)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || res == nullptr) return std::nullopt;
    // The string fields point into buf, which is freed on return, so home is copied into the
    // entry.
    return UserEntry{pw.pw_uid, pw.pw_gid, pw.pw_dir ? pw.pw_dir : ""};
  }
}
}  // namespace

std::optional<UserEntry> lookupUser(std::string_view name) {
  std::string n(name);
  // A name with an embedded NUL would be cut short by c_str(), so it is rejected, as is an empty
  // name.
  if (n.empty() || n.find('\0') != std::string::npos) return std::nullopt;
  return lookupPasswd([&](struct passwd* pw, char* b, size_t l, struct passwd** r) {
    return getpwnam_r(n.c_str(), pw, b, l, r);
  });
}

std::optional<UserEntry> lookupUserById(uid_t uid) {
  return lookupPasswd([&](struct passwd* pw, char* b, size_t l, struct passwd** r) {
    return getpwuid_r(uid, pw, b, l, r);
  });
}

std::optional<gid_t> lookupGroup(std::string_view name) {
  std::string n(name);
  if (n.empty() || n.find('\0') != std::string::npos) return std::nullopt;
  std::vector<char> buf(16384);
  struct group gr;
  struct group* res = nullptr;
  for (;;) {
    int rc = getgrnam_r(n.c_str(), &gr, buf.data(), buf.size(), &res);
    if (rc == ERANGE && buf.size() < (1u << 22)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || res == nullptr) return std::nullopt;
    return gr.gr_gid;
  }
}

}  // namespace tessaly
