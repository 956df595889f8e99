// A small program that opens the diagnostics log the way the run driver
// does and writes a known set of entries, so the end-to-end tests can check
// what journald and rsyslogd received.
//
//   log_probe [--debug] [--no-journal] [--syslog PATH] [--file PATH]... COMMAND
//     open                              add the default destination and set it up
//     entries MARKER [SIZE]...          one entry of each kind, each holding MARKER, and
//                                       one info entry of SIZE "b" bytes per SIZE
//     load MARKER THREADS PER_THREAD    debug entries "MARKER t=T i=I" from THREADS threads
//     deadsocket PATH                   leave a datagram socket file at PATH that nobody reads
//
// Prints "kind=KIND" and "pid=PID" on standard output. An error from adding
// or setting up the destination is printed on standard error, status 2.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "log/diaglog.h"

using tessaly::diaglog::Log;

namespace {

int usage() {
  std::cerr << "usage: log_probe [--debug] [--no-journal] [--syslog PATH] [--file PATH]... "
               "open | entries MARKER [SIZE]... | load MARKER THREADS PER_THREAD\n";
  return 2;
}

void entries(Log& log, const std::string& m, const std::vector<std::string>& sizes) {
  log.debug("%s debug %d", m, 7);
  log.info("%s info", m);
  log.warning("%s warning %s", m, "w");
  log.error("%s error", m);
  log.debug("%s multi:\n%v", m, "line 2\nline 3\n");
  log.info(m + " ends with a line feed\n");
  log.info(m + " verbatim 100%s");
  for (const auto& size : sizes) {
    const std::size_t n = std::strtoull(size.c_str(), nullptr, 10);
    log.info("%s big %d %s", m, n, std::string(n, 'b'));
  }
}

void load(Log& log, const std::string& m, int threads, int perThread) {
  std::vector<std::jthread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&log, &m, t, perThread] {
      for (int i = 0; i < perThread; ++i) log.debug("%s t=%d i=%d", m, t, i);
    });
}

// Binds a datagram socket at `path` and closes it: the socket file stays,
// and every connection to it is refused.
int deadSocket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return 2;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    std::cerr << "deadsocket " << path << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool debug = false;
  tessaly::diaglog::SystemPaths paths;
  std::vector<std::string> files;
  std::size_t i = 0;
  for (; i < args.size() && args[i].starts_with("--"); ++i) {
    if (args[i] == "--debug") {
      debug = true;
    } else if (args[i] == "--no-journal") {
      paths.journalSocket = "/nonexistent/journal/socket";
    } else if (args[i] == "--syslog" && i + 1 < args.size()) {
      paths.syslogTest = args[++i];
      paths.syslogSockets = {paths.syslogTest};
    } else if (args[i] == "--file" && i + 1 < args.size()) {
      files.push_back(args[++i]);
    } else {
      return usage();
    }
  }
  if (i == args.size()) return usage();
  if (files.empty()) files = {"/var/log/tessaly/tessaly.log", "~/logs/tessaly.log"};
  const std::string cmd = args[i++];
  const std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  if (cmd == "deadsocket") return rest.size() == 1 ? deadSocket(rest[0]) : usage();

  Log log(debug, "Tessaly", paths);
  const int flags = debug ? tessaly::diaglog::logFlagsDebug : tessaly::diaglog::logFlags;
  tessaly::Error e = log.addDefault("default", flags, files);
  if (!e) e = log.setup();
  if (e) {
    std::cerr << e.text() << "\n";
    return 2;
  }
  std::cout << "kind=" << log.kindOf("default") << "\npid=" << getpid() << "\n";

  if (cmd == "open") {
  } else if (cmd == "entries" && !rest.empty()) {
    entries(log, rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
  } else if (cmd == "load" && rest.size() == 3) {
    load(log, rest[0], std::atoi(rest[1].c_str()), std::atoi(rest[2].c_str()));
  } else {
    return usage();
  }
  if (tessaly::Error s = log.shutdown()) std::cerr << s.text() << "\n";
  return 0;
}
