// The text line that the file and console destinations write for one entry.
//
// A line is a header shaped by the line options, the level tag, a blank, the
// message and a newline. The newline is always appended (a message that
// already ends with one leaves an empty line), and a message of several lines
// is written unchanged, so only its first line carries the header. Building
// the line is kept apart from writing it so that the exact bytes can be
// checked for a fixed point in time.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "base/log_handle.h"

namespace tessaly::diaglog {

// Line option bits.
inline constexpr int flagDate = 1;          // "2009/01/23 "
inline constexpr int flagTime = 2;          // "01:23:23 "
inline constexpr int flagMicroseconds = 4;  // "01:23:23.123123 "
inline constexpr int flagLongFile = 8;      // "/full/path/file.cc:23: "
inline constexpr int flagShortFile = 16;    // "file.cc:23: ", wins over flagLongFile
inline constexpr int flagUTC = 32;          // date and time in UTC instead of local time
inline constexpr int flagMsgPrefix =
    64;  // prefix right before the level tag, not at the line start

// The name in the level tag: "DEBUG", "INFO", "WARNING", "ERROR".
std::string_view levelName(Level level);

// The syslog severity of a level, also the journal's PRIORITY: debug 7,
// info 6, warning 4, error 3.
int severityOf(Level level);

// The prefix as the file and console destinations hold it: trailing blanks
// removed and one blank appended; an empty prefix stays empty.
std::string normalizePrefix(std::string_view prefix);

// One complete line for an entry written at `when`, by the statement at
// `file`:`line`, with the normalised `prefix`.
std::string renderLine(int flags, std::string_view prefix, Level level, std::string_view message,
                       const std::timespec& when, std::string_view file, int line);

}  // namespace tessaly::diaglog
