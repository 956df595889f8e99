// One key's two detached signatures (armored and binary) of one document
// whose bytes arrive in pieces.
//
// The key and hash are chosen when the document starts; each form takes its
// creation time when it finishes, as two separate signing operations would.
// A version-4 signature hashes nothing before the document, so both forms
// finish from copies of one hash context and the bytes are hashed once per
// key; a version-6 signature hashes its own random salt first (RFC 9580
// section 5.2.4), so each form has its own context.
//
// A failure to choose a key or start a context is kept and reported when
// the armored form finishes, so the log reads as for a signature of the
// whole content.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "openpgp/openpgp.h"
#include "sign/signing_handle.h"

namespace tessaly::sign {

class detachedPair {
 public:
  explicit detachedPair(const SigningHandle& handle);

  // False when the signature already failed and needs no more bytes.
  bool hashing() const { return !err_; }
  void update(std::span<const std::uint8_t> bytes);

  // Call once each, armored first; `n` is the number of bytes signed.
  std::expected<std::string, Error> finishArmored(std::uint64_t n);
  std::expected<std::string, Error> finishBinary(std::uint64_t n);

 private:
  const SigningHandle& handle_;
  keyChoice choice_;
  Error err_;
  std::optional<openpgp::DocumentHasher> armored_;  // v6 only; v4 clones binary_
  std::optional<openpgp::DocumentHasher> binary_;
};

}  // namespace tessaly::sign
