// See key_file.h.
#include "sign/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/format.h"

namespace tessaly::sign {

keyArg splitKeyArg(const std::string& arg) {
  struct stat st;
  if (::stat(arg.c_str(), &st) == 0) return {arg, ""};
  // Any stat failure other than a missing path, such as a permission error, keeps the whole
  // argument as the key file, so opening it reports the real error.
  if (errno != ENOENT && errno != ENOTDIR) return {arg, ""};
  const std::string_view whole(arg);
  const auto slash = whole.rfind('/');
  keyArg out;
  if (slash == std::string_view::npos) {
    out.keyFile = "/";
    out.subkeyId = arg;
    return out;
  }
  // The split is at the last slash: "keys/a.asc/1A2B" gives key file "keys/a.asc" and identifier
  // "1A2B", and "/1A2B" gives key file "/".
  out.keyFile = slash == 0 ? std::string("/") : std::string(whole.substr(0, slash));
  out.subkeyId = std::string(whole.substr(slash + 1));
  return out;
}

std::expected<std::vector<std::uint8_t>, Error> readKeyFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(Error::sys("open", path, errno));
  std::vector<std::uint8_t> data;
  std::uint8_t buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close may overwrite it.
      const int e = errno;
      ::close(fd);
      return std::unexpected(Error::sys("read", path, e));
    }
    if (n == 0) break;
    // The limit is checked before appending, so data never exceeds kMaxKeyFileSize, and a file of
    // exactly that size is accepted.
    if (data.size() + static_cast<std::size_t>(n) > kMaxKeyFileSize) {
      ::close(fd);
      return std::unexpected(
          Error(format("read %s: larger than %d bytes, not a key file", path, kMaxKeyFileSize)));
    }
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return data;
}

}  // namespace tessaly::sign
