// Output ownership: who owns every file the program writes, and with which
// permission bits.
//
// `getChown` turns the user and group names of the options into numeric ids
// once per writing stage, before anything is written. `writeOwned` applies
// the three-step rule to a group of files written together (a checksum pair,
// a signature pair): write every file, then give every file its owner and
// group, then give every file its mode, stopping at the first failure.
//
// Output files are opened with O_NOFOLLOW and owner and mode are set on the
// open descriptors (fchown, fchmod): a symbolic link planted at an output
// path by someone who can write into the artifact directory is refused with
// the system's own error instead of letting a run (often as root) truncate
// and re-own the file it points to. O_NONBLOCK keeps a planted named pipe
// from hanging the run; it has no effect on regular files.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tessaly {

struct Ownership {
  uid_t uid = 0;
  gid_t gid = 0;
  std::uint32_t mode = 0644;  // the mode word as given by -m
};

// Looks the names up in the local user and group databases. An empty name
// means the effective user or group of the process. Errors:
// "user: unknown user NAME", "group: unknown group NAME".
std::expected<Ownership, Error> getChown(const std::string& username, const std::string& groupname,
                                         std::uint32_t mode);

// The permission a mode word asks for: its low nine bits (0777), plus
// set-user-id for bit 0x800000, set-group-id for 0x400000 and the sticky bit
// for 0x100000. No other bit has an effect (04000, 02000, 01000 included).
mode_t permissionFromMode(std::uint32_t mode);

struct OutputFile {
  std::string path;
  std::string_view bytes;
};

// Writes `files` as one group: (1) open each (create with the permission
// from the mode, reduced by the umask, or truncate), write all its bytes;
// (2) fchown each to uid/gid; (3) fchmod each to the exact permission; then
// close each. Stops at the first failure and returns its error: "open PATH:
// ...", "write PATH: ...", "chown PATH: ...", "chmod PATH: ...", "close
// PATH: ..." (a failed close, such as a deferred ENOSPC, is an error too).
// `written`, when given, receives how many files (in order) completed step 1.
Error writeOwned(std::span<const OutputFile> files, const Ownership& own,
                 std::size_t* written = nullptr);

}  // namespace tessaly
