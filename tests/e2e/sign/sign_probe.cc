// A stand-in for a full run while the run driver is not wired yet: the
// stages from discovery to the signature files with the default
// algorithms, the keys given with -k and the mode given with -m, ending
// like the program does (a dated line on standard error, exit status 2).
//
//   sign_probe [-m MODE] -k KEY [-k KEY]... DIR
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "checksum/checksum.h"
#include "sign/sign.h"

namespace {

int fatal(const tessaly::Error& e) {
  std::time_t t = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", std::localtime(&t));
  std::cerr << stamp << ' ' << e.text() << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessaly;
  std::vector<std::string> keys;
  std::uint32_t mode = 0644;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-k" && i + 1 < argc) {
      keys.push_back(argv[++i]);
    } else if (a == "-m" && i + 1 < argc) {
      mode = static_cast<std::uint32_t>(std::stoul(argv[++i], nullptr, 8));
    } else {
      dir = a;
    }
  }
  checksum::initDigests();
  NullLog log;
  auto cat = checksum::getAlgos();
  auto [files, ferr] = checksum::getFiles(dir);
  auto [hashers, herr] =
      checksum::newHashers({"sha-512", "sha-256", "md5", "blake2b-512"}, cat, log, std::cout);
  if (herr) return fatal(herr);
  auto [signers, serr] = sign::newSigners(keys, log, std::cout);
  if (serr) return fatal(serr);
  auto [cksums, cerr] = checksum::hashFiles(hashers, files, dir, "", "", mode);
  if (cerr) return fatal(cerr);
  files.insert(files.end(), cksums.begin(), cksums.end());
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  if (Error e = sign::genSigs(signers, files, "", "", mode)) return fatal(e);
  return 0;
}
