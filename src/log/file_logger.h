// The file destination: appends one text line per entry to the chosen log
// file. The file stays open from preparing to closing; every line is written
// whole under the destination's lock, so the lines of concurrent entries
// never mix.
#pragma once

#include <mutex>
#include <string>

#include "log/destination.h"

namespace tessaly::diaglog {

class FileLogger final : public Destination {
 public:
  // `prefix` is normalised here (trailing blanks removed, one blank added).
  FileLogger(bool debug, std::string_view prefix, int flags, std::string path);
  ~FileLogger() override;

  std::string_view kindName() const override { return "*diaglog.fileLogger"; }
  Error prepare() override;
  void write(Level level, std::string_view message) override;
  Error close() override;

  const std::string& path() const { return path_; }

 private:
  const int flags_;
  const std::string path_;
  std::mutex mu_;
  int fd_ = -1;
};

}  // namespace tessaly::diaglog
