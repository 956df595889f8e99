// Names, lookups and generators of the algorithm catalogue; see catalogue.h.
#include "checksum/catalogue.h"

#include <algorithm>
#include <cctype>

#include "checksum/digest.h"

namespace tessaly::checksum {

const Error ErrNoHashers("no hashing/checksumming algos able to be used");

// For example "SHA-512/224" becomes "sha512_224" and "MD5+SHA1" becomes "md5.sha1".
std::string normalizeAlgo(std::string_view algoName) {
  std::string out;
  out.reserve(algoName.size());
  for (char c : algoName) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which it does not accept.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '-') continue;
    if (c == '/') c = '_';
    if (c == '+') c = '.';
    out += c;
  }
  return out;
}

namespace {
std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

Catalogue getAlgos() {
  Catalogue cat;
  // Numbers are probed from 0 upwards and the loop stops at the third "unknown" name, here 0, 20
  // and 21, so every number from 1 to 19 is entered whether or not it is available.
  int maxUnknown = 3;
  for (int algo = 0; maxUnknown > 0; ++algo) {
    std::string name = algoName(algo);
    if (name.starts_with("unknown ")) {
      --maxUnknown;
      continue;
    }
    std::string lower = lowerCase(name);
    cat.nms.push_back(lower);
    cat.hashes[lower] = algo;
    cat.normed[normalizeAlgo(name)] = algo;
  }
  // Sorted by bytes, which is the order printAlgoList lists the names in.
  std::sort(cat.nms.begin(), cat.nms.end());
  return cat;
}

void printAlgoList(std::ostream& out, const Catalogue& cat) {
  out << "\n== SUPPORTED CHECKSUM/HASHING ALGORITHMS ==\n   (Either name may be used.)\n\n";
  for (const std::string& nm : cat.nms) {
    out << "\t* " << nm << " (" << normalizeAlgo(nm) << ")";
    auto it = cat.hashes.find(nm);
    // A listed name with no implementation, such as MD5+SHA1, is still printed but marked.
    if (it == cat.hashes.end() || !algoAvailable(it->second)) out << "\t(unavailable on this platform)";
    out << "\n";
  }
  out << "\n";
}

std::string bsdTag(std::string_view name) {
  // The tag table: "^BLAKE2b-.*$", "^BLAKE2s-.*$" by prefix, the rest exact.
  if (name.starts_with("BLAKE2b-")) return "BLAKE2b";
  if (name.starts_with("BLAKE2s-")) return "BLAKE2s";
  // Every other display name must match a row exactly; SHA-224, the SHA3 names and SHA-512/t have
  // no row and get "".
  static const std::pair<std::string_view, std::string_view> kExact[] = {
      {"MD4", "MD4"},       {"MD5", "MD5"},       {"RIPEMD-160", "RMD160"},
      {"SHA-1", "SHA1"},    {"SHA-256", "SHA256"}, {"SHA-384", "SHA384"},
      {"SHA-512", "SHA512"},
  };
  for (const auto& [pattern, tag] : kExact)
    if (name == pattern) return std::string(tag);
  return "";
}

std::string hashGenerator::Tag() const { return bsdTag(algoName(algo)); }

// The file name uses the normalized name, so SHA-512 writes CHECKSUMS.sha512.
hashGenerator newHasher(int algo, LogHandle& log) {
  return hashGenerator(algo, "CHECKSUMS." + normalizeAlgo(algoName(algo)), &log);
}

std::pair<hashGenerators, Error> newHashers(const std::vector<std::string>& algoNames,
                                            const Catalogue& cat, LogHandle& log,
                                            std::ostream& out) {
  hashGenerators hashers;
  for (const std::string& name : algoNames) {
    int algo = -1;
    // The name is tried unchanged against the lower-case names first, then normalized; "SHA-512"
    // misses the first map because it is not lower-cased, but its normalized form "sha512" hits
    // the second.
    if (auto it = cat.hashes.find(name); it != cat.hashes.end()) {
      algo = it->second;
    } else if (auto jt = cat.normed.find(normalizeAlgo(name)); jt != cat.normed.end()) {
      algo = jt->second;
    }
    if (algo < 0) {
      log.warning("newHashers: Checksum/hash algo '%v' is invalid; skipping.", name);
      out << "WARNING: Checksum/hash algo '" << name << "' is invalid; skipping.\n";
      continue;
    }
    if (!algoAvailable(algo)) {
      log.warning("newHashers: Checksum/hash algo '%v' (canonical: %v) is unavailable; skipping.",
                  name, algoName(algo));
      out << "WARNING: Checksum/hash algo '" << name << "' is unavailable; skipping.\n";
      continue;
    }
    hashers.push_back(newHasher(algo, log));
  }
  // The empty list is still returned alongside the error.
  if (hashers.empty()) return {std::move(hashers), ErrNoHashers};
  return {std::move(hashers), Error()};
}

}  // namespace tessaly::checksum
