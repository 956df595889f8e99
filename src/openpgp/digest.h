// Hash contexts over OpenSSL's EVP_MD for the OpenPGP hash algorithms of
// RFC 9580 section 9.5. A Digest is one context owned by one thread; clone()
// copies it so two signatures can finish from one pass over the data.
#pragma once

#include <expected>
#include <memory>

#include "base/error.h"
#include "openpgp/bytes.h"
#include "openpgp/openpgp.h"

struct evp_md_ctx_st;
struct evp_md_st;

namespace tessaly::openpgp {

class Digest {
 public:
  static std::expected<Digest, Error> start(HashAlgo algo);
  Digest(Digest&&) noexcept = default;
  Digest& operator=(Digest&&) noexcept = default;
  ~Digest();

  void update(ByteView bytes);
  std::expected<Digest, Error> clone() const;
  std::expected<Bytes, Error> finish();
  HashAlgo algo() const { return algo_; }

 private:
  struct CtxFree {
    void operator()(evp_md_ctx_st* c) const;
  };
  Digest(HashAlgo algo, evp_md_ctx_st* ctx) : algo_(algo), ctx_(ctx) {}
  HashAlgo algo_;
  std::unique_ptr<evp_md_ctx_st, CtxFree> ctx_;
};

// OpenSSL's digest for the algorithm; null for an unknown one.
const evp_md_st* evpMdOf(HashAlgo algo);

// Octets of the algorithm's digest; 0 for an unknown algorithm.
std::size_t digestSize(HashAlgo algo);

// The salt length RFC 9580 section 9.5 fixes for version-6 signatures; 0
// for algorithms that version 6 does not allow.
std::size_t v6SaltSize(HashAlgo algo);

// The text of OpenSSL's error queue of this thread (and clears it):
// "what: <reason>".
Error sslError(std::string_view what);

}  // namespace tessaly::openpgp
