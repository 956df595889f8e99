// The algorithm catalogue: which hash algorithms exist, by which names a
// user may ask for them, and the hashGenerator each usable request becomes.
//
// Every algorithm has a display name ("SHA-512"), a lower-case name
// ("sha-512") and a normalized name ("sha512"); the checksum files are named
// "CHECKSUMS." plus the normalized name. The catalogue is built once per
// run and only read afterwards, also by the concurrent hashing.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/log_handle.h"

namespace tessaly::checksum {

struct Catalogue {
  std::vector<std::string> nms;          // lower-case names, byte order
  std::map<std::string, int> hashes;     // lower-case name -> algorithm number
  std::map<std::string, int> normed;     // normalized name -> algorithm number
};

// Lower-cases, deletes "-", replaces "/" by "_" and "+" by ".", in that order.
std::string normalizeAlgo(std::string_view algoName);

Catalogue getAlgos();

// The text of -A, printed row by row.
void printAlgoList(std::ostream& out, const Catalogue& cat);

// "no hashing/checksumming algos able to be used"
extern const Error ErrNoHashers;

// The BSD tag of a display name from the tag table (empty when no row matches).
std::string bsdTag(std::string_view displayName);

class hashGenerator {
 public:
  hashGenerator(int a, std::string f, LogHandle* l) : algo(a), fname(std::move(f)), log(l) {}

  // The tag that opens each BSD-layout line ("SHA512", "BLAKE2b"), possibly empty.
  std::string Tag() const;

  int algo;
  std::string fname;  // "CHECKSUMS." + normalized name, no directory
  LogHandle* log;
};
using hashGenerators = std::vector<hashGenerator>;

hashGenerator newHasher(int algo, LogHandle& log);

// One generator per usable name, in request order. Unknown and unavailable
// names are skipped with a warning on the log and on `out`; no usable name
// at all gives ErrNoHashers.
std::pair<hashGenerators, Error> newHashers(const std::vector<std::string>& algoNames,
                                            const Catalogue& cat, LogHandle& log,
                                            std::ostream& out);

}  // namespace tessaly::checksum
