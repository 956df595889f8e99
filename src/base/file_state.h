// What a file looked like when it was read: which file it was and its size
// and modification time.
//
// The checksum stage records the state of every artifact it hashed; the
// signature stage compares it with the file it opens, and both stages
// compare the state before and after their own read. A file replaced,
// truncated, extended or rewritten between or during the reads is then
// reported instead of leaving checksum files and signatures that describe
// different bytes. (The inode's change time is left out: it moves on a
// mere chmod or chown, which leaves the bytes alone.)
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tessaly {

struct FileState {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::int64_t size = 0;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;

  static FileState of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  }
  friend bool operator==(const FileState&, const FileState&) = default;
};

// State of every file hashed, by the path it was hashed under.
using FileStates = std::unordered_map<std::string, FileState>;

}  // namespace tessaly
