// The journal destination: hands each entry to the systemd journal in its
// native protocol.
//
// The selection test connects one process-wide datagram socket, made once
// and kept for the life of the process, to the journal's socket. Sending
// goes through libsystemd's sd_journal_sendv, which speaks the native
// protocol exactly: "NAME=value\n" for a value without a line feed, the
// length-prefixed form (name, "\n", 64-bit little-endian length, value, "\n")
// for one with a line feed, and, when the datagram is refused as too large,
// the same bytes in a sealed memfd (or an unlinked file under /dev/shm)
// passed as SCM_RIGHTS. Each entry is one datagram or one descriptor pass,
// so entries never mix and no lock is needed.
#pragma once

#include <string>

#include "log/destination.h"

namespace tessaly::diaglog {

inline constexpr const char* journalSocketPath = "/run/systemd/journal/socket";

// True when the process-wide datagram socket exists (it is created on first
// use) and connects to `socketPath`.
bool journalReachable(const std::string& socketPath = journalSocketPath);

class JournalLogger final : public Destination {
 public:
  // The prefix is held unchanged; it becomes SYSLOG_IDENTIFIER.
  JournalLogger(bool debug, std::string prefix) : Destination(debug, std::move(prefix)) {}

  std::string_view kindName() const override { return "*diaglog.journalLogger"; }
  Error prepare() override { return {}; }
  void write(Level level, std::string_view message) override;
  // The process-wide socket stays open.
  Error close() override { return {}; }
};

}  // namespace tessaly::diaglog
