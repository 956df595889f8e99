// Resolving, creating and opening log-file candidates; every failure only
// skips the candidate.

#include "log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/path.h"
#include "base/users.h"

namespace tessaly::diaglog {

namespace {

std::optional<std::string> currentHome() {
  // The user database entry for the real user id comes first; an entry with an empty home falls
  // through to the environment.
  if (auto u = lookupUserById(getuid()); u && !u->home.empty()) return u->home;
  const char* home = std::getenv("HOME");
  const char* user = std::getenv("USER");
  // HOME is used only when both HOME and USER are non-empty.
  if (home && *home && user && *user) return std::string(home);
  return std::nullopt;
}

// Creates `dir` and its missing ancestors with 0777 under the umask. An
// existing directory (also through a symbolic link) is fine; anything else in
// the way fails.
bool makeDirs(const std::string& dir) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as a directory; any other
  // existing file makes the call fail.
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = dirName(dir);
  // Ancestors are created first; the climb stops once dirName returns its own input.
  if (parent != dir && !makeDirs(parent)) return false;
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  // Another process may create the directory between the stat and the mkdir; EEXIST is then
  // accepted if a directory now stands there.
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::expected<int, Error> openLogFile(const std::string& path) {
  int fd;
  do {
    // The open is retried when a signal interrupts it; any other failure is returned as an error.
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(Error::sys("open", path, errno));
  return fd;
}

std::optional<std::string> resolveLogPath(std::string_view candidate) {
  std::string path(candidate);
  if (!candidate.empty() && candidate[0] == '~') {
    std::size_t slash = candidate.find('/');
    // For "~bob/logs/x.log", the name is "bob" and the rest is "/logs/x.log"; for "~" alone, the
    // name is empty and the rest is "".
    std::string_view name =
        candidate.substr(1, slash == std::string_view::npos ? slash : slash - 1);
    std::string_view rest = slash == std::string_view::npos ? "" : candidate.substr(slash);
    std::optional<std::string> home;
    if (name.empty()) {
      home = currentHome();
    } else if (auto u = lookupUser(name); u && !u->home.empty()) {
      home = u->home;
    }
    if (!home) return std::nullopt;
    path = joinPath(*home, rest);
  }
  // A path without a leading "~" goes straight to this step; a failure here skips the candidate
  // just like a missing home.
  auto abs = absPath(path);
  if (!abs) return std::nullopt;
  return *abs;
}

std::optional<std::string> chooseLogFile(const std::vector<std::string>& candidates) {
  for (const auto& candidate : candidates) {
    auto path = resolveLogPath(candidate);
    if (!path) continue;
    struct stat st;
    // Directories are created only when the file cannot be stat'ed; an existing path goes straight
    // to the open test.
    if (::stat(path->c_str(), &st) != 0 && !makeDirs(dirName(*path))) continue;
    auto fd = openLogFile(*path);
    if (!fd) continue;
    ::close(*fd);
    return path;
  }
  return std::nullopt;
}

}  // namespace tessaly::diaglog
