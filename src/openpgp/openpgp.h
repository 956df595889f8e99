// The OpenPGP layer as the rest of tessaly sees it: read transferable keys
// (RFC 4880 version 4, RFC 9580 version 6), answer which of their keys may
// sign at a given time and with which hash, and make detached document
// signatures over streamed bytes.
//
// The wire format (armor, packets, MPIs) and the cryptography (OpenSSL's
// libcrypto 3) stay behind this header: nothing outside src/openpgp/ sees an
// OpenSSL type or a packet. A parsed Cert is immutable and may be shared
// read-only between threads; every signature gets its own hash and signing
// contexts. Errors are values; nothing here throws, prints or logs.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tessaly::openpgp {

// RFC 9580 section 9.1 public-key algorithm IDs.
enum class PubAlgo : std::uint8_t {
  RSA = 1,
  RSAEncrypt = 2,
  RSASign = 3,
  Elgamal = 16,
  DSA = 17,
  ECDH = 18,
  ECDSA = 19,
  EdDSALegacy = 22,
  X25519 = 25,
  X448 = 26,
  Ed25519 = 27,
  Ed448 = 28,
};

// RFC 9580 section 9.5 hash algorithm IDs.
enum class HashAlgo : std::uint8_t {
  MD5 = 1,
  SHA1 = 2,
  RIPEMD160 = 3,
  SHA256 = 8,
  SHA384 = 9,
  SHA512 = 10,
  SHA224 = 11,
  SHA3_256 = 12,
  SHA3_512 = 14,
};

// What a key's secret key record holds (RFC 9580 section 5.5.3).
enum class SecretState {
  None,       // no secret record (public key packet, or public subkey in a secret key)
  Cleartext,  // usable secret material (S2K usage 0)
  Protected,  // encrypted with a passphrase (S2K usage 253/254/255); never decrypted here
  Stub,       // no secret material: GNU dummy S2K (gpg --export-secret-subkeys) or on a card
};

// Sets up OpenSSL's secure heap (locked memory, cleared on free) of
// `bytes` octets, a power of two, for the secret key material read later.
// Call once, before reading keys and before any thread starts. Without it,
// or when it fails (an error; the ordinary heap then serves), secret
// material still lives only in OpenSSL's keys and cleansed buffers.
Error initSecureHeap(std::size_t bytes = std::size_t{1} << 20);
// Octets of the secure heap in use (0 without one).
std::size_t secureHeapUsed();

// "RSA", "ECDSA", "Ed25519", ...; "unknown(N)" for other IDs.
std::string pubAlgoName(PubAlgo algo);
// "SHA256", "SHA512", "SHA3-256", ...; "unknown(N)" for other IDs.
std::string hashAlgoName(HashAlgo algo);
// True for the algorithms that can make signatures: RSA, RSASign, DSA,
// ECDSA, EdDSALegacy, Ed25519, Ed448.
bool pubAlgoCanSign(PubAlgo algo);

// One primary key or subkey as read from the key data.
struct KeyInfo {
  int version = 0;  // 4 or 6
  PubAlgo algo = PubAlgo::RSA;
  std::string curve;  // "nistp256", "nistp384", "nistp521", "brainpoolP256r1",
                      // "brainpoolP384r1", "brainpoolP512r1", "secp256k1",
                      // "ed25519" (legacy EdDSA), "cv25519" (legacy ECDH),
                      // "ed448", "cv448"; empty for non-ECC algorithms and for
                      // Ed25519/Ed448/X25519/X448 (their algorithm names the curve)
  unsigned bits = 0;  // RSA/DSA/Elgamal modulus bits; curve size otherwise
  std::uint32_t creationTime = 0;
  std::vector<std::uint8_t> fingerprint;  // 20 octets (v4) or 32 octets (v6)
  std::uint64_t keyId = 0;  // v4: low 64 bits of the fingerprint; v6: its first 64 bits
  SecretState secret = SecretState::None;
  bool algoCanSign = false;  // pubAlgoCanSign(algo)
  bool isPrimary = false;
};

// Lower-case hexadecimal of a key's fingerprint, two digits per octet.
std::string fingerprintHex(const KeyInfo& key);

struct CertData;  // the parsed packets and OpenSSL keys; internal to this layer
struct KeyMaterial;

// One parsed transferable key: a primary key, its user IDs, its subkeys and
// their signatures, with secret material where the data carried it.
class Cert {
 public:
  explicit Cert(std::shared_ptr<const CertData> data);

  const KeyInfo& primary() const;
  // In the order of the key data. A subkey without a secret record has
  // secret == SecretState::None.
  const std::vector<KeyInfo>& subkeys() const;
  const std::vector<std::string>& userIds() const;

  // True when the primary key carries a secret record of any kind (cleartext,
  // protected or stub): the data was a secret-key export.
  bool primaryHasSecret() const;
  // True when the primary key's secret part is passphrase-protected, or that
  // of any subkey which is not a stub.
  bool anySecretProtected() const;

  const CertData& data() const { return *data_; }

 private:
  std::shared_ptr<const CertData> data_;
};

using CertPtr = std::shared_ptr<const Cert>;

// The standard read. The data is ASCII-armored when "-----BEGIN PGP" occurs
// within its first 142 bytes, binary otherwise. The first armor block must
// be a "PGP PUBLIC KEY BLOCK" or "PGP PRIVATE KEY BLOCK". The packets are
// read as a sequence of transferable keys; keys with unsupported algorithms
// or malformed packets are skipped. No key at all is an error.
std::expected<std::vector<CertPtr>, Error> readKeys(std::span<const std::uint8_t> data);

// True when "-----BEGIN PGP" occurs within the first 142 bytes.
bool looksArmored(std::span<const std::uint8_t> data);

// One decoded armor block.
struct ArmorBlock {
  std::string type;  // the text between "-----BEGIN " and "-----", e.g. "PGP PRIVATE KEY BLOCK"
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> data;  // the decoded octets; the CRC (when present) was checked
};

// Returned by decodeArmor when the data holds no armor header line; the
// caller may then take the data as binary packets.
extern const Error ErrArmorNotFound;

// Decodes the first armor block found anywhere in `data` (RFC 9580 section 6).
std::expected<ArmorBlock, Error> decodeArmor(std::span<const std::uint8_t> data);

// Reads exactly one transferable key from binary packets (the second read
// of a key file): the first transferable key; an error when it is malformed
// or uses an unsupported algorithm.
std::expected<CertPtr, Error> readKey(std::span<const std::uint8_t> packets);

// The key chosen to make a signature: the primary key or one subkey of a
// Cert, with its usable secret material. Cheap to copy; keeps the key alive.
class SigningKey {
 public:
  SigningKey() = default;
  explicit SigningKey(std::shared_ptr<const KeyMaterial> key);
  const KeyInfo& info() const;
  const KeyMaterial& material() const { return *key_; }
  const std::shared_ptr<const KeyMaterial>& materialPtr() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  std::shared_ptr<const KeyMaterial> key_;
};

// Text of the error when no key of a certificate may sign at that time.
extern const Error ErrNoValidSigningKey;  // "no valid signing key"

// The standard choice of the signing key at time `now` (seconds since the
// epoch): the primary key must be valid and meet the key requirements (RSA
// of at least 1023 bits, not secp256k1, no legacy curve IDs in a v6 key);
// then the valid signing subkey with the newest binding signature that meets
// them (on equal times the later in the key data); else the primary key when
// its self-signature has the sign flag and its algorithm can sign. The
// chosen key must carry cleartext secret material.
std::expected<SigningKey, Error> chooseStandardSigningKey(const Cert& cert, std::int64_t now);

// The choice for an explicitly selected key ID: the primary key must have a
// self-signature, be neither expired nor revoked (nor its self-signature
// expired, nor its primary user ID revoked); then the subkey with that key ID
// whose binding has the sign flag and that is neither expired nor revoked
// (newest binding wins, the earlier on equal times); else the primary key
// when it has that key ID and its self-signature has the sign flag. No key
// requirements. The chosen key must carry cleartext secret material.
std::expected<SigningKey, Error> chooseManualSigningKey(const Cert& cert, std::uint64_t keyId,
                                                        std::int64_t now);

// The standard hash rule: the primary key's current self-signature's
// preferences (none stated = SHA256), kept in the order SHA256, SHA384,
// SHA512, SHA3-256, SHA3-512 and filtered by what suits the signing key's
// curve; SHA512 if left, else the first left, else the first that suits.
HashAlgo chooseStandardHash(const Cert& cert, const SigningKey& key, std::int64_t now);

// The hash the explicitly selected key signs with.
inline constexpr HashAlgo kManualHash = HashAlgo::SHA512;

struct HasherState;  // OpenSSL digest context and the signature's fixed fields

// The hash context of one binary-document signature (type 0x00) being made
// over streamed data. A v6 signature hashes its random salt first (RFC 9580
// section 5.2.4), so each v6 signature needs its own DocumentHasher; v4
// signatures (armored and binary) can finish from clones of one context.
class DocumentHasher {
 public:
  static std::expected<DocumentHasher, Error> start(const SigningKey& key, HashAlgo hash);

  DocumentHasher(DocumentHasher&&) noexcept;
  DocumentHasher& operator=(DocumentHasher&&) noexcept;
  ~DocumentHasher();

  void update(std::span<const std::uint8_t> bytes);
  // A copy of the context so far (for v6 it repeats the salt; start a new
  // hasher per v6 signature instead).
  std::expected<DocumentHasher, Error> clone() const;
  // Completes the signature with this creation time and returns the whole
  // packet: new-format tag 2 header (0xC2), version of the key, hashed
  // subpackets creation time (critical), issuer key ID (critical, v4 only),
  // issuer fingerprint (critical in v6 only), empty unhashed area.
  std::expected<std::vector<std::uint8_t>, Error> finish(std::uint32_t creationTime) &&;

 private:
  explicit DocumentHasher(std::unique_ptr<HasherState> state);
  std::unique_ptr<HasherState> state_;
};

// One signature of a whole byte string (start + update + finish).
std::expected<std::vector<std::uint8_t>, Error> signDocument(const SigningKey& key, HashAlgo hash,
                                                             std::span<const std::uint8_t> data,
                                                             std::uint32_t creationTime);

// ASCII armor of a signature packet: "-----BEGIN PGP SIGNATURE-----\n\n",
// the base64 in lines of 64 characters, "=" and the CRC-24 when `withCrc`,
// then "-----END PGP SIGNATURE-----" with no line feed after it.
std::string armorSignature(std::span<const std::uint8_t> packet, bool withCrc);

}  // namespace tessaly::openpgp
