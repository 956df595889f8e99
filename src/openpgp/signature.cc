// Signature packet parsing and self-signature verification.
//
// Hash algorithms in self-signatures follow RFC 9580 section 9.5 and what
// current implementations do: MD5 is refused everywhere; SHA-1 and
// RIPEMD-160 are refused in version-6 signatures and accepted in version-4
// self-signatures only when made before 2023-02-01, the cut-off Sequoia's
// standard policy uses for such signatures (GnuPG 2.2 still accepts them
// without a date; we follow the stricter peer). Every other algorithm of
// section 9.5 (SHA-2, SHA-3) is accepted. New signatures never use any of
// the refused ones.
#include "openpgp/signature.h"

#include "base/format.h"
#include "openpgp/digest.h"
#include "openpgp/pkey.h"

namespace tessaly::openpgp {

namespace {

// Unix time in seconds. acceptedSelfSigHash accepts SHA-1 and RIPEMD-160 v4 self-signatures only
// when they were created strictly before it.
constexpr std::int64_t kSha1CutOff = 1675209600;  // 2023-02-01 00:00:00 UTC
// parseSignature starts at depth 0. A top-level signature may therefore hold an embedded one,
// parsed at depth 1, and that one's own embedded signatures are skipped.
constexpr int kMaxEmbeddingDepth = 1;

Error malformed(std::string_view what) {
  return Error(format("malformed signature packet: %s", what));
}

// The number of signature values for each algorithm. 0 marks an algorithm that parseSignature
// refuses, including RSAEncrypt and any algorithm not listed.
std::size_t signatureFieldCount(PubAlgo a) {
  switch (a) {
    case PubAlgo::RSA:
    case PubAlgo::RSASign:
      return 1;
    case PubAlgo::DSA:
    case PubAlgo::ECDSA:
    case PubAlgo::EdDSALegacy:
      return 2;
    case PubAlgo::Ed25519:
    case PubAlgo::Ed448:
      return 1;
    default:
      return 0;
  }
}

// Reads the subpackets of one area into `sig`.
bool readSubpackets(ByteView area, bool hashed, Signature& sig, int depth) {
  ByteReader r(area);
  while (!r.atEnd()) {
    // Subpacket length (section 5.2.3.7): one, two or five octets.
    std::uint32_t len = r.u8();
    // For example, the octets C5 10 give ((197 - 192) << 8) + 16 + 192 = 1488.
    if (len >= 192 && len < 255) {
      len = ((len - 192) << 8) + r.u8() + 192;
    } else if (len == 255) {
      len = r.u32();
    }
    // A zero length would leave no type octet. A length beyond the area fails the whole area, and
    // with it the packet.
    if (r.failed() || len == 0 || len > r.left()) return false;
    ByteView sp = r.take(len);
    // Bit 7 marks a subpacket as critical. It changes the result only for an unknown type in the
    // hashed area.
    const bool critical = sp[0] & 0x80;
    const std::uint8_t type = sp[0] & 0x7F;
    ByteReader d(sp.subspan(1));
    switch (type) {
      // Most values are taken only from the hashed area. Issuer IDs and embedded signatures are
      // read from either area. A later subpacket of the same type overwrites an earlier one.
      case subpacket::CreationTime:
        if (hashed) {
          sig.created = d.u32();
          sig.hasCreated = !d.failed();
        }
        break;
      case subpacket::SigExpiration:
        if (hashed) sig.sigExpires = d.u32();
        break;
      case subpacket::KeyExpiration:
        if (hashed) sig.keyExpires = d.u32();
        break;
      case subpacket::IssuerKeyId: {
        std::uint64_t id = 0;
        // The key ID is exactly 8 big-endian octets. Fewer octets make d fail, which rejects the
        // whole area at the check after the switch.
        ByteView v = d.take(8);
        for (std::uint8_t b : v) id = (id << 8) | b;
        if (!d.failed()) sig.issuerKeyId = id;
        break;
      }
      case subpacket::PreferredHash:
        if (hashed) {
          std::vector<HashAlgo> prefs;
          for (std::uint8_t b : d.rest()) prefs.push_back(static_cast<HashAlgo>(b));
          sig.preferredHashes = std::move(prefs);
        }
        break;
      case subpacket::PrimaryUserId:
        if (hashed) sig.primaryUserId = d.u8() != 0;
        break;
      case subpacket::KeyFlags:
        if (hashed) {
          ByteView v = d.rest();
          sig.keyFlags = v.empty() ? std::uint8_t{0} : v[0];
        }
        break;
      case subpacket::EmbeddedSignature:
        // An embedded signature that fails to parse is dropped without failing the outer
        // signature.
        if (depth < kMaxEmbeddingDepth) {
          auto e = parseSignature(d.rest(), depth + 1);
          if (e) sig.embedded = std::make_shared<const Signature>(std::move(*e));
        }
        break;
      case subpacket::IssuerFingerprint: {
        ByteView v = d.rest();
        // The first octet is skipped and the rest is stored. A value of one octet or less leaves
        // the fingerprint empty.
        if (v.size() > 1) sig.issuerFingerprint.assign(v.begin() + 1, v.end());
        break;
      }
      // Known subpackets that do not matter for key validity here.
      case 4:
      case 5:
      case 6:
      case 7:
      case 11:
      case 12:
      case 20:
      case 22:
      case 23:
      case 24:
      case 26:
      case 28:
      case 29:
      case 30:
      case 31:
      case 34:
      case 35:
      case 37:
      case 39:
        break;
      default:
        if (critical && hashed) sig.unknownCritical = true;
        break;
    }
    // Catches reads past a subpacket's end, for example a CreationTime with fewer than 4 octets.
    if (d.failed()) return false;
  }
  return true;
}

}  // namespace

// Reads the fixed fields, both subpacket areas, the left16 quick-check value, the v6 salt and the
// signature values, in wire order. v4 uses two-octet area lengths and v6 four-octet ones.
std::expected<Signature, Error> parseSignature(ByteView body, int depth) {
  Signature sig;
  ByteReader r(body);
  sig.version = r.u8();
  if (r.failed()) return std::unexpected(malformed("empty packet"));
  if (sig.version != 4 && sig.version != 6)
    return std::unexpected(Error(format("unsupported signature version %d", sig.version)));
  sig.type = r.u8();
  sig.algo = static_cast<PubAlgo>(r.u8());
  sig.hash = static_cast<HashAlgo>(r.u8());
  std::uint32_t hashedLen = sig.version == 4 ? r.u16() : r.u32();
  ByteView hashed = r.take(hashedLen);
  if (r.failed()) return std::unexpected(malformed("truncated hashed subpackets"));
  sig.hashedHeader.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(r.pos()));
  std::uint32_t unhashedLen = sig.version == 4 ? r.u16() : r.u32();
  ByteView unhashed = r.take(unhashedLen);
  sig.left16 = r.u16();
  if (sig.version == 6) {
    std::uint8_t saltLen = r.u8();
    ByteView salt = r.take(saltLen);
    sig.salt.assign(salt.begin(), salt.end());
  }
  if (r.failed()) return std::unexpected(malformed("truncated header"));
  // Subpackets are read only once the header is known to be complete. The hashed area comes first,
  // and the unhashed area then adds issuer data.
  if (!readSubpackets(hashed, true, sig, depth) || !readSubpackets(unhashed, false, sig, depth))
    return std::unexpected(malformed("bad subpacket"));

  std::size_t count = signatureFieldCount(sig.algo);
  if (count == 0)
    return std::unexpected(
        Error(format("unsupported signature algorithm %d", static_cast<int>(sig.algo))));
  if (sig.algo == PubAlgo::Ed25519 || sig.algo == PubAlgo::Ed448) {
    // Ed25519 and Ed448 signatures are fixed-size octet strings of 64 and 114 octets, not MPIs. A
    // short body is caught by the check below.
    ByteView raw = r.take(sig.algo == PubAlgo::Ed25519 ? 64 : 114);
    sig.fields.emplace_back(raw.begin(), raw.end());
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      Bytes b;
      if (!readMpi(r, b)) return std::unexpected(malformed("bad signature value"));
      sig.fields.push_back(std::move(b));
    }
  }
  if (r.failed()) return std::unexpected(malformed("truncated signature value"));
  return sig;
}

bool acceptedSelfSigHash(const Signature& sig, int keyVersion) {
  switch (sig.hash) {
    case HashAlgo::MD5:
      return false;
    case HashAlgo::SHA1:
    case HashAlgo::RIPEMD160:
      // Both the signature and the key must be version 4. Any hash value outside the listed cases
      // falls through to false.
      return sig.version == 4 && keyVersion == 4 && std::int64_t{sig.created} < kSha1CutOff;
    case HashAlgo::SHA224:
    case HashAlgo::SHA256:
    case HashAlgo::SHA384:
    case HashAlgo::SHA512:
    case HashAlgo::SHA3_256:
    case HashAlgo::SHA3_512:
      return true;
  }
  return false;
}

void appendTrailer(int version, ByteView hashedHeader, Bytes& out) {
  putBytes(out, hashedHeader);
  out.push_back(static_cast<std::uint8_t>(version));
  out.push_back(0xFF);
  // For example, a v4 hashedHeader of 40 octets is appended, then 04 FF 00 00 00 28.
  putU32(out, static_cast<std::uint32_t>(hashedHeader.size()));
}

void appendKeyForHash(const KeyMaterial& key, Bytes& out) {
  const std::size_t n = key.publicBody.size();
  if (key.info.version == 6) {
    out.push_back(0x9B);
    putU32(out, static_cast<std::uint32_t>(n));
  } else {
    out.push_back(0x99);
    putU16(out, static_cast<std::uint32_t>(n));
  }
  putBytes(out, key.publicBody);
}

// Cheap checks run first. Then the hash input is built in order: the v6 salt, the primary key, the
// optional subkey, the optional user ID or attribute, and the trailer. The left16 comparison
// rejects a mismatch before the public-key check runs.
bool verifyKeySignature(const Signature& sig, const KeyMaterial& signer,
                        const SignedKeyData& data) {
  if (!sig.hasCreated || sig.unknownCritical) return false;
  // A v6 key makes v6 signatures, a v4 key v4 signatures (RFC 9580 section 5.2.3).
  if (sig.version != signer.info.version || sig.algo != signer.info.algo) return false;
  if (!acceptedSelfSigHash(sig, signer.info.version)) return false;
  if (sig.version == 6 && sig.salt.size() != v6SaltSize(sig.hash)) return false;

  auto d = Digest::start(sig.hash);
  if (!d) return false;
  Bytes buf;
  if (sig.version == 6) putBytes(buf, sig.salt);
  appendKeyForHash(*data.primary, buf);
  if (data.subkey) appendKeyForHash(*data.subkey, buf);
  if (data.userTag) {
    // Tag 13 gets the prefix 0xB4 and any other nonzero tag gets 0xD1, each followed by a
    // four-octet length and the packet body.
    buf.push_back(data.userTag == 13 ? 0xB4 : 0xD1);
    putU32(buf, static_cast<std::uint32_t>(data.userId.size()));
    putBytes(buf, data.userId);
  }
  appendTrailer(sig.version, sig.hashedHeader, buf);
  d->update(buf);
  auto digest = d->finish();
  if (!digest || digest->size() < 2) return false;
  if (((std::uint16_t{(*digest)[0]} << 8) | (*digest)[1]) != sig.left16) return false;
  return verifyDigest(signer, sig.hash, *digest, sig.fields);
}

}  // namespace tessaly::openpgp
