// Syslog records and the eight per-severity connections: connecting in the
// datagram-then-stream order, sending whole records, one reconnection.

#include "log/syslog_logger.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/error.h"
#include "log/line_format.h"

namespace tessaly::diaglog {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// PRI is this facility plus the severity: an error (3) is sent as "<11>".
constexpr int kFacilityUser = 8;

int connectTo(const std::string& path, int type) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for its terminating zero byte, so a path that fills it is refused before
  // any socket is made.
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A socket that fails to connect is closed here, so a failed attempt leaves no descriptor
  // behind.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::vector<std::string> defaultSyslogSockets() {
  return {"/dev/log", "/var/run/syslog", "/var/run/log"};
}

bool syslogPresent(const std::string& path) {
  struct stat st;
  // A socket, or anything else that is not a regular file, counts as present; a missing path or a
  // plain file does not.
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string syslogRecord(int severity, const std::tm& local, std::string_view tag, long pid,
                         std::string_view message) {
  char head[64];
  // "%2d" pads the day with a blank, so the 5th at 09:03:07 reads "Jan  5 09:03:07 "; "% 12" keeps
  // the month index within the table.
  std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", kFacilityUser + severity,
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
  std::string out = head;
  out += tag;
  out += '[';
  out += std::to_string(pid);
  out += "]: ";
  out += message;
  // An empty message still gets its line feed, which terminates the record on a stream socket.
  if (message.empty() || message.back() != '\n') out += '\n';
  return out;
}

SyslogLogger::SyslogLogger(bool debug, std::string prefix, std::vector<std::string> sockets)
    : Destination(debug, std::move(prefix)), sockets_(std::move(sockets)) {}

SyslogLogger::~SyslogLogger() { (void)close(); }

std::pair<int, int> SyslogLogger::connect() const {
  // Every path is tried with a datagram socket before any path is tried with a stream socket.
  for (int type : {SOCK_DGRAM, SOCK_STREAM})
    for (const auto& path : sockets_)
      if (int fd = connectTo(path, type); fd >= 0) return {fd, type};
  return {-1, 0};
}

Error SyslogLogger::prepare() {
  MultiError errs;
  // Each of the eight connections connects on its own, so up to eight identical errors can be
  // collected.
  for (auto& c : conns_) {
    auto [fd, type] = connect();
    if (fd < 0) {
      errs.add(Error("Unix syslog delivery error"));
      continue;
    }
    int old;
    {
      std::lock_guard lock(c.mu);
      old = c.fd;
      c.fd = fd;
      c.type = type;
    }
    // The replaced descriptor is closed after the lock is released, so a concurrent write only
    // ever sees the new one.
    if (old >= 0) ::close(old);
  }
  return errs.err();
}

bool SyslogLogger::send(Connection& c, std::string_view record) const {
  if (c.fd < 0) return false;
  // A datagram carries the record whole or not at all; a stream may take it
  // in parts, which the lock keeps together.
  while (!record.empty()) {
    // MSG_NOSIGNAL makes a stream whose reader has gone away report an error instead of raising
    // SIGPIPE.
    ssize_t n = ::send(c.fd, record.data(), record.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A datagram send either took the whole record or failed, so one successful call ends the
    // loop.
    if (c.type == SOCK_DGRAM) return true;
    record.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SyslogLogger::write(Level level, std::string_view message) {
  const int severity = severityOf(level);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string record = syslogRecord(severity, local, prefix(), ::getpid(), message);

  // The severity (3 to 7 for the four levels) picks the connection; a warning (4) uses conns_[4].
  Connection& c = conns_[static_cast<std::size_t>(severity)];
  std::lock_guard lock(c.mu);
  if (send(c, record)) return;
  // The reconnection is made while the lock is held, so no other entry of this severity can use
  // the stale descriptor; if connect returns -1, the retry fails at once.
  if (c.fd >= 0) ::close(c.fd);
  auto [fd, type] = connect();
  c.fd = fd;
  c.type = type;
  // A record that fails again is lost; the run goes on.
  (void)send(c, record);
}

Error SyslogLogger::close() {
  MultiError errs;
  for (auto& c : conns_) {
    std::lock_guard lock(c.mu);
    if (c.fd < 0) continue;
    if (::close(c.fd) != 0 && errno != EINTR)
      errs.add(Error::sys("close", "syslog connection", errno));
    // The descriptor is reset even when close reports an error, so a second close skips it.
    c.fd = -1;
  }
  return errs.err();
}

}  // namespace tessaly::diaglog
