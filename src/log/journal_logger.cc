// The journal's selection test on one process-wide socket, and the five
// fields of an entry handed to libsystemd.

#include "log/journal_logger.h"
#include "log/line_format.h"

#include <sys/socket.h>
#include <sys/un.h>

// Without this, sd_journal_sendv is a macro that adds CODE_FILE, CODE_LINE
// and CODE_FUNC of this file to every entry; an entry holds our five fields
// only.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include <cstring>
#include <mutex>

namespace tessaly::diaglog {

namespace {

int processSocket() {
  static int fd = -1;
  static std::once_flag once;
  std::call_once(once, [] { fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
  return fd;
}

iovec field(const std::string& s) { return {const_cast<char*>(s.data()), s.size()}; }

}  // namespace

bool journalReachable(const std::string& socketPath) {
  int fd = processSocket();
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

void JournalLogger::write(Level level, std::string_view message) {
  const std::string priority = "PRIORITY=" + std::to_string(severityOf(level));
  std::string text = "MESSAGE=";
  text += message;
  const std::string identifier = "SYSLOG_IDENTIFIER=" + prefix();
  static const std::string facility = "SYSLOG_FACILITY=1";
  static const std::string documentation = "DOCUMENTATION=man:tessaly(1)";
  const iovec fields[] = {field(priority), field(text), field(identifier), field(facility),
                          field(documentation)};
  // A refused entry is lost; the run goes on.
  (void)sd_journal_sendv(fields, 5);
}

}  // namespace tessaly::diaglog
