// The file system work a whole run cannot avoid, with no hashing and no
// signing: every artifact opened, checked and read to its end twice (once
// by the checksum stage, once by the signature stage; a large one once, as
// both stages share its read), and for every
// artifact and checksum file two signature files created, written, given
// their owner and mode, and closed. The same pool and the same calls as
// the program. The bench adds this floor to the limit of a run: on a set
// of many small files it is most of the run.
//
// Usage: sign-fs-floor DIR      (DIR as the program would be given it;
// the signature files it writes are named *.floor.asc and *.floor.gpg and
// removed again before it exits, outside the timed part)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/ownership.h"
#include "base/parallel.h"
#include "checksum/checksum.h"

using namespace tessaly;

namespace {

// Opens, checks and reads one file to its end, as both stages do; the
// second stage only opens and checks a large file.
void readThrough(const std::string& path, std::vector<std::uint8_t>& buf, bool second) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(second && st.st_size >= checksum::kLargeFileBytes))
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
  ::fstat(fd, &st);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sign-fs-floor DIR\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  auto [files, ferr] = checksum::getFiles(argv[1]);
  if (ferr) std::cerr << ferr.text() << "\n";
  auto own = getChown("", "", 0644);
  if (!own) return 2;
  for (int stage = 0; stage < 2; ++stage)
    parallelFor(files.size(), [&](std::size_t i) {
      thread_local std::vector<std::uint8_t> buf(1 << 20);
      readThrough(files[i], buf, stage == 1);
    });
  // The nine checksum files of a default run are signed too.
  const std::size_t outputs = files.size() + 9;
  const std::string armored(300, 'a'), binary(120, 'b');
  auto baseOf = [&](std::size_t i) {
    return i < files.size() ? files[i] : std::string(argv[1]) + "/CHECKSUMS.floor" + std::to_string(i);
  };
  parallelFor(outputs, [&](std::size_t i) {
    const std::string base = baseOf(i);
    const OutputFile pair[] = {{base + ".floor.asc", armored}, {base + ".floor.gpg", binary}};
    (void)writeOwned(pair, *own);
  });
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (std::size_t i = 0; i < outputs; ++i) {
    const std::string base = baseOf(i);
    ::unlink((base + ".floor.asc").c_str());
    ::unlink((base + ".floor.gpg").c_str());
  }
  std::cout << secs << "\n";
  return 0;
}
