// The run driver: the one place that orders a run and decides its exit
// status. It reads the options, answers the version requests, opens the
// diagnostics log, normalises the paths, validates, and then calls the
// stages in a fixed order: discovery, hash workers, signers, checksum files,
// signature files. Every stage hands its error back here; only the driver
// turns an error into the fatal report and exit status 2.
#pragma once

#include <expected>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace tessaly::run {

struct Process {
  std::vector<std::string> argv;  // as given to main, program name first (may be empty)
  std::function<std::optional<std::string>(const std::string&)> getenv;
  std::ostream& out;
  std::ostream& err;
};

// Runs one whole invocation; returns the exit status (0 or 2).
int runMain(const Process& proc);

// "~", "~user" and relative paths to an absolute, cleaned path.
// Errors: "empty path", "user: unknown user NAME".
std::expected<std::string, Error> normalizePath(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string&)>& getenv);

}  // namespace tessaly::run
