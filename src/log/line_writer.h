// Writes the complete line of one entry for the file and console
// destinations.
//
// The line is built and written by one statement in one place, so the long
// source location that the line options can ask for names that statement and
// is the same on every line. Each line goes out in one write call; the
// caller holds its destination's lock, so lines of concurrent entries never
// mix.
#pragma once

#include <span>
#include <string_view>

#include "base/log_handle.h"

namespace tessaly::diaglog {

// Writes the line for `message` to every descriptor in `fds`. Write failures
// lose the line and are not reported.
void writeLine(std::span<const int> fds, int flags, std::string_view prefix, Level level,
               std::string_view message);

}  // namespace tessaly::diaglog
