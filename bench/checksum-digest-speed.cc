// Single-thread throughput of every digest in both libraries, fed from one
// 256 KiB buffer (the piece size the hashing uses), so that the library
// chosen per algorithm in src/checksum/digest.cc can be checked on a machine
// and the bench can compute the physical limit of a checksum run.
//
// Usage: checksum-digest-speed [MiB per measurement, default 256] [algo...]
// Prints one line per algorithm and library: "NAME LIBRARY MB/s".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "checksum/digest.h"

using namespace tessaly::checksum;

int main(int argc, char** argv) {
  initDigests();
  std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  std::vector<std::uint8_t> buf(256 * 1024);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const std::size_t rounds = mib * 4;
  for (int a = 1; a <= kMaxAlgo; ++a) {
    if (argc > 2) {
      bool want = false;
      for (int i = 2; i < argc; ++i) want |= algoName(a) == argv[i];
      if (!want) continue;
    }
    for (Backend b : {Backend::OpenSSL, Backend::Gcrypt}) {
      auto d = newDigestFrom(a, b);
      if (!d) continue;
      std::uint8_t out[64];
      auto t0 = std::chrono::steady_clock::now();
      for (std::size_t r = 0; r < rounds; ++r) d->update(buf.data(), buf.size());
      d->finish(out);
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%s %s %.0f\n", algoName(a).c_str(), b == Backend::OpenSSL ? "openssl" : "gcrypt",
                  static_cast<double>(rounds * buf.size()) / s / 1e6);
      std::fflush(stdout);
    }
  }
  return 0;
}
