// The ownership rule on open descriptors; see ownership.h for why.
#include "base/ownership.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/users.h"

namespace tessaly {

std::expected<Ownership, Error> getChown(const std::string& username, const std::string& groupname,
                                         std::uint32_t mode) {
  Ownership own;
  own.mode = mode;
  own.uid = geteuid();
  own.gid = getegid();
  // Compat entries ("+name", "-name") never count as users or groups.
  auto compat = [](const std::string& n) { return !n.empty() && (n[0] == '+' || n[0] == '-'); };
  if (!username.empty()) {
    auto u = compat(username) ? std::nullopt : lookupUser(username);
    if (!u) return std::unexpected(Error("user: unknown user " + username));
    own.uid = u->uid;
  }
  if (!groupname.empty()) {
    auto g = compat(groupname) ? std::nullopt : lookupGroup(groupname);
    if (!g) return std::unexpected(Error("group: unknown group " + groupname));
    own.gid = *g;
  }
  return own;
}

mode_t permissionFromMode(std::uint32_t mode) {
  mode_t perm = static_cast<mode_t>(mode & 0777);
  // For example, mode 0x800755 gives 0755 plus set-user-id, that is 04755.
  if (mode & 0x800000) perm |= S_ISUID;
  if (mode & 0x400000) perm |= S_ISGID;
  if (mode & 0x100000) perm |= S_ISVTX;
  return perm;
}

namespace {

Error writeAll(int fd, const std::string& path, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // An interrupted write is retried with the same remaining bytes; short writes are finished
      // by the loop.
      if (errno == EINTR) continue;
      return Error::sys("write", path, errno);
    }
    // A regular file accepts at least one byte or fails; zero means no room.
    if (n == 0) return Error::sys("write", path, ENOSPC);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Error();
}

}  // namespace

Error writeOwned(std::span<const OutputFile> files, const Ownership& own, std::size_t* written) {
  // The count is reset first, so it reflects only this call even when the first open fails.
  if (written) *written = 0;
  const mode_t perm = permissionFromMode(own.mode);
  std::vector<int> fds;
  fds.reserve(files.size());
  auto closeRest = [&](std::size_t from) {
    for (std::size_t i = from; i < fds.size(); ++i) ::close(fds[i]);
  };

  Error err;
  // A file is added to `fds` only once it is open, so `fds[i]` always belongs to `files[i]`, which
  // the later error messages rely on.
  for (const OutputFile& f : files) {
    int fd = ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                    perm);
    if (fd < 0) {
      err = Error::sys("open", f.path, errno);
      break;
    }
    fds.push_back(fd);
    if ((err = writeAll(fd, f.path, f.bytes))) break;
    if (written) ++*written;
  }
  // Ownership and mode are applied only after every file has been written, and each step stops at
  // its first failure.
  for (std::size_t i = 0; !err && i < fds.size(); ++i)
    if (::fchown(fds[i], own.uid, own.gid) != 0) err = Error::sys("chown", files[i].path, errno);
  // The mode is set after the owner because a change of owner can clear set-user-id and
  // set-group-id; fchmod also gives the exact bits, which the umask reduced at open.
  for (std::size_t i = 0; !err && i < fds.size(); ++i)
    if (::fchmod(fds[i], perm) != 0) err = Error::sys("chmod", files[i].path, errno);
  // On failure every open descriptor is closed and close errors are ignored, so the first error is
  // the one returned.
  if (err) {
    closeRest(0);
    return err;
  }
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // A close interrupted by a signal counts as done; any other close failure closes the remaining
    // descriptors and is returned.
    if (::close(fds[i]) != 0 && errno != EINTR) {
      err = Error::sys("close", files[i].path, errno);
      closeRest(i + 1);
      return err;
    }
  }
  return Error();
}

}  // namespace tessaly
