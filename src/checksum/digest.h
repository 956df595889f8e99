// The hash registry: algorithm numbers 1 to 19, their display names, and a
// fresh incremental digest for every available one.
//
// Two libraries supply the digests, chosen per algorithm by measured speed
// on the build machine (bench/checksum-digest-speed; the figures are in
// digest.cc): OpenSSL's libcrypto 3 (its "legacy" provider carries MD4) and libgcrypt,
// which alone has BLAKE2b with a 32- or 48-byte digest length set in the
// parameter block (OpenSSL 3.0 only has BLAKE2b-512). The choice per
// algorithm is in digest.cc. Both libraries must be initialised once, before
// any thread starts: initDigests() does that and is safe to call again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessaly::checksum {

// Algorithm numbers of the registry; 8 (MD5+SHA1) is listed but has no
// implementation.
enum : int {
  kMD4 = 1, kMD5, kSHA1, kSHA224, kSHA256, kSHA384, kSHA512, kMD5SHA1, kRIPEMD160,
  kSHA3_224, kSHA3_256, kSHA3_384, kSHA3_512, kSHA512_224, kSHA512_256,
  kBLAKE2s_256, kBLAKE2b_256, kBLAKE2b_384, kBLAKE2b_512,
};
inline constexpr int kMaxAlgo = 19;

class Digest {
 public:
  virtual ~Digest() = default;
  virtual void update(const std::uint8_t* data, std::size_t n) = 0;
  // Writes digestSize(algo) bytes to `out`; false when the library failed.
  virtual bool finish(std::uint8_t* out) = 0;
};

enum class Backend { OpenSSL, Gcrypt };

// Loads the OpenSSL providers and initialises libgcrypt. Call before any
// thread is started; later calls do nothing.
void initDigests();

// "SHA-512" for 7; "unknown hash value N" outside 1..19.
std::string algoName(int algo);
// True when the number has an implementation (requires initDigests()).
bool algoAvailable(int algo);
// Digest length in bytes (0 for unknown numbers).
std::size_t digestSize(int algo);
// A fresh digest from the library chosen for `algo`, or null when unavailable.
std::unique_ptr<Digest> newDigest(int algo);
// A fresh digest from the given library, or null when it lacks the algorithm.
std::unique_ptr<Digest> newDigestFrom(int algo, Backend backend);
// Which library newDigest uses for `algo`.
Backend chosenBackend(int algo);

}  // namespace tessaly::checksum
