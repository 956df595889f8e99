// Signature packets of versions 4 and 6 (RFC 9580 section 5.2.3) as read
// from keys: the fixed fields, the hashed and unhashed subpacket areas with
// the subpackets that key validity needs, the salt, and the signature
// fields; and the verification of self-signatures over key material
// (section 5.2.4).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "openpgp/bytes.h"
#include "openpgp/key_packet.h"
#include "openpgp/openpgp.h"

namespace tessaly::openpgp {

// Signature type IDs (RFC 9580 section 5.2.1).
namespace sigtype {
inline constexpr std::uint8_t Binary = 0x00;
inline constexpr std::uint8_t GenericCert = 0x10;
inline constexpr std::uint8_t PositiveCert = 0x13;
inline constexpr std::uint8_t SubkeyBinding = 0x18;
inline constexpr std::uint8_t PrimaryKeyBinding = 0x19;
inline constexpr std::uint8_t DirectKey = 0x1F;
inline constexpr std::uint8_t KeyRevocation = 0x20;
inline constexpr std::uint8_t SubkeyRevocation = 0x28;
inline constexpr std::uint8_t CertRevocation = 0x30;
}  // namespace sigtype

// Subpacket type IDs (RFC 9580 section 5.2.3.7).
namespace subpacket {
inline constexpr std::uint8_t CreationTime = 2;
inline constexpr std::uint8_t SigExpiration = 3;
inline constexpr std::uint8_t KeyExpiration = 9;
inline constexpr std::uint8_t IssuerKeyId = 16;
inline constexpr std::uint8_t PreferredHash = 21;
inline constexpr std::uint8_t PrimaryUserId = 25;
inline constexpr std::uint8_t KeyFlags = 27;
inline constexpr std::uint8_t EmbeddedSignature = 32;
inline constexpr std::uint8_t IssuerFingerprint = 33;
}  // namespace subpacket

inline constexpr std::uint8_t kFlagCertify = 0x01;
inline constexpr std::uint8_t kFlagSign = 0x02;

struct Signature {
  int version = 0;
  std::uint8_t type = 0;
  PubAlgo algo = PubAlgo::RSA;
  HashAlgo hash = HashAlgo::SHA256;
  Bytes hashedHeader;  // version through the end of the hashed subpackets (what the trailer hashes)
  std::uint16_t left16 = 0;
  Bytes salt;  // v6 only
  std::vector<Bytes> fields;

  // From the hashed area (the unhashed area only for issuer IDs).
  std::uint32_t created = 0;
  bool hasCreated = false;
  std::uint32_t sigExpires = 0;  // seconds after creation; 0 = never
  std::uint32_t keyExpires = 0;  // seconds after key creation; 0 = never
  std::optional<std::uint8_t> keyFlags;
  std::optional<std::vector<HashAlgo>> preferredHashes;
  bool primaryUserId = false;
  std::optional<std::uint64_t> issuerKeyId;
  Bytes issuerFingerprint;
  bool unknownCritical = false;               // a critical subpacket we do not understand
  std::shared_ptr<const Signature> embedded;  // the primary-key binding of a signing subkey

  bool expiredAt(std::int64_t now) const {
    return sigExpires != 0 && std::int64_t{created} + sigExpires <= now;
  }
};

// Parses a signature packet body; `depth` limits embedded signatures.
std::expected<Signature, Error> parseSignature(ByteView body, int depth = 0);

// True when `sig` is a valid signature by `signer` over the key material
// `primary` (and `subkey`, or a user ID / attribute packet with its tag),
// with a hash accepted for self-signatures at all.
struct SignedKeyData {
  const KeyMaterial* primary = nullptr;
  const KeyMaterial* subkey = nullptr;
  ByteView userId;
  std::uint8_t userTag = 0;  // 13 user ID, 17 user attribute; 0 for none
};
bool verifyKeySignature(const Signature& sig, const KeyMaterial& signer, const SignedKeyData& data);

// Whether a self-signature with this hash is accepted.
bool acceptedSelfSigHash(const Signature& sig, int keyVersion);

// The hash trailer of section 5.2.4 for this signature's hashed header.
void appendTrailer(int version, ByteView hashedHeader, Bytes& out);

// A key's packet body prefixed as signatures hash it (0x99 + two-octet
// length for v4 keys, 0x9B + four-octet length for v6 keys).
void appendKeyForHash(const KeyMaterial& key, Bytes& out);

}  // namespace tessaly::openpgp
