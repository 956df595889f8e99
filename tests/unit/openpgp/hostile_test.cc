// Hostile and broken key data: every case ends in a clear error (exact
// text), nothing crashes, and nothing is allocated from a length field
// alone. Inputs are built here byte by byte or derived from fixtures.
#include <gtest/gtest.h>

#include "openpgp/openpgp.h"
#include "openpgp/signature.h"
#include "test_util.h"

namespace tessaly::openpgp {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::bytesOf;
using testing::fixture;

std::string readError(const Bytes& data) {
  auto r = readKeys(data);
  // A read that succeeds is turned into "ok: N keys", so a case that parses unexpectedly shows as
  // a mismatch instead of reading error() from a value.
  return r ? "ok: " + std::to_string(r->size()) + " keys" : r.error().text();
}

// Offset of the end of the first packet of binary key data (old format
// headers, as gpg writes them).
std::size_t firstPacketEnd(const Bytes& d) {
  // The low two bits of the old-format header octet choose one, two or four length octets, giving
  // headers of 2, 3 or 5 octets; header octets 0x99 0x01 0x0D give 3 + 0x010D = 272.
  switch (d.at(0) & 3) {
    case 0:
      return 2 + d.at(1);
    case 1:
      return 3 + ((std::size_t{d.at(1)} << 8) | d.at(2));
    default:
      return 5 + ((std::size_t{d.at(1)} << 24) | (std::size_t{d.at(2)} << 16) |
                  (std::size_t{d.at(3)} << 8) | d.at(4));
  }
}

// `a` is taken by value so it can be extended in place and returned.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string replaceCrc(std::string armored, const std::string& crc) {
  auto at = armored.find("\n=");
  // Overwrites the four characters after the first "\n=", where the armor checksum sits in these
  // fixtures.
  return armored.replace(at + 2, 4, crc);
}

TEST(OpenpgpHostile, ClearErrors) {
  const Bytes rsaBinary = fixture("rsa2048.gpg");
  const std::string rsaArmored = [] {
    auto b = fixture("rsa2048.asc");
    return std::string(b.begin(), b.end());
  }();
  const Bytes p256 = fixture("p256.gpg");
  Bytes badChecksum = p256;
  // Flips one bit in the last octet of the first packet, which the expected error shows is covered
  // by the secret key checksum.
  badChecksum[firstPacketEnd(p256) - 1] ^= 0x01;
  // 100 bytes is shorter than the fixture's first packet, so the error reports that packet's body
  // length: firstPacketEnd minus the three-octet header the expected text assumes.
  Bytes truncated(rsaBinary.begin(), rsaBinary.begin() + 100);
  // A v4 RSA public key whose modulus claims 65535 bits.
  const Bytes hugeMpi = {0xC6, 0x0A, 0x04, 0, 0, 0, 0, 0x01, 0xFF, 0xFF, 0x01, 0x02};

  struct Case {
    std::string name;
    Bytes data;
    std::string want;
  };
  const Case cases[] = {
      {"empty", {}, "no key data: the input is empty"},
      {"garbage", bytesOf("hello world"), "packet at offset 0: invalid packet header octet 0x68"},
      {"lone header octet", {0xC6}, "packet at offset 0: truncated packet header"},
      {"truncated body", {0xC6, 0x05, 0x04}, "packet at offset 0: length 5 exceeds the data"},
      {"oversized length",
       {0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04},
       "packet at offset 0: length 4294967295 exceeds the data"},
      {"small partial length",
       {0xC6, 0xE1, 0x04, 0x04},
       "packet at offset 0: first partial body length below 512"},
      {"truncated key file", truncated,
       "packet at offset 0: length " + std::to_string(firstPacketEnd(rsaBinary) - 3) +
           " exceeds the data"},
      {"absurd MPI", hugeMpi,
       "no usable key found: key 1: primary key: malformed key packet: bad RSA fields"},
      {"unknown algorithm",
       {0xC6, 0x06, 0x04, 0, 0, 0, 0, 99},
       "no usable key found: key 1: primary key: unsupported public-key algorithm 99"},
      {"version 5 key",
       {0xC6, 0x06, 0x05, 0, 0, 0, 0, 1},
       "no usable key found: key 1: primary key: unsupported key version 5"},
      {"zero-length key packet",
       {0xC6, 0x00},
       "no usable key found: key 1: primary key: malformed key packet: empty packet"},
      {"secret checksum", badChecksum,
       "no usable key found: key 1: primary key: malformed key packet: secret key checksum "
       "mismatch"},
      {"no key packet", {0xCA, 0x03, 'P', 'G', 'P'}, "no key found in the data"},
      {"bad armor CRC", bytesOf(replaceCrc(rsaArmored, "AAAA")), "armor: armor checksum mismatch"},
      {"bad CRC line", bytesOf(replaceCrc(rsaArmored, "A*AA")),
       "armor: invalid armor checksum line"},
      {"missing tail", bytesOf(rsaArmored.substr(0, rsaArmored.find("-----END"))),
       "armor: missing armor tail line"},
      {"bad base64",
       bytesOf(
           "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmQ*N\n-----END PGP PUBLIC KEY BLOCK-----\n"),
       "armor: invalid base64 data"},
      {"signature block",
       bytesOf("-----BEGIN PGP SIGNATURE-----\n\niQ==\n-----END PGP SIGNATURE-----\n"),
       "armor: block type \"PGP SIGNATURE\" is not a key block"},
      {"armor in armor",
       bytesOf("-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nLS0tLS1CRUdJTiBQR1A=\n-----END PGP PUBLIC "
               "KEY BLOCK-----\n"),
       "packet at offset 0: invalid packet header octet 0x2d"},
      // The armor header line must start within the first 142 bytes.
      {"late armor", bytesOf(std::string(150, '#') + "\n" + rsaArmored),
       "packet at offset 0: invalid packet header octet 0x23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readError(c.data), c.want);
  }
}

// A key with unknown algorithm 99 placed ahead of a good one is skipped without failing the read,
// leaving exactly the good key, checked against the fixture table.
TEST(OpenpgpHostile, MalformedKeysAreSkippedBesideGoodOnes) {
  Bytes data = concat({0xC6, 0x06, 0x04, 0, 0, 0, 0, 99}, fixture("p256.gpg"));
  auto r = readKeys(data);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(testing::keyIdHex((*r)[0]->primary().keyId), testing::tableKeyId("p256.gpg", 0));
}

// A version-6 Ed25519 signature packet body of `type` whose hashed area
// holds `hashed`.
Bytes v6Signature(std::uint8_t type, const Bytes& hashed) {
  auto be32 = [](Bytes& out, std::size_t v) {
    // Writes `v` as four big-endian octets.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  Bytes sig = {6, type, 27, 10};
  be32(sig, hashed.size());
  sig.insert(sig.end(), hashed.begin(), hashed.end());
  be32(sig, 0);                      // unhashed area
  sig.insert(sig.end(), {0, 0, 0});  // left 16 bits, salt length 0
  sig.insert(sig.end(), 64, 0);      // Ed25519 signature
  return sig;
}

// An embedded-signature subpacket (five-octet length) around `sig`.
Bytes embedded(const Bytes& sig) {
  // The length counts the subpacket type octet as well as the body, hence the +1; the empty
  // signature below is 4 + 4 + 4 + 3 + 64 = 79 octets, so its subpacket carries length 80 and is
  // 85 octets long.
  std::size_t len = sig.size() + 1;
  Bytes sub = {0xFF,
               static_cast<std::uint8_t>(len >> 24),
               static_cast<std::uint8_t>(len >> 16),
               static_cast<std::uint8_t>(len >> 8),
               static_cast<std::uint8_t>(len),
               32};
  sub.insert(sub.end(), sig.begin(), sig.end());
  return sub;
}

TEST(OpenpgpHostile, DeeplyNestedEmbeddedSignatures) {
  // Signatures embedding signatures 3000 levels deep: read without
  // recursing into them, keeping only the first embedded level.
  Bytes sig = v6Signature(0x19, {});
  // Each pass wraps the previous signature in a new one, adding 85 octets, so the outermost is 79
  // + 3000 × 85 = 255079 octets.
  for (int i = 0; i < 3000; ++i) sig = v6Signature(0x18, embedded(sig));
  auto parsed = parseSignature(sig);
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_EQ(parsed->type, 0x18);
  ASSERT_TRUE(parsed->embedded);
  EXPECT_EQ(parsed->embedded->type, 0x18);
  // Only one level is kept: the outer signature's embedded one (itself type 0x18) has no embedded
  // signature of its own.
  EXPECT_FALSE(parsed->embedded->embedded);
}

// Offsets where packets end, read with a header parser written here.
std::vector<std::size_t> packetEnds(const Bytes& d) {
  std::vector<std::size_t> ends;
  std::size_t pos = 0;
  while (pos < d.size()) {
    std::uint8_t ctb = d[pos];
    std::size_t len = 0, hdr = 0;
    // Bit 0x40 marks a new-format header; otherwise the old-format length octets follow the first
    // octet.
    if (ctb & 0x40) {
      std::uint8_t o = d[pos + 1];
      if (o < 192) {
        len = o;
        hdr = 2;
      } else if (o < 224) {
        // The two-octet form: o = 197 followed by 16 gives ((197 − 192) << 8) + 16 + 192 = 1488;
        // any o from 224 up is read as the five-octet form.
        len = ((std::size_t{o} - 192) << 8) + d[pos + 2] + 192;
        hdr = 3;
      } else {
        len = (std::size_t{d[pos + 2]} << 24) | (std::size_t{d[pos + 3]} << 16) |
              (std::size_t{d[pos + 4]} << 8) | d[pos + 5];
        hdr = 6;
      }
    } else {
      // An old-format header is 1 + 2^(ctb & 3) octets long, that is 2, 3 or 5, and its length is
      // read big-endian from the octets after the first.
      hdr = 1 + (std::size_t{1} << (ctb & 3));
      for (std::size_t i = 1; i < hdr; ++i) len = (len << 8) | d[pos + i];
    }
    pos += hdr + len;
    ends.push_back(pos);
  }
  return ends;
}

TEST(OpenpgpHostile, TruncatedKeysFailUnlessCutBetweenPackets) {
  // gpg writes old-format headers, OpenPGP.js new-format ones.
  for (const char* file : {"v6-ed25519.gpg", "ed25519.gpg", "rsa3072.gpg"}) {
    SCOPED_TRACE(file);
    const Bytes full = fixture(file);
    const auto ends = packetEnds(full);
    // The parser must land exactly on the end of the data, otherwise its list of packet ends
    // cannot be trusted by the loop below.
    ASSERT_EQ(ends.back(), full.size());
    // Every prefix shorter than the whole file is tried; n = 0 is never a packet end, so empty
    // input must fail as well.
    for (std::size_t n = 0; n < full.size(); ++n) {
      Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
      const bool boundary = std::find(ends.begin(), ends.end(), n) != ends.end();
      // Reading must succeed exactly when the cut falls on a packet boundary.
      EXPECT_EQ(readKeys(cut).has_value(), boundary) << "cut at " << n;
    }
  }
}

}  // namespace
}  // namespace tessaly::openpgp
