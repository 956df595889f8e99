// One destination of the diagnostics log: the journal, syslog, a log file or
// the console. The log holds its destinations behind this one interface and
// hands every entry to each of them; each kind decides how an entry reaches
// its place and keeps it whole there, whatever number of threads write at
// once.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/log_handle.h"

namespace tessaly::diaglog {

class Destination {
 public:
  Destination(bool debug, std::string prefix) : debug_(debug), prefix_(std::move(prefix)) {}
  virtual ~Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  // The name of the kind, as "%T" shows it in "logger initialized of type %T
  // with prefix %v".
  virtual std::string_view kindName() const = 0;
  // Opens what the destination writes to; may be called again on an open
  // destination, which is then open and working afterwards.
  virtual Error prepare() = 0;
  // Writes one entry whose message is already formatted. A failure loses the
  // entry and is not reported.
  virtual void write(Level level, std::string_view message) = 0;
  // Closes what prepare opened; closing a closed destination succeeds.
  virtual Error close() = 0;

  bool debug() const { return debug_; }
  // The prefix as this destination holds it.
  const std::string& prefix() const { return prefix_; }

 private:
  const bool debug_;
  const std::string prefix_;
};

}  // namespace tessaly::diaglog
