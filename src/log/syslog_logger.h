// The syslog destination: one connection to the local syslog service per
// severity (0 to 7), each with its own lock, so entries of different levels
// never wait for one another and a record is always sent whole.
//
// Each connection tries datagram sockets on the candidate paths first, then
// stream sockets on the same paths, and keeps the first that connects. On a
// stream socket a record is framed by its terminating line feed, the
// framing a local syslog service expects from a stream socket; every record
// ends with one.
#pragma once

#include <array>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "log/destination.h"

namespace tessaly::diaglog {

inline constexpr const char* syslogTestPath = "/dev/log";

// The sockets the connections try, in order.
std::vector<std::string> defaultSyslogSockets();

// True when `path` exists (symbolic links followed) and is not a regular file.
bool syslogPresent(const std::string& path = syslogTestPath);

// "<PRI>Mmm dd hh:mm:ss TAG[PID]: message", with a line feed appended unless
// the message ends with one; PRI is facility user (8) plus the severity.
std::string syslogRecord(int severity, const std::tm& local, std::string_view tag, long pid,
                         std::string_view message);

class SyslogLogger final : public Destination {
 public:
  // The prefix is held unchanged; it is the tag of every record.
  SyslogLogger(bool debug, std::string prefix,
               std::vector<std::string> sockets = defaultSyslogSockets());
  ~SyslogLogger() override;

  std::string_view kindName() const override { return "*diaglog.syslogLogger"; }
  // Opens the eight connections; the failures of all of them are one
  // multi-error of "Unix syslog delivery error" members.
  Error prepare() override;
  // Sends over the connection of the level's severity; a failed send is
  // retried once over a fresh connection.
  void write(Level level, std::string_view message) override;
  Error close() override;

 private:
  struct Connection {
    std::mutex mu;
    int fd = -1;
    int type = 0;
  };

  // A connected socket and its type, or fd -1.
  std::pair<int, int> connect() const;
  bool send(Connection& c, std::string_view record) const;

  const std::vector<std::string> sockets_;
  std::array<Connection, 8> conns_;
};

}  // namespace tessaly::diaglog
