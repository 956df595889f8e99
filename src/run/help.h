// The help screen, generated from the option table.
//
// Layout: a usage line, the application options, the help option and the
// positional argument, each option on its own line with its description in
// one column shared by the whole screen. Descriptions are word-wrapped to
// the given width, continuation lines indented to the description column.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::run {

// The whole screen, every line ending in a newline. `programName` is the
// name the program was invoked under; only its last path component shows.
std::string helpScreen(std::string_view programName, int width);

}  // namespace tessaly::run
