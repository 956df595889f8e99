// Key packet parsing. Every field length is checked against the packet
// before use; MPIs above kMaxMpiBits are refused so that a hostile file
// cannot ask OpenSSL for absurd arithmetic.
#include "openpgp/key_packet.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "openpgp/digest.h"
#include "openpgp/pkey.h"

namespace tessaly::openpgp {

namespace {

// One row of the curve table: the OID octets as they follow the length octet in a key packet, the
// curve name copied into KeyInfo::curve, and the size reported as the key's bits.
struct CurveEntry {
  Bytes oid;
  const char* name;
  unsigned bits;
};

// RFC 9580 section 9.2 (ECC curve OIDs), plus GnuPG's OIDs for legacy
// Ed448/X448 in algorithms 22/18.
const std::vector<CurveEntry>& curves() {
  // Built once, on the first call, and then shared. readPublicFields compares each stored OID
  // octet for octet with the one read from the packet.
  static const std::vector<CurveEntry> table = {
      {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}, "nistp256", 256},
      {{0x2B, 0x81, 0x04, 0x00, 0x22}, "nistp384", 384},
      {{0x2B, 0x81, 0x04, 0x00, 0x23}, "nistp521", 521},
      {{0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x07}, "brainpoolP256r1", 256},
      {{0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0B}, "brainpoolP384r1", 384},
      {{0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0D}, "brainpoolP512r1", 512},
      {{0x2B, 0x81, 0x04, 0x00, 0x0A}, "secp256k1", 256},
      {{0x2B, 0x06, 0x01, 0x04, 0x01, 0xDA, 0x47, 0x0F, 0x01}, "ed25519", 255},
      {{0x2B, 0x06, 0x01, 0x04, 0x01, 0x97, 0x55, 0x01, 0x05, 0x01}, "cv25519", 255},
      {{0x2B, 0x65, 0x71}, "ed448", 448},
      {{0x2B, 0x65, 0x6F}, "cv448", 448},
  };
  return table;
}

// All-zero input becomes empty, so a zero value is stored as no octets at all.
void stripLeadingZeros(Bytes& b) {
  auto it = std::find_if(b.begin(), b.end(), [](std::uint8_t v) { return v != 0; });
  b.erase(b.begin(), it);
}

// This is exact only when the first octet is nonzero, as readMpi guarantees. For example, {0x01,
// 0x00} gives (2-1)*8 = 8, and the loop adds 1 for the top octet, so the result is 9.
unsigned bitLength(const Bytes& b) {
  if (b.empty()) return 0;
  unsigned bits = static_cast<unsigned>(b.size() - 1) * 8;
  for (std::uint8_t top = b[0]; top; top >>= 1) ++bits;
  return bits;
}

// Octet-string sizes of the RFC 9580 algorithms (section 5.5.5.7-5.5.5.10).
std::size_t nativePublicSize(PubAlgo a) {
  switch (a) {
    case PubAlgo::X25519:
    case PubAlgo::Ed25519:
      return 32;
    case PubAlgo::X448:
      return 56;
    case PubAlgo::Ed448:
      return 57;
    // This yields 0 for every other algorithm. Only the fixed-size branch of readPublicFields
    // calls it.
    default:
      return 0;
  }
}

Error malformed(std::string_view what) { return Error(format("malformed key packet: %s", what)); }

// KeyParams has no size field, so the key size travels beside it.
struct PublicResult {
  KeyParams params;
  unsigned bits = 0;
};

// The algorithm-specific public fields of section 5.5.5.
std::expected<PublicResult, Error> readPublicFields(ByteReader& r, PubAlgo algo) {
  PublicResult out;
  out.params.algo = algo;
  // Appends n MPIs to fields in wire order and stops at the first bad one. On failure, out is
  // discarded by the caller's error return.
  auto mpis = [&](int n) -> bool {
    for (int i = 0; i < n; ++i) {
      Bytes b;
      if (!readMpi(r, b)) return false;
      out.params.fields.push_back(std::move(b));
    }
    return true;
  };
  switch (algo) {
    case PubAlgo::RSA:
    case PubAlgo::RSAEncrypt:
    case PubAlgo::RSASign:
      if (!mpis(2)) return std::unexpected(malformed("bad RSA fields"));
      // The size comes from the first field, the RSA modulus n.
      out.bits = bitLength(out.params.fields[0]);
      break;
    case PubAlgo::Elgamal:
      if (!mpis(3)) return std::unexpected(malformed("bad Elgamal fields"));
      out.bits = bitLength(out.params.fields[0]);
      break;
    case PubAlgo::DSA:
      if (!mpis(4)) return std::unexpected(malformed("bad DSA fields"));
      out.bits = bitLength(out.params.fields[0]);
      break;
    case PubAlgo::ECDSA:
    case PubAlgo::ECDH:
    case PubAlgo::EdDSALegacy: {
      // The OID arrives with a one-octet length. Lengths 0 and 0xFF are reserved and refused
      // before any octets are taken.
      std::uint8_t oidLen = r.u8();
      if (oidLen == 0 || oidLen == 0xFF)
        return std::unexpected(malformed("reserved curve OID length"));
      ByteView oid = r.take(oidLen);
      // Short reads are recorded in the reader, so one check after take covers the length octet
      // and the OID.
      if (r.failed()) return std::unexpected(malformed("truncated curve OID"));
      const CurveEntry* curve = nullptr;
      for (const auto& c : curves())
        if (std::ranges::equal(c.oid, oid)) curve = &c;
      // An unknown OID is reported as unsupported, not malformed, so the message names the OID
      // itself.
      if (!curve) return std::unexpected(Error(format("unsupported curve OID %x", oid)));
      out.params.curve = curve->name;
      out.bits = curve->bits;
      if (!mpis(1)) return std::unexpected(malformed("bad curve point"));
      if (algo == PubAlgo::ECDH) {
        // KDF parameters (section 5.5.5.6): length, reserved 1, hash, cipher.
        std::uint8_t kdfLen = r.u8();
        ByteView kdf = r.take(kdfLen);
        // At least three octets are needed for the reserved octet, the hash and the cipher, and
        // the first must be 1. The whole KDF block is kept raw, so ECDH fields end up as {point,
        // kdf}.
        if (r.failed() || kdfLen < 3 || kdf[0] != 1)
          return std::unexpected(malformed("bad ECDH KDF parameters"));
        out.params.fields.emplace_back(kdf.begin(), kdf.end());
      }
      // Legacy EdDSA accepts only the Edwards curves. ECDSA refuses both the Edwards and the
      // Montgomery curves. ECDH accepts any curve in the table.
      const bool edwards = out.params.curve == "ed25519" || out.params.curve == "ed448";
      if (algo == PubAlgo::EdDSALegacy && !edwards)
        return std::unexpected(Error(format("unsupported curve %s for EdDSA", out.params.curve)));
      if (algo == PubAlgo::ECDSA &&
          (edwards || out.params.curve == "cv25519" || out.params.curve == "cv448"))
        return std::unexpected(Error(format("unsupported curve %s for ECDSA", out.params.curve)));
      break;
    }
    case PubAlgo::X25519:
    case PubAlgo::X448:
    case PubAlgo::Ed25519:
    case PubAlgo::Ed448: {
      // Algorithms 25-28 carry a fixed-size octet string, not an MPI. Its size is set by
      // nativePublicSize.
      ByteView raw = r.take(nativePublicSize(algo));
      if (r.failed()) return std::unexpected(malformed("truncated public key"));
      out.params.fields.emplace_back(raw.begin(), raw.end());
      out.bits = (algo == PubAlgo::X448 || algo == PubAlgo::Ed448) ? 448 : 255;
      break;
    }
    default:
      return std::unexpected(
          Error(format("unsupported public-key algorithm %d", static_cast<int>(algo))));
  }
  return out;
}

// Number of secret fields and whether they are octet strings (algorithms
// 25-28) rather than MPIs (section 5.5.5).
struct SecretShape {
  int count = 0;
  std::size_t nativeSize = 0;
};

SecretShape secretShape(PubAlgo algo) {
  switch (algo) {
    case PubAlgo::RSA:
    case PubAlgo::RSAEncrypt:
    case PubAlgo::RSASign:
      // RSA has four secret MPIs. Algorithms 25-28 have one fixed-size octet string of the size
      // given here.
      return {4, 0};
    case PubAlgo::X25519:
    case PubAlgo::Ed25519:
      return {1, 32};
    case PubAlgo::X448:
      return {1, 56};
    case PubAlgo::Ed448:
      return {1, 57};
    default:
      // Each other algorithm is treated as having a single secret MPI.
      return {1, 0};
  }
}

// Secret octets are overwritten before the vector releases them, so freed memory does not keep
// them.
void cleanse(std::vector<Bytes>& v) {
  for (auto& b : v)
    if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
  v.clear();
}

// Reads an S2K specifier far enough to tell a GNU stub (type 101, "GNU",
// mode 1 = no secret, mode 2 = on a smartcard) from real protection.
bool isGnuStub(ByteReader& r) {
  // This consumes octets from r whether or not it finds a stub. Any short read yields false.
  std::uint8_t type = r.u8();
  if (type != 101) return false;
  r.u8();  // hash algorithm
  ByteView gnu = r.take(3);
  if (r.failed() || std::memcmp(gnu.data(), "GNU", 3) != 0) return false;
  std::uint8_t mode = r.u8();
  return !r.failed() && (mode == 1 || mode == 2);
}

}  // namespace

// Reads a two-octet bit count, then (bits+7)/8 octets. For example, 9 bits take 2 octets, and 0
// bits take none, leaving out empty. A count above kMaxMpiBits is refused before anything is
// taken.
bool readMpi(ByteReader& r, Bytes& out) {
  std::uint16_t bits = r.u16();
  if (r.failed() || bits > kMaxMpiBits) return false;
  ByteView v = r.take((std::size_t{bits} + 7) / 8);
  if (r.failed()) return false;
  out.assign(v.begin(), v.end());
  stripLeadingZeros(out);
  return true;
}

std::expected<std::shared_ptr<KeyMaterial>, Error> parseKeyPacket(ByteView body, bool secret,
                                                                  bool primary) {
  // The key is filled step by step and returned only when every step succeeds.
  auto key = std::make_shared<KeyMaterial>();
  ByteReader r(body);
  std::uint8_t version = r.u8();
  if (r.failed()) return std::unexpected(malformed("empty packet"));
  if (version != 4 && version != 6)
    return std::unexpected(Error(format("unsupported key version %d", static_cast<int>(version))));
  std::uint32_t created = r.u32();
  auto algo = static_cast<PubAlgo>(r.u8());
  if (r.failed()) return std::unexpected(malformed("truncated header"));

  ByteView material;
  std::size_t publicEnd = 0;
  std::expected<PublicResult, Error> pub;
  if (version == 6) {
    // A v6 key states the length of its public key material (section 5.5.2.3).
    std::uint32_t len = r.u32();
    material = r.take(len);
    if (r.failed()) return std::unexpected(malformed("truncated key material"));
    ByteReader m(material);
    pub = readPublicFields(m, algo);
    // The length check applies only after a successful parse. A parse error is passed on unchanged
    // below.
    if (pub && (m.failed() || !m.atEnd()))
      return std::unexpected(malformed("key material length mismatch"));
  } else {
    pub = readPublicFields(r, algo);
    if (pub && r.failed()) return std::unexpected(malformed("truncated public key fields"));
  }
  if (!pub) return std::unexpected(pub.error());
  // In both branches r now stands just past the public material, so this marks the end of the
  // public key body.
  publicEnd = r.pos();

  KeyInfo& info = key->info;
  info.version = version;
  info.algo = algo;
  info.curve = pub->params.curve;
  info.bits = pub->bits;
  info.creationTime = created;
  info.algoCanSign = pubAlgoCanSign(algo);
  info.isPrimary = primary;
  key->params = std::move(pub->params);
  // For a secret key packet this prefix is exactly the public key body, which is what the
  // fingerprint hashes.
  key->publicBody.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(publicEnd));

  // Fingerprint and key ID (section 5.5.4).
  {
    Bytes prefix;
    auto d = Digest::start(version == 4 ? HashAlgo::SHA1 : HashAlgo::SHA256);
    if (!d) return std::unexpected(d.error());
    if (version == 4) {
      // v4 hashes 0x99 and a two-octet length, so longer bodies cannot be fingerprinted. v6 hashes
      // 0x9B and a four-octet length.
      if (publicEnd > 0xFFFF) return std::unexpected(malformed("key packet too long"));
      prefix.push_back(0x99);
      putU16(prefix, static_cast<std::uint32_t>(publicEnd));
    } else {
      prefix.push_back(0x9B);
      putU32(prefix, static_cast<std::uint32_t>(publicEnd));
    }
    d->update(prefix);
    d->update(key->publicBody);
    auto fp = d->finish();
    if (!fp) return std::unexpected(fp.error());
    info.fingerprint = std::move(*fp);
    const auto& f = info.fingerprint;
    // The 20-octet v4 fingerprint gives its last 8 octets, starting at offset 12. The v6
    // fingerprint gives its first 8. The loop packs them big-endian into 64 bits.
    std::size_t at = version == 4 ? f.size() - 8 : 0;
    for (std::size_t i = 0; i < 8; ++i) info.keyId = (info.keyId << 8) | f[at + i];
  }

  // Only algorithms that can sign get an OpenSSL public key. For the others, pub stays null.
  if (info.algoCanSign) {
    auto pk = makePublicPkey(key->params);
    if (!pk) return std::unexpected(pk.error());
    key->pub = std::move(*pk);
  }

  if (!secret) {
    // A public key packet must end with its public material.
    if (!r.atEnd()) return std::unexpected(malformed("trailing data after the public key"));
    info.secret = SecretState::None;
    return key;
  }

  // The secret part (section 5.5.3).
  std::uint8_t usage = r.u8();
  if (r.failed()) return std::unexpected(malformed("missing S2K usage octet"));
  // Any nonzero usage counts as protected. It becomes Stub only when usages 253-255 carry a GNU
  // stub S2K. Other values read nothing further.
  if (usage != 0) {
    info.secret = SecretState::Protected;
    if (usage == 253 || usage == 254 || usage == 255) {
      if (version == 6) {
        // v6 prefixes these parameters with a one-octet count. Parsing them from their own reader
        // means unread parts inside cannot misalign anything.
        std::uint8_t count = r.u8();
        ByteView fields = r.take(count);
        if (r.failed()) return std::unexpected(malformed("truncated secret key parameters"));
        ByteReader f(fields);
        f.u8();                    // symmetric algorithm
        if (usage == 253) f.u8();  // AEAD algorithm
        std::uint8_t s2kLen = f.u8();
        ByteView s2k = f.take(s2kLen);
        ByteReader s(s2k);
        if (!f.failed() && isGnuStub(s)) info.secret = SecretState::Stub;
      } else {
        // v4 has no count octet, so the S2K is read straight from the main reader.
        r.u8();                    // symmetric algorithm
        if (usage == 253) r.u8();  // AEAD algorithm
        if (isGnuStub(r)) info.secret = SecretState::Stub;
      }
    }
    // Protected material is never decrypted, so its remaining fields are
    // not needed.
    return key;
  }

  // Cleartext secret material.
  SecretShape shape = secretShape(algo);
  std::vector<Bytes> fields;
  // This is where the secret fields start, so the v4 checksum can cover exactly the octets they
  // occupy.
  std::size_t secretStart = r.pos();
  for (int i = 0; i < shape.count; ++i) {
    Bytes b;
    // Fixed-size fields are taken without a check here. A short take is caught by the failure test
    // after the loop.
    if (shape.nativeSize) {
      ByteView raw = r.take(shape.nativeSize);
      b.assign(raw.begin(), raw.end());
    } else if (!readMpi(r, b)) {
      cleanse(fields);
      return std::unexpected(malformed("bad secret key fields"));
    }
    fields.push_back(std::move(b));
  }
  if (r.failed()) {
    cleanse(fields);
    return std::unexpected(malformed("truncated secret key fields"));
  }
  if (version == 4) {
    // Two-octet checksum: the sum of the secret field octets mod 65536.
    ByteView secretOctets = body.subspan(secretStart, r.pos() - secretStart);
    std::uint32_t sum = 0;
    for (std::uint8_t b : secretOctets) sum += b;
    std::uint16_t want = r.u16();
    if (r.failed() || want != (sum & 0xFFFF)) {
      cleanse(fields);
      return std::unexpected(malformed("secret key checksum mismatch"));
    }
  }
  if (!r.atEnd()) {
    cleanse(fields);
    return std::unexpected(malformed("trailing data after the secret key"));
  }
  info.secret = SecretState::Cleartext;
  // Cleartext secret material of encryption-only algorithms is parsed and checked, but not kept.
  if (info.algoCanSign) {
    auto pk = makePrivatePkey(key->params, fields);
    if (!pk) return std::unexpected(pk.error());
    key->priv = std::move(*pk);
  }
  // The field buffers are cleared once the OpenSSL key exists, so the secret stays only inside
  // priv.
  cleanse(fields);
  return key;
}

}  // namespace tessaly::openpgp
