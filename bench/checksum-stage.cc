// The checksum stage of a run on its own, as the run driver calls it:
// discovery, the generators for the requested algorithms (default the
// program's four), and the checksum files. The bench times this process to
// see the checksum work apart from signing.
//
// Usage: checksum-stage DIR [ALGO...]
#include <iostream>

#include "checksum/checksum.h"

using namespace tessaly;
using namespace tessaly::checksum;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: checksum-stage DIR [ALGO...]\n";
    return 2;
  }
  initDigests();
  std::vector<std::string> algos(argv + 2, argv + argc);
  if (algos.empty()) algos = {"sha512", "sha256", "md5", "blake2b512"};
  NullLog log;
  auto [files, ferr] = getFiles(argv[1]);
  if (ferr) std::cerr << ferr.text() << "\n";
  auto [hashers, herr] = newHashers(algos, getAlgos(), log, std::cout);
  if (herr) {
    std::cerr << herr.text() << "\n";
    return 2;
  }
  auto [written, err] = hashFiles(hashers, files, argv[1], "", "", 0644);
  if (err) {
    std::cerr << err.text() << "\n";
    return 2;
  }
  std::cout << files.size() << " files, " << written.size() << " checksum files\n";
  return 0;
}
