// Choosing and opening the log file.
//
// The candidates are tried in order and the first one that can be opened for
// appending is used; a candidate that fails is skipped without a message,
// because the console is always there as the last resort. Trying a candidate
// creates its missing directories and the file itself, and these stay even
// when a later candidate wins: a log file is only ever appended to, never
// truncated or removed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tessaly::diaglog {

// Opens `path` write-only for appending, creating it with permission bits
// 0600 (reduced by the umask) when missing, close-on-exec. The error reads
// "open PATH: reason".
std::expected<int, Error> openLogFile(const std::string& path);

// Expands a leading "~" ("~" alone: the user of the process's user id from the
// user database, else HOME when HOME and USER are both set; "~name": that
// user), makes the path absolute and cleans it. Empty when no home directory
// can be found.
std::optional<std::string> resolveLogPath(std::string_view candidate);

// The resolved path of the first candidate that can be opened (creating its
// parent directories with 0777 under the umask when nothing exists there),
// or empty when none can.
std::optional<std::string> chooseLogFile(const std::vector<std::string>& candidates);

}  // namespace tessaly::diaglog
