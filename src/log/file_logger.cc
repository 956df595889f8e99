// The file destination: one descriptor opened for appending, swapped and
// written under one lock, so a re-prepared file never loses or mixes a line.

#include "log/file_logger.h"

#include <unistd.h>

#include <cerrno>

#include "log/line_format.h"
#include "log/line_writer.h"
#include "log/log_file.h"

namespace tessaly::diaglog {

FileLogger::FileLogger(bool debug, std::string_view prefix, int flags, std::string path)
    : Destination(debug, normalizePrefix(prefix)), flags_(flags), path_(std::move(path)) {}

FileLogger::~FileLogger() { (void)close(); }

Error FileLogger::prepare() {
  auto fd = openLogFile(path_);
  if (!fd) return fd.error();
  int old;
  {
    std::lock_guard lock(mu_);
    old = fd_;
    fd_ = *fd;
  }
  if (old >= 0) ::close(old);
  return {};
}

void FileLogger::write(Level level, std::string_view message) {
  std::lock_guard lock(mu_);
  if (fd_ < 0) return;
  const int fds[] = {fd_};
  writeLine(fds, flags_, prefix(), level, message);
}

Error FileLogger::close() {
  int fd;
  {
    std::lock_guard lock(mu_);
    fd = fd_;
    fd_ = -1;
  }
  if (fd < 0) return {};
  // The descriptor is gone after close even when it reports an error, so it
  // is never closed twice.
  if (::close(fd) != 0 && errno != EINTR) return Error::sys("close", path_, errno);
  return {};
}

}  // namespace tessaly::diaglog
