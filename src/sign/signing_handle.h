// The signing handles behind a gpgSigner: the object that picks the key and
// hash of each signature and makes it.
//
// Two kinds exist. The standard signer is built from the whole certificate
// and chooses its signing key and hash by itself at every signature, within
// the key's own preferences. The manualSigner signs with exactly the key a
// subkey identifier selected, always with SHA-512, and always writes the
// armor CRC line; its remaining operations exist only to complete the
// handle and do nothing but log.
//
// A handle is shared read-only by every signing task: each signature gets
// its own choice, hash context and clock reading.
#pragma once

#include <cstdint>
#include <ctime>
#include <expected>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"
#include "openpgp/openpgp.h"

namespace tessaly::sign {

class gpgSigner;

// The signing settings of the standard signer. The key requirements they
// name (RSA of at least 1023 bits, secp256k1 refused, no algorithm refused
// as such) are the ones chooseStandardSigningKey applies; the clock gives
// the time of each signature in seconds since the epoch.
struct signingContext {
  openpgp::HashAlgo preferredHash = openpgp::HashAlgo::SHA512;
  unsigned minRsaBits = 1023;
  std::string refusedCurve = "secp256k1";
  std::function<std::int64_t()> clock = [] {
    return static_cast<std::int64_t>(std::time(nullptr));
  };
};

// The settings of a manualSigner: its hash and the selected key's ID.
struct signingConfig {
  openpgp::HashAlgo defaultHash = openpgp::kManualHash;
  std::uint64_t signingKeyId = 0;
};

// The key and hash of one signature.
struct keyChoice {
  openpgp::SigningKey key;
  openpgp::HashAlgo hash = openpgp::HashAlgo::SHA512;
};

class SigningHandle {
 public:
  virtual ~SigningHandle() = default;

  // The name the standard signer is announced with in the log.
  virtual std::string name() const = 0;
  // The key and hash of a signature made at `now`.
  virtual std::expected<keyChoice, Error> choose(std::int64_t now) const = 0;
  // Whether the armored form of a signature by `key` ends with the CRC line.
  virtual bool armorCrc(const openpgp::KeyInfo& key) const = 0;
  // The current time for key choice and creation times.
  virtual std::int64_t now() const;
  // Hooks around each signature of `n` bytes in encoding `enc` (0 armored,
  // 1 binary); the manualSigner writes its own log lines here.
  virtual void noteSign(std::uint64_t n, int enc) const;
  virtual void noteSignError(std::uint64_t n, int enc, const Error& err) const;

  // One detached signature of `b`: encoding 0 gives the armored form; every
  // other code (above 2, read unsigned, counts as 1) the binary packet.
  std::expected<std::string, Error> Sign(std::span<const std::uint8_t> b, std::int8_t enc) const;

  // Encoding codes above 2, read as an unsigned 8-bit number, become 1.
  static int normalizeEncoding(std::int8_t enc);
};

class standardSigner final : public SigningHandle {
 public:
  standardSigner(openpgp::CertPtr cert, std::shared_ptr<const signingContext> ctx)
      : cert_(std::move(cert)), ctx_(std::move(ctx)) {}

  std::string name() const override { return "standardSigner"; }
  std::expected<keyChoice, Error> choose(std::int64_t now) const override;
  // RFC 9580 section 6.1: the CRC is optional and left out for v6 keys.
  bool armorCrc(const openpgp::KeyInfo& key) const override { return key.version != 6; }
  std::int64_t now() const override { return ctx_->clock(); }

 private:
  openpgp::CertPtr cert_;
  std::shared_ptr<const signingContext> ctx_;
};

class manualSigner final : public SigningHandle {
 public:
  const gpgSigner* signer = nullptr;  // the owner; its log takes every message
  signingConfig config;
  openpgp::CertPtr ent;   // the certificate the subkey search walked
  openpgp::CertPtr gent;  // the key data read a second time; it signs
  std::int8_t enc = 0;    // set only in the copies SigningWriter returns

  std::string name() const override { return "manualSigner"; }
  std::expected<keyChoice, Error> choose(std::int64_t now) const override;
  bool armorCrc(const openpgp::KeyInfo&) const override { return true; }
  void noteSign(std::uint64_t n, int enc) const override;
  void noteSignError(std::uint64_t n, int enc, const Error& err) const override;

  // Operations that complete the handle; the program never calls them.
  void ClearPrivateParams() const;
  std::pair<std::string, Error> SignCleartext(std::span<const std::uint8_t> b) const;
  std::unique_ptr<manualSigner> SigningWriter(std::ostream& output, std::int8_t encoding) const;
  std::pair<std::size_t, Error> Write(std::span<const std::uint8_t> b) const;
  Error Close() const;
};

}  // namespace tessaly::sign
