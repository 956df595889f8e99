// The diagnostics log: a table of named destinations that all receive every
// entry.
//
// The program adds one destination, "default", whose kind is chosen when it
// is added, in this order of preference: the systemd journal, the local
// syslog service, the first usable log-file candidate, the console. The
// journal and syslog are preferred because a pipeline under a service
// manager or on a syslog host collects its logs there; the console always
// works, so choosing never fails except when a present syslog socket
// accepts no connection.
//
// Entries are formatted once, after the debug switch has had its say, and
// handed to each destination on the calling thread: a level operation is
// called from the stages' worker threads, and starting more threads per
// entry from there would only multiply them; every destination gets the
// entry whole before the call returns either way. Set-up and shut-down,
// called by the driver alone, run one task per destination.
//
// The kind names that "logger initialized of type %T with prefix %v" shows:
// "*diaglog.journalLogger", "*diaglog.syslogLogger", "*diaglog.fileLogger"
// and "*diaglog.consoleLogger".
//
// The table is filled before the log is shared and not changed afterwards,
// so reading it needs no lock; every destination keeps its own entries whole.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/log_handle.h"
#include "log/destination.h"

namespace tessaly::diaglog {

// Line options of the run: date, time and prefix before the message; with
// debug also the long source location.
inline constexpr int logFlags = 67, logFlagsDebug = 75;

// Where the journal and syslog are looked for. Production uses the defaults;
// tests point them elsewhere. The journal path steers only the selection
// test: entries always go to the system journal through libsystemd.
struct SystemPaths {
  std::string journalSocket = "/run/systemd/journal/socket";
  std::string syslogTest = "/dev/log";
  std::vector<std::string> syslogSockets = {"/dev/log", "/var/run/syslog", "/var/run/log"};
};

class Log final : public LogHandle {
 public:
  Log(bool debug, std::string prefix, SystemPaths paths = {});
  ~Log() override;

  // Chooses the kind of a new destination, prepares it, writes "logger
  // initialized of type %T with prefix %v" to it when debug is on, and
  // registers it under `name`. On error nothing is registered.
  Error addDefault(const std::string& name, int flags, const std::vector<std::string>& candidates);
  // Prepares every destination again; each failure adds "error on Setup for
  // logger NAME; follows (may be out of order):" and its cause.
  Error setup();
  // Closes every destination; each failure adds "error on Shutdown for logger
  // NAME; follows (may be out of order):" and its cause.
  Error shutdown();

  bool wants(Level level) const override;
  void emit(Level level, std::string_view fmt, std::span<const FmtArg> args) override;

  // The kind name of the destination registered under `name`, or "" when
  // there is none.
  std::string kindOf(const std::string& name) const;

 private:
  std::unique_ptr<Destination> choose(int flags, const std::vector<std::string>& candidates) const;

  const bool debug_;
  const std::string prefix_;
  const SystemPaths paths_;
  std::map<std::string, std::unique_ptr<Destination>> dests_;
};

}  // namespace tessaly::diaglog
