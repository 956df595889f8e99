// The one statement that builds and writes a file or console line; its
// __FILE__ and __LINE__ are the long source location of every line.

#include "log/line_writer.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "log/line_format.h"

namespace tessaly::diaglog {

namespace {

std::timespec now() {
  std::timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

// One write call for the whole line as a rule; a short write (a full disk, a
// pipe) is continued so that no other line can come between the parts.
void writeAll(std::span<const int> fds, const std::string& line) {
  for (int fd : fds) {
    std::string_view rest = line;
    while (!rest.empty()) {
      ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

}  // namespace

void writeLine(std::span<const int> fds, int flags, std::string_view prefix, Level level,
               std::string_view message) {
  writeAll(fds, renderLine(flags, prefix, level, message, now(), __FILE__, __LINE__));
}

}  // namespace tessaly::diaglog
