// Digest backends over OpenSSL EVP and libgcrypt; see digest.h.
//
// The EVP_MD objects are fetched once in initDigests() and shared read-only;
// every Digest owns its own context, so no context is ever shared between
// threads.
#include "checksum/digest.h"

#include <gcrypt.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <mutex>

namespace tessaly::checksum {

namespace {

struct AlgoInfo {
  const char* name;
  std::size_t size;
  const char* evpName;  // null: OpenSSL lacks it
  int gcryAlgo;         // 0: libgcrypt lacks it
  Backend chosen;
};

// Backend per algorithm, from bench/checksum-digest-speed on the build
// machine (AMD EPYC, x86-64 with SHA-NI and AVX2; OpenSSL 3.0, libgcrypt
// 1.10), single thread, MB/s as OpenSSL / libgcrypt:
//   clear wins: RIPEMD-160 270 / 500 and SHA3-* 450 / 500 (224, 256) for
//   libgcrypt; BLAKE2s-256 665 / 330 and BLAKE2b-512 1130 / 560 for OpenSSL.
//   even within noise: MD4 ~1000, MD5 ~640, SHA-1 ~1650, SHA-224/256 ~1600
//   (SHA-NI in both; OpenSSL kept), SHA-384/512 and SHA-512/t ~920 (libgcrypt
//   kept).
// BLAKE2b-256 and -384 come from libgcrypt alone.
const std::array<AlgoInfo, kMaxAlgo + 1> kInfo = {{
    {nullptr, 0, nullptr, 0, Backend::OpenSSL},
    {"MD4", 16, "MD4", GCRY_MD_MD4, Backend::OpenSSL},
    {"MD5", 16, "MD5", GCRY_MD_MD5, Backend::OpenSSL},
    {"SHA-1", 20, "SHA1", GCRY_MD_SHA1, Backend::OpenSSL},
    {"SHA-224", 28, "SHA224", GCRY_MD_SHA224, Backend::OpenSSL},
    {"SHA-256", 32, "SHA256", GCRY_MD_SHA256, Backend::OpenSSL},
    {"SHA-384", 48, "SHA384", GCRY_MD_SHA384, Backend::Gcrypt},
    {"SHA-512", 64, "SHA512", GCRY_MD_SHA512, Backend::Gcrypt},
    {"MD5+SHA1", 36, nullptr, 0, Backend::OpenSSL},
    {"RIPEMD-160", 20, "RIPEMD160", GCRY_MD_RMD160, Backend::Gcrypt},
    {"SHA3-224", 28, "SHA3-224", GCRY_MD_SHA3_224, Backend::Gcrypt},
    {"SHA3-256", 32, "SHA3-256", GCRY_MD_SHA3_256, Backend::Gcrypt},
    {"SHA3-384", 48, "SHA3-384", GCRY_MD_SHA3_384, Backend::Gcrypt},
    {"SHA3-512", 64, "SHA3-512", GCRY_MD_SHA3_512, Backend::Gcrypt},
    {"SHA-512/224", 28, "SHA512-224", GCRY_MD_SHA512_224, Backend::Gcrypt},
    {"SHA-512/256", 32, "SHA512-256", GCRY_MD_SHA512_256, Backend::Gcrypt},
    {"BLAKE2s-256", 32, "BLAKE2S-256", GCRY_MD_BLAKE2S_256, Backend::OpenSSL},
    {"BLAKE2b-256", 32, nullptr, GCRY_MD_BLAKE2B_256, Backend::Gcrypt},
    {"BLAKE2b-384", 48, nullptr, GCRY_MD_BLAKE2B_384, Backend::Gcrypt},
    {"BLAKE2b-512", 64, "BLAKE2B-512", GCRY_MD_BLAKE2B_512, Backend::OpenSSL},
}};

struct Registry {
  std::array<EVP_MD*, kMaxAlgo + 1> evp{};
  std::array<bool, kMaxAlgo + 1> gcry{};
};

Registry& registry() {
  static Registry r;
  return r;
}

bool validAlgo(int algo) { return algo >= 1 && algo <= kMaxAlgo; }

class EvpDigest final : public Digest {
 public:
  EvpDigest(EVP_MD_CTX* ctx) : ctx_(ctx) {}
  ~EvpDigest() override { EVP_MD_CTX_free(ctx_); }
  EvpDigest(const EvpDigest&) = delete;
  EvpDigest& operator=(const EvpDigest&) = delete;
  void update(const std::uint8_t* data, std::size_t n) override {
    if (EVP_DigestUpdate(ctx_, data, n) != 1) failed_ = true;
  }
  bool finish(std::uint8_t* out) override {
    unsigned len = 0;
    return !failed_ && EVP_DigestFinal_ex(ctx_, out, &len) == 1;
  }

 private:
  EVP_MD_CTX* ctx_;
  bool failed_ = false;
};

class GcryDigest final : public Digest {
 public:
  GcryDigest(gcry_md_hd_t h, int algo, std::size_t size) : h_(h), algo_(algo), size_(size) {}
  ~GcryDigest() override { gcry_md_close(h_); }
  GcryDigest(const GcryDigest&) = delete;
  GcryDigest& operator=(const GcryDigest&) = delete;
  void update(const std::uint8_t* data, std::size_t n) override { gcry_md_write(h_, data, n); }
  bool finish(std::uint8_t* out) override {
    const unsigned char* d = gcry_md_read(h_, algo_);
    if (!d) return false;
    std::copy(d, d + size_, out);
    return true;
  }

 private:
  gcry_md_hd_t h_;
  int algo_;
  std::size_t size_;
};

}  // namespace

void initDigests() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Loading "legacy" explicitly disables the implicit default provider, so
    // both are loaded.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    Registry& r = registry();
    for (int a = 1; a <= kMaxAlgo; ++a) {
      if (kInfo[a].evpName) r.evp[a] = EVP_MD_fetch(nullptr, kInfo[a].evpName, nullptr);
      if (kInfo[a].gcryAlgo) r.gcry[a] = gcry_md_test_algo(kInfo[a].gcryAlgo) == 0;
    }
  });
}

std::string algoName(int algo) {
  if (validAlgo(algo)) return kInfo[algo].name;
  return "unknown hash value " + std::to_string(algo);
}

std::size_t digestSize(int algo) { return validAlgo(algo) ? kInfo[algo].size : 0; }

std::unique_ptr<Digest> newDigestFrom(int algo, Backend backend) {
  if (!validAlgo(algo)) return nullptr;
  Registry& r = registry();
  if (backend == Backend::OpenSSL) {
    if (!r.evp[algo]) return nullptr;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return nullptr;
    if (EVP_DigestInit_ex2(ctx, r.evp[algo], nullptr) != 1) {
      EVP_MD_CTX_free(ctx);
      return nullptr;
    }
    return std::make_unique<EvpDigest>(ctx);
  }
  if (!r.gcry[algo]) return nullptr;
  gcry_md_hd_t h = nullptr;
  if (gcry_md_open(&h, kInfo[algo].gcryAlgo, 0) != 0) return nullptr;
  return std::make_unique<GcryDigest>(h, kInfo[algo].gcryAlgo, kInfo[algo].size);
}

Backend chosenBackend(int algo) {
  if (!validAlgo(algo)) return Backend::OpenSSL;
  const Registry& r = registry();
  Backend b = kInfo[algo].chosen;
  // Fall back to the other library when the chosen one lacks the algorithm
  // (a build without the legacy provider, say).
  if (b == Backend::OpenSSL && !r.evp[algo] && r.gcry[algo]) return Backend::Gcrypt;
  if (b == Backend::Gcrypt && !r.gcry[algo] && r.evp[algo]) return Backend::OpenSSL;
  return b;
}

bool algoAvailable(int algo) {
  if (!validAlgo(algo)) return false;
  const Registry& r = registry();
  return r.evp[algo] != nullptr || r.gcry[algo];
}

std::unique_ptr<Digest> newDigest(int algo) {
  if (!algoAvailable(algo)) return nullptr;
  return newDigestFrom(algo, chosenBackend(algo));
}

}  // namespace tessaly::checksum
