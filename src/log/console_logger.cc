// The console destination: the line writer on standard error (or standard
// output, or both), serialised by one lock.

#include "log/console_logger.h"

#include <unistd.h>

#include "log/line_format.h"
#include "log/line_writer.h"

namespace tessaly::diaglog {

ConsoleLogger::ConsoleLogger(bool debug, std::string_view prefix, int flags, ConsoleStreams streams)
    : Destination(debug, normalizePrefix(prefix)), flags_(flags) {
  if (streams != ConsoleStreams::Stderr) fds_.push_back(STDOUT_FILENO);
  if (streams != ConsoleStreams::Stdout) fds_.push_back(STDERR_FILENO);
}

void ConsoleLogger::write(Level level, std::string_view message) {
  std::lock_guard lock(mu_);
  writeLine(fds_, flags_, prefix(), level, message);
}

}  // namespace tessaly::diaglog
