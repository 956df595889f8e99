// Hash contexts and the OpenSSL error queue. OpenSSL's error queue is per
// thread, so sslError is called right after the failing call, on its thread.
#include "openpgp/digest.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace tessaly::openpgp {

// Any HashAlgo value not listed in the switch gets null; Digest::start turns that into an
// "unsupported hash algorithm" error.
const EVP_MD* evpMdOf(HashAlgo algo) {
  switch (algo) {
    case HashAlgo::MD5:
      return EVP_md5();
    case HashAlgo::SHA1:
      return EVP_sha1();
    case HashAlgo::RIPEMD160:
      return EVP_ripemd160();
    case HashAlgo::SHA256:
      return EVP_sha256();
    case HashAlgo::SHA384:
      return EVP_sha384();
    case HashAlgo::SHA512:
      return EVP_sha512();
    case HashAlgo::SHA224:
      return EVP_sha224();
    case HashAlgo::SHA3_256:
      return EVP_sha3_256();
    case HashAlgo::SHA3_512:
      return EVP_sha3_512();
  }
  return nullptr;
}

// ERR_get_error takes the earliest queued error. The rest of the queue is then cleared, so a later
// failure on this thread does not report stale reasons. With an empty queue the text is just
// `what`.
Error sslError(std::string_view what) {
  std::string text(what);
  unsigned long e = ERR_get_error();
  if (e) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  return Error(std::move(text));
}

void Digest::CtxFree::operator()(evp_md_ctx_st* c) const { EVP_MD_CTX_free(c); }

Digest::~Digest() = default;

std::expected<Digest, Error> Digest::start(HashAlgo algo) {
  const EVP_MD* md = evpMdOf(algo);
  if (!md) return std::unexpected(Error("unsupported hash algorithm " + hashAlgoName(algo)));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return std::unexpected(sslError("EVP_MD_CTX_new"));
  // The context is handed to d before initialisation, so d's destructor frees it if
  // EVP_DigestInit_ex fails.
  Digest d(algo, ctx);
  if (EVP_DigestInit_ex(ctx, md, nullptr) != 1)
    return std::unexpected(sslError("hash " + hashAlgoName(algo)));
  return d;
}

void Digest::update(ByteView bytes) {
  // Empty views are skipped, so EVP_DigestUpdate is never called with a possibly null data
  // pointer.
  if (!bytes.empty()) EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size());
}

std::expected<Digest, Error> Digest::clone() const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return std::unexpected(sslError("EVP_MD_CTX_new"));
  // The new context is owned by d before the copy, so it is freed if the copy fails. After a
  // successful copy the original and the clone hash further data independently.
  Digest d(algo_, ctx);
  if (EVP_MD_CTX_copy_ex(ctx, ctx_.get()) != 1)
    return std::unexpected(sslError("EVP_MD_CTX_copy_ex"));
  return d;
}

std::expected<Bytes, Error> Digest::finish() {
  // The buffer is sized for the largest digest OpenSSL can produce, then trimmed to the length it
  // reports, for example 32 for SHA-256.
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1)
    return std::unexpected(sslError("EVP_DigestFinal_ex"));
  out.resize(len);
  return out;
}

std::size_t digestSize(HashAlgo algo) {
  switch (algo) {
    case HashAlgo::MD5:
      return 16;
    case HashAlgo::SHA1:
    case HashAlgo::RIPEMD160:
      return 20;
    case HashAlgo::SHA224:
      return 28;
    case HashAlgo::SHA256:
    case HashAlgo::SHA3_256:
      return 32;
    case HashAlgo::SHA384:
      return 48;
    case HashAlgo::SHA512:
    case HashAlgo::SHA3_512:
      return 64;
  }
  return 0;
}

// The salt is 16, 24 or 32 octets, following the digest strength. MD5, SHA-1, RIPEMD-160 and
// unknown values get 0.
std::size_t v6SaltSize(HashAlgo algo) {
  switch (algo) {
    case HashAlgo::SHA224:
    case HashAlgo::SHA256:
    case HashAlgo::SHA3_256:
      return 16;
    case HashAlgo::SHA384:
      return 24;
    case HashAlgo::SHA512:
    case HashAlgo::SHA3_512:
      return 32;
    default:
      return 0;
  }
}

}  // namespace tessaly::openpgp
