// The console destination, the last resort when neither the journal, nor
// syslog, nor a log file can be had. It writes the same lines as the file
// destination, whole and under one lock.
//
// The program uses standard error only: standard output is reserved for the
// program's own texts (help, version texts, the algorithm list), which a
// pipeline may capture and parse, so log lines must never land among them.
// Standard output, or both streams, can still be chosen.
#pragma once

#include <mutex>
#include <vector>

#include "log/destination.h"

namespace tessaly::diaglog {

enum class ConsoleStreams { Stderr, Stdout, Both };

class ConsoleLogger final : public Destination {
 public:
  // `prefix` is normalised here (trailing blanks removed, one blank added).
  ConsoleLogger(bool debug, std::string_view prefix, int flags,
                ConsoleStreams streams = ConsoleStreams::Stderr);

  std::string_view kindName() const override { return "*diaglog.consoleLogger"; }
  Error prepare() override { return {}; }
  void write(Level level, std::string_view message) override;
  Error close() override { return {}; }

 private:
  const int flags_;
  std::vector<int> fds_;
  std::mutex mu_;
};

}  // namespace tessaly::diaglog
