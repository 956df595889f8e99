// The depth-first walk of getFiles; see discovery.h.
#include "checksum/discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/path.h"

namespace tessaly::checksum {

// A name is ignored when what extName returns for it is equal, byte for byte, to one of these
// entries.
const std::vector<std::string> ignoredSuffixes = {".gpg", ".asc"};

namespace {

bool ignored(const std::string& name) {
  std::string ext = extName(name);
  return std::find(ignoredSuffixes.begin(), ignoredSuffixes.end(), ext) != ignoredSuffixes.end();
}

struct Entry {
  std::string name;
  unsigned char type;
};

std::string childPath(const std::string& dir, const std::string& name) {
  // This keeps a root given with a trailing slash from gaining a doubled one: "/srv/rel/" and
  // "/srv/rel" both give "/srv/rel/a" for the entry "a".
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Reads the entries of `dir` with their types, sorted by name bytes.
Error readEntries(const std::string& dir, std::vector<Entry>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return Error::sys("open", dir, errno);
  Error err;
  for (;;) {
    // readdir returns null both at the end and on failure, so errno is cleared first and is the
    // only way to tell the two apart.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (!e) {
      if (errno != 0) err = Error::sys("readdirent", dir, errno);
      break;
    }
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems leave the type to a status call.
      struct stat st;
      std::string p = childPath(dir, std::string(name));
      // lstat is used rather than stat, so a link below the root is never followed. It maps to
      // DT_UNKNOWN here, and visit skips it, as it skips DT_LNK from readdir.
      if (::lstat(p.c_str(), &st) != 0) {
        // An entry removed between readdir and this call is dropped quietly; any other failure
        // ends the read of the whole directory.
        if (errno == ENOENT) continue;  // gone since the read
        err = Error::sys("lstat", p, errno);
        break;
      }
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    out.push_back({std::string(name), type});
  }
  ::closedir(d);
  // The partial list is discarded, so the caller sees a directory either whole or not at all.
  if (err) {
    out.clear();
    return err;
  }
  // std::string's < compares bytes, so the order does not depend on the locale.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return Error();
}

void walk(const std::string& dir, std::vector<std::string>& files, MultiError& mErr);

// Collects the regular files among `entries` of `dir` and walks its subdirectories.
void visit(const std::string& dir, const std::vector<Entry>& entries, std::vector<std::string>& files,
           MultiError& mErr) {
  // Entries are already sorted, and a subdirectory is walked the moment it is met. readEntries has
  // closed its own DIR before this runs, so only one directory is open at a time.
  for (const Entry& e : entries) {
    if (e.type == DT_DIR) {
      walk(childPath(dir, e.name), files, mErr);
    } else if (e.type == DT_REG && !ignored(e.name)) {
      files.push_back(childPath(dir, e.name));
    }
  }
}

// A directory below the root: one that cannot be read is skipped whole.
void walk(const std::string& dir, std::vector<std::string>& files, MultiError& mErr) {
  std::vector<Entry> entries;
  // A failing subdirectory adds its error and is skipped; its siblings are still walked.
  if (Error e = readEntries(dir, entries)) {
    mErr.add(e);
    return;
  }
  visit(dir, entries, files, mErr);
}

}  // namespace

std::pair<std::vector<std::string>, Error> getFiles(const std::string& rootDir) {
  struct stat st;
  // lstat comes first so the root's own link can be seen; only the root is then resolved with
  // stat.
  if (::lstat(rootDir.c_str(), &st) != 0) return {{}, Error::sys("lstat", rootDir, errno)};
  if (S_ISLNK(st.st_mode) && ::stat(rootDir.c_str(), &st) != 0)
    return {{}, Error::sys("stat", rootDir, errno)};
  if (S_ISREG(st.st_mode)) {
    // An ignored single file gives an empty list and no error.
    if (ignored(baseName(rootDir))) return {{}, Error()};
    return {{rootDir}, Error()};
  }
  // A root that is neither a file nor a directory (a device, a pipe, a socket) gives an empty list
  // without error.
  if (!S_ISDIR(st.st_mode)) return {{}, Error()};

  std::vector<std::string> files;
  std::vector<Entry> entries;
  // A root read failure is returned alone, not inside the multi-error.
  if (Error e = readEntries(rootDir, entries)) return {{}, e};
  MultiError mErr;
  visit(rootDir, entries, files, mErr);
  // Walk order is not full-path byte order, so the list is sorted again. Sorted entries "a" (a
  // directory) and "a.txt" yield "r/a/x" before "r/a.txt", but '.' < '/' puts "r/a.txt" first.
  std::sort(files.begin(), files.end());
  return {std::move(files), mErr.err()};
}

}  // namespace tessaly::checksum
