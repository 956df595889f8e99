// Validation of Args; see validate.h.
#include "run/validate.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/format.h"

namespace tessaly::run {

namespace {

// stat() following links; errno is kept for the caller on failure.
bool statPath(std::string_view p, struct stat& st) {
  // stat() takes a C string, so a path with an embedded NUL is refused up front with EINVAL, which
  // isFilePath treats as an invalid name.
  if (p.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return false;
  }
  return ::stat(std::string(p).c_str(), &st) == 0;
}

bool isBlank(std::string_view p) {
  for (const char c : p)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') return false;
  return true;
}

void fieldFailed(MultiError& errs, const std::string& fullName, const std::string& name,
                 std::string_view tag) {
  errs.add(Error(format("Key: '%s' Error:Field validation for '%s' failed on the '%s' tag",
                        fullName, name, tag)));
}

}  // namespace

bool isFilePath(std::string_view p) {
  struct stat st {};
  if (statPath(p, st)) return !S_ISDIR(st.st_mode);
  // Saved at once, so that the checks below cannot disturb the stat failure cause being tested.
  const int statErr = errno;
  if (isBlank(p) || p.ends_with('/')) return false;
  // Only EINVAL refuses here: a missing file (ENOENT) or a path through a file (ENOTDIR) still
  // counts as a file path.
  return statErr != EINVAL;
}

bool isDirOrFile(std::string_view p) {
  struct stat st {};
  return statPath(p, st);
}

Error validateArgs(const Args& a) {
  MultiError errs;
  if (a.Algos.empty()) fieldFailed(errs, "Args.Algos", "Algos", "required");

  // Either KeysGiven or any entry satisfies "required". Otherwise each entry is checked, and a
  // failure names its index, so a bad second key reports 'Keys[1]'.
  if (!a.KeysGiven && a.Keys.empty()) {
    fieldFailed(errs, "Args.Keys", "Keys", "required");
  } else {
    for (std::size_t i = 0; i < a.Keys.size(); ++i) {
      if (isFilePath(a.Keys[i])) continue;
      const std::string name = "Keys[" + std::to_string(i) + "]";
      fieldFailed(errs, "Args." + name, name, "filepath");
    }
  }

  const std::string& path = a.PositionalArgs.Path;
  if (path.empty()) {
    fieldFailed(errs, "Args.PositionalArgs.Path", "Path", "required");
  } else if (!isDirOrFile(path)) {
    fieldFailed(errs, "Args.PositionalArgs.Path", "Path", "dir|file");
  }
  return errs.err();
}

}  // namespace tessaly::run
