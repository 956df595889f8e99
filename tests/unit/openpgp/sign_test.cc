// Detached document signatures: their bytes read back by a small reader
// written here (independent of the layer's own parser), their armor, and
// their verification by gpg, sqop and OpenPGP.js for every fixture key that
// can sign, chosen by the standard rule and by key ID.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <ctime>

#include "openpgp/openpgp.h"
#include "peers.h"
#include "test_util.h"

namespace tessaly::openpgp {
namespace {

using testing::bytesOf;
using testing::fixture;
using testing::fixturePath;
using testing::run;
using testing::shellQuote;
using testing::TempDir;

// Tests signature creation from several sides: a small reader here parses one new-format signature
// packet into header fields, hashed subpackets, digest prefix, salt and body, and expectedDigest
// recomputes the hash with OpenSSL so the stored digest prefix is checked without the layer's own
// parser. A bit-by-bit CRC-24 is checked against its published check value and then used to check
// armor. The interop test signs one document with each fixture key, writes binary and armored
// signatures to a temporary directory and has gpg, sqop and OpenPGP.js verify them, skipping when
// a tool is absent.
CertPtr load(const std::string& file) {
  auto certs = readKeys(fixture(file));
  EXPECT_TRUE(certs) << file;
  return certs ? (*certs)[0] : nullptr;
}

// ---- a small independent reader of one signature packet ----

struct Sub {
  int type;
  bool critical;
  std::vector<std::uint8_t> data;
};
struct ReadSig {
  int version = 0, type = -1, algo = 0, hash = 0;
  std::vector<std::uint8_t> hashedPart;  // version .. end of hashed subpackets
  std::vector<Sub> hashed;
  std::size_t unhashedLen = 99;
  std::vector<std::uint8_t> left16, salt, rest;
};

// Expects exactly one packet with tag octet 0xC2 and fails the test when the header length
// disagrees with the buffer size; every read goes through at(), so a short packet throws instead
// of reading past the end.
ReadSig readPacket(const std::vector<std::uint8_t>& p) {
  ReadSig s;
  EXPECT_EQ(p.at(0), 0xC2) << "new-format signature packet";
  std::size_t pos = 1, len = p.at(1);
  if (len < 192) {
    pos = 2;
  } else if (len < 224) {
    // Two-octet length: with first octets 0xC5 0x10, len = ((0xC5 - 192) << 8) + 0x10 + 192 = 1280
    // + 16 + 192 = 1488, and the body starts at offset 3.
    len = ((len - 192) << 8) + p.at(2) + 192;
    pos = 3;
  } else {
    // Otherwise the length is the four octets after the first one, big-endian, and the body starts
    // at offset 6.
    len = (std::size_t{p.at(2)} << 24) | (std::size_t{p.at(3)} << 16) |
          (std::size_t{p.at(4)} << 8) | p.at(5);
    pos = 6;
  }
  EXPECT_EQ(pos + len, p.size()) << "packet length";
  // start marks the version octet, the first octet covered by the hashed part.
  std::size_t start = pos;
  s.version = p.at(pos++);
  s.type = p.at(pos++);
  s.algo = p.at(pos++);
  s.hash = p.at(pos++);
  std::size_t hl = 0;
  // Version 6 widens both subpacket-area length fields from two octets to four.
  int lenOctets = s.version == 6 ? 4 : 2;
  for (int i = 0; i < lenOctets; ++i) hl = (hl << 8) | p.at(pos++);
  std::size_t end = pos + hl;
  while (pos < end) {
    std::size_t sl = p.at(pos++);
    // Only one-octet subpacket lengths are expected; sl counts the type octet plus the data, so
    // the data gets sl - 1 octets.
    EXPECT_LT(sl, 192u);
    // The top bit of the type octet is the critical flag and the low seven bits are the type.
    Sub sub{p.at(pos) & 0x7F, (p.at(pos) & 0x80) != 0, {}};
    sub.data.assign(p.begin() + static_cast<long>(pos) + 1,
                    p.begin() + static_cast<long>(pos + sl));
    s.hashed.push_back(sub);
    pos += sl;
  }
  // hashedPart runs from the version octet through the last hashed subpacket, exactly the span
  // whose length the trailer carries.
  s.hashedPart.assign(p.begin() + static_cast<long>(start), p.begin() + static_cast<long>(pos));
  s.unhashedLen = 0;
  for (int i = 0; i < lenOctets; ++i) s.unhashedLen = (s.unhashedLen << 8) | p.at(pos++);
  // Unhashed subpackets are skipped without parsing; the tests only check that their area is
  // empty.
  pos += s.unhashedLen;
  // Two digest-prefix octets follow, then in version 6 a length-prefixed salt, and everything left
  // is the algorithm-specific signature body.
  s.left16.assign(p.begin() + static_cast<long>(pos), p.begin() + static_cast<long>(pos) + 2);
  pos += 2;
  if (s.version == 6) {
    std::size_t saltLen = p.at(pos++);
    s.salt.assign(p.begin() + static_cast<long>(pos), p.begin() + static_cast<long>(pos + saltLen));
    pos += saltLen;
  }
  s.rest.assign(p.begin() + static_cast<long>(pos), p.end());
  return s;
}

// Big-endian four-octet encoding, used for the creation-time subpacket and for the trailer length.
std::vector<std::uint8_t> be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The digest RFC 9580 section 5.2.4 defines, computed here with OpenSSL's
// plain EVP interface: salt, document, hashed part, trailer.
std::vector<std::uint8_t> expectedDigest(const ReadSig& s, const std::vector<std::uint8_t>& doc,
                                         const EVP_MD* md) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, md, nullptr);
  // For version 4 the salt is empty and this update adds nothing, so one function serves both
  // versions.
  EVP_DigestUpdate(ctx, s.salt.data(), s.salt.size());
  EVP_DigestUpdate(ctx, doc.data(), doc.size());
  EVP_DigestUpdate(ctx, s.hashedPart.data(), s.hashedPart.size());
  // Trailer: version octet, 0xFF, then the hashed part's length as four big-endian octets; in the
  // version-4 RSA test the hashed part is 4 header octets, 2 length octets and subpackets of 6, 10
  // and 23 octets, 45 in all, giving 04 FF 00 00 00 2D.
  std::vector<std::uint8_t> trailer{static_cast<std::uint8_t>(s.version), 0xFF};
  auto n = be32(static_cast<std::uint32_t>(s.hashedPart.size()));
  trailer.insert(trailer.end(), n.begin(), n.end());
  EVP_DigestUpdate(ctx, trailer.data(), trailer.size());
  // Sized for the largest digest OpenSSL supports, then cut to the length EVP_DigestFinal_ex
  // reports.
  std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx, out.data(), &len);
  EVP_MD_CTX_free(ctx);
  out.resize(len);
  return out;
}

TEST(OpenpgpSignaturePacket, Version4LayoutWithRsa) {
  auto cert = load("rsa2048.gpg");
  auto key = chooseStandardSigningKey(*cert, std::time(nullptr));
  ASSERT_TRUE(key) << key.error().text();
  auto doc = bytesOf("tessaly\n");
  // A fixed creation time lets the creation-time subpacket be compared byte for byte.
  auto packet = signDocument(*key, HashAlgo::SHA512, doc, 0x5F5E1000);
  ASSERT_TRUE(packet) << packet.error().text();
  ReadSig s = readPacket(*packet);
  EXPECT_EQ(s.version, 4);
  EXPECT_EQ(s.type, 0x00);
  EXPECT_EQ(s.algo, 1);
  EXPECT_EQ(s.hash, 10);
  // The hashed subpackets must come in this order: the creation time and the key ID, both
  // critical, then the version-prefixed fingerprint, not critical, each matched against the call
  // or the table.
  ASSERT_EQ(s.hashed.size(), 3u);
  EXPECT_EQ(s.hashed[0].type, 2);
  EXPECT_TRUE(s.hashed[0].critical);
  EXPECT_EQ(s.hashed[0].data, be32(0x5F5E1000));
  EXPECT_EQ(s.hashed[1].type, 16);
  EXPECT_TRUE(s.hashed[1].critical);
  EXPECT_EQ(testing::upperHex(s.hashed[1].data), testing::tableKeyId("rsa2048.gpg", 0));
  EXPECT_EQ(s.hashed[2].type, 33);
  EXPECT_FALSE(s.hashed[2].critical);
  EXPECT_EQ(testing::upperHex(s.hashed[2].data),
            "04" + testing::tableKeyId("rsa2048.gpg", 0, true));
  EXPECT_EQ(s.unhashedLen, 0u);
  EXPECT_TRUE(s.salt.empty());
  auto digest = expectedDigest(s, doc, EVP_sha512());
  // Only the two leading digest octets are stored in the packet, so they are all that can be
  // compared.
  EXPECT_EQ(s.left16, std::vector<std::uint8_t>(digest.begin(), digest.begin() + 2));
  // One MPI of the modulus' size.
  std::size_t bits = (std::size_t{s.rest.at(0)} << 8) | s.rest.at(1);
  // The first two body octets give the bit count of the value, whose leading zero bits are not
  // counted, hence a bound below 2048 rather than equality; the value then fills (bits + 7) / 8
  // octets, 256 for 2048 bits.
  EXPECT_GT(bits, 2040u);
  EXPECT_EQ(s.rest.size(), 2 + (bits + 7) / 8);
}

TEST(OpenpgpSignaturePacket, Version6LayoutWithEd25519) {
  auto cert = load("v6-ed25519.asc");
  auto key = chooseStandardSigningKey(*cert, std::time(nullptr));
  ASSERT_TRUE(key) << key.error().text();
  auto doc = bytesOf("");
  // An empty document is still signed; both signatures use the same time so only the hash differs
  // between p1 and p2.
  auto p1 = signDocument(*key, HashAlgo::SHA512, doc, 1700000000);
  auto p2 = signDocument(*key, HashAlgo::SHA256, doc, 1700000000);
  ASSERT_TRUE(p1 && p2);
  ReadSig s = readPacket(*p1);
  EXPECT_EQ(s.version, 6);
  EXPECT_EQ(s.algo, 27);
  ASSERT_EQ(s.hashed.size(), 2u);
  EXPECT_EQ(s.hashed[0].type, 2);
  EXPECT_TRUE(s.hashed[0].critical);
  EXPECT_EQ(s.hashed[1].type, 33);
  // Unlike version 4, the fingerprint subpacket is critical here, and its data is 06 followed by
  // the table's fingerprint at index 1, the first subkey, so the standard choice picked that
  // subkey.
  EXPECT_TRUE(s.hashed[1].critical);
  EXPECT_EQ(testing::upperHex(s.hashed[1].data),
            "06" + testing::tableKeyId("v6-ed25519.asc", 1, true));
  EXPECT_EQ(s.unhashedLen, 0u);
  // The salt size follows the hash, 32 octets with SHA-512 here and 16 with SHA-256 below, while
  // the body is a fixed 64 octets.
  EXPECT_EQ(s.salt.size(), 32u);
  EXPECT_EQ(s.rest.size(), 64u);
  auto digest = expectedDigest(s, doc, EVP_sha512());
  EXPECT_EQ(s.left16, std::vector<std::uint8_t>(digest.begin(), digest.begin() + 2));
  ReadSig s2 = readPacket(*p2);
  EXPECT_EQ(s2.salt.size(), 16u);
  // Each signature draws its own salt.
  auto p3 = signDocument(*key, HashAlgo::SHA512, doc, 1700000000);
  EXPECT_NE(readPacket(*p3).salt, s.salt);
}

TEST(OpenpgpSignaturePacket, HashesRefusedForNewSignatures) {
  auto cert = load("p256.asc");
  auto key = chooseStandardSigningKey(*cert, std::time(nullptr));
  ASSERT_TRUE(key);
  // Each refused hash must fail already at start with this exact message, before any data is
  // hashed.
  for (HashAlgo h : {HashAlgo::MD5, HashAlgo::SHA1, HashAlgo::RIPEMD160}) {
    auto s = DocumentHasher::start(*key, h);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(),
              "hash algorithm " + hashAlgoName(h) + " is not allowed for signatures");
  }
}

// Streaming in pieces and finishing clones gives signatures of the whole.
TEST(OpenpgpSignaturePacket, StreamedAndClonedContexts) {
  auto cert = load("ed25519.asc");
  auto key = chooseStandardSigningKey(*cert, std::time(nullptr));
  ASSERT_TRUE(key);
  auto h = DocumentHasher::start(*key, HashAlgo::SHA512);
  ASSERT_TRUE(h);
  h->update(bytesOf("part one, "));
  h->update(bytesOf("part two"));
  // The clone is taken after both updates, so both contexts hold the whole document and only the
  // creation time passed to finish differs; finish consumes its hasher, hence the moves.
  auto copy = h->clone();
  ASSERT_TRUE(copy);
  auto a = std::move(*h).finish(1700000000);
  auto b = std::move(*copy).finish(1700000001);
  auto whole = signDocument(*key, HashAlgo::SHA512, bytesOf("part one, part two"), 1700000000);
  ASSERT_TRUE(a && b && whole);
  EXPECT_EQ(*a, *whole);  // EdDSA is deterministic
  EXPECT_NE(*a, *b);      // another creation time
}

// ---- armor ----

// CRC-24 as in RFC 9580 section 6.1, written out here independently.
std::uint32_t testCrc24(const std::vector<std::uint8_t>& d) {
  std::uint32_t crc = 0xB704CE;
  for (auto b : d) {
    // Each input bit, most significant first, is XORed with the top bit of the 24-bit register;
    // the register shifts left, is masked to 24 bits and, when that XOR was 1, takes the
    // polynomial.
    for (int bit = 7; bit >= 0; --bit) {
      bool in = ((b >> bit) & 1) ^ ((crc >> 23) & 1);
      crc = (crc << 1) & 0xFFFFFF;
      if (in) crc ^= 0x864CFB;
    }
  }
  return crc;
}

TEST(OpenpgpArmor, Crc24KnownAnswer) {
  // CRC-24/OPENPGP check value of "123456789" from the catalogue of
  // parametrised CRC algorithms.
  EXPECT_EQ(testCrc24(bytesOf("123456789")), 0x21CF02u);
}

TEST(OpenpgpArmor, SignatureLines) {
  std::vector<std::uint8_t> packet(200);
  for (std::size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<std::uint8_t>(i * 7);
  std::string a = armorSignature(packet, true);
  std::vector<std::string> lines;
  std::stringstream ss(a);
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  // The armor ends with the footer and no trailing newline.
  EXPECT_NE(a.back(), '\n');
  // 200 octets encode to 4 * ceil(200 / 3) = 268 base64 characters: four full lines of 64 and one
  // of 12, which with header, blank line, CRC line and footer gives 9 lines.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "-----BEGIN PGP SIGNATURE-----");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].size(), 64u);
  EXPECT_EQ(lines[5].size(), 64u);
  EXPECT_EQ(lines[6].size(), 12u);  // 200 octets = 268 characters
  EXPECT_EQ(lines[8], "-----END PGP SIGNATURE-----");
  // The body decodes (coreutils base64) to the packet and the CRC line
  // matches the CRC computed here.
  TempDir dir;
  // The body lines are joined without newlines; base64 -d reads them as one stream.
  std::ofstream(dir.file("b64")) << lines[2] << lines[3] << lines[4] << lines[5] << lines[6];
  auto dec = run("base64 -d " + shellQuote(dir.file("b64")));
  ASSERT_EQ(dec.status, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(dec.output.begin(), dec.output.end()), packet);
  std::uint32_t c = testCrc24(packet);
  // The CRC's three octets, most significant first, encode to exactly four base64 characters;
  // substr drops the newline base64 appends.
  std::string crcBytes{static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
  std::ofstream(dir.file("crc"), std::ios::binary) << crcBytes;
  auto enc = run("base64 " + shellQuote(dir.file("crc")));
  EXPECT_EQ(lines[7], "=" + enc.output.substr(0, 4));

  std::string noCrc = armorSignature(packet, false);
  EXPECT_EQ(noCrc.find("\n="), std::string::npos);
  // Without the CRC the text must equal the CRC version cut just after the last body line's
  // newline, followed directly by the footer.
  EXPECT_EQ(noCrc, a.substr(0, a.find("\n=") + 1) + "-----END PGP SIGNATURE-----");
  EXPECT_EQ(armorSignature({}, false),
            "-----BEGIN PGP SIGNATURE-----\n\n-----END PGP SIGNATURE-----");
}

// ---- verification by the peers ----

enum Peers { Gpg = 1, Sqop = 2, Js = 4 };

struct InteropCase {
  std::string file;
  std::string key;  // "": standard choice; "{P}", "{Sn}": by key ID (see keys.tsv)
  // Bit set of Peers naming the tools that verify this case.
  int peers;
};

TEST(OpenpgpInterop, PeersVerifyOurSignatures) {
  if (!testing::haveTool("gpg") || !testing::haveTool("sqop") || !testing::haveTool("node") ||
      !testing::haveOpenpgpJs())
    GTEST_SKIP() << "gpg, sqop, node or tests/interop/node_modules missing (run scripts/setup.sh)";
  // OpenPGP.js refuses DSA and secp256k1 by default and needs an extra
  // module for brainpool curves under Node; sqop's crypto backend
  // has no brainpool or secp256k1 curves; gpg 2.2 reads no version-6 keys.
  const InteropCase cases[] = {
      {"rsa2048.asc", "", Gpg | Sqop | Js},
      {"rsa3072.asc", "", Gpg | Sqop | Js},
      {"dsa2048.asc", "", Gpg | Sqop},
      {"p256.asc", "", Gpg | Sqop | Js},
      {"p384.asc", "", Gpg | Sqop | Js},
      {"p521.asc", "", Gpg | Sqop | Js},
      {"brainpool256.asc", "", Gpg},
      {"brainpool512.asc", "", Gpg},
      {"secp256k1.asc", "{P}", Gpg},
      {"ed25519.asc", "", Gpg | Sqop | Js},
      {"ed25519.asc", "{S2}", Gpg | Sqop | Js},
      {"encrypt-only.asc", "", Gpg | Sqop | Js},
      {"no-hash-prefs.asc", "", Gpg | Sqop | Js},
      {"prefs-p384-sha256.asc", "", Gpg | Sqop | Js},
      {"mixed.asc", "", Gpg | Sqop | Js},
      {"stub.asc", "", Gpg | Sqop | Js},
      {"v4-ed25519-rfc9580.asc", "", Js},
      {"v6-ed25519.asc", "", Js},
      {"v6-ed25519.asc", "{P}", Js},
      {"v6-ed448.asc", "", Js},
  };
  TempDir dir;
  // 100000 octets derived from the index by multiplication and shift, so the document is large and
  // uneven; every case signs the same bytes.
  std::vector<std::uint8_t> doc(100000);
  for (std::size_t i = 0; i < doc.size(); ++i)
    doc[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  testing::writeFile(dir.file("doc"), doc);
  const auto now = std::time(nullptr);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.key);
    auto cert = load(c.file);
    ASSERT_TRUE(cert);
    const bool manual = !c.key.empty();
    // A non-empty key pattern is expanded to a key ID from the table and parsed as base-16; such
    // cases also sign with kManualHash instead of the standard hash choice.
    auto key = manual ? chooseManualSigningKey(
                            *cert, std::stoull(testing::expandIds(c.file, c.key), nullptr, 16), now)
                      : chooseStandardSigningKey(*cert, now);
    ASSERT_TRUE(key) << key.error().text();
    HashAlgo hash = manual ? kManualHash : chooseStandardHash(*cert, *key, now);
    auto bin = signDocument(*key, hash, doc, static_cast<std::uint32_t>(now));
    // Two separate signatures are made, one written binary and one armored; for version-6 keys the
    // fresh salt makes them differ.
    auto forArmor = signDocument(*key, hash, doc, static_cast<std::uint32_t>(now));
    ASSERT_TRUE(bin && forArmor);
    std::string base = dir.file("sig" + std::to_string(n++));
    testing::writeFile(base + ".gpg", *bin);
    // The CRC line is written only for version-4 keys or key-ID choices.
    std::ofstream(base + ".asc") << armorSignature(*forArmor, key->info().version == 4 || manual);
    const std::string fpr = testing::upperHex(key->info().fingerprint);
    const std::string keyFile = fixturePath(c.file);

    if (c.peers & Gpg) {
      // Importing into the throwaway GnuPG home gives gpg the key; VALIDSIG with the full
      // fingerprint then confirms which key made each signature.
      run(dir.gpg() + " --import " + shellQuote(keyFile));
      for (const char* ext : {".asc", ".gpg"}) {
        auto r = run(dir.gpg() + " --status-fd 1 --verify " + shellQuote(base + ext) + " " +
                     shellQuote(dir.file("doc")));
        EXPECT_EQ(r.status, 0) << ext << "\n" << r.output;
        EXPECT_NE(r.output.find("[GNUPG:] VALIDSIG " + fpr), std::string::npos) << ext << "\n"
                                                                                << r.output;
      }
    }
    if (c.peers & Sqop) {
      // One certificate file per case, extracted from the fixture; n was already incremented, so
      // its index is one above the signature's.
      std::string cert64 = dir.file("cert" + std::to_string(n));
      ASSERT_EQ(
          run("sqop extract-cert < " + shellQuote(keyFile) + " > " + shellQuote(cert64)).status, 0);
      for (const char* ext : {".asc", ".gpg"}) {
        auto r = run("sqop verify " + shellQuote(base + ext) + " " + shellQuote(cert64) + " < " +
                     shellQuote(dir.file("doc")));
        EXPECT_EQ(r.status, 0) << ext << "\n" << r.output;
        // The fingerprint is searched with a space on each side, so it must appear as a whole word
        // in sqop's output.
        EXPECT_NE(r.output.find(" " + fpr + " "), std::string::npos) << ext << "\n" << r.output;
      }
    }
    if (c.peers & Js) {
      // verify.mjs gets the key file, then after -- pairs of document and signature, and must
      // report each signature as its path, "good" and the lowercase fingerprint.
      auto r =
          run("node " + shellQuote(std::string(TESSALY_SOURCE_ROOT) + "/tests/interop/verify.mjs") +
              " " + shellQuote(keyFile) + " -- " + shellQuote(dir.file("doc")) + " " +
              shellQuote(base + ".asc") + " " + shellQuote(dir.file("doc")) + " " +
              shellQuote(base + ".gpg"));
      EXPECT_EQ(r.status, 0) << r.output;
      std::string lower = fpr;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(r.output.find(base + ".asc good " + lower), std::string::npos) << r.output;
      EXPECT_NE(r.output.find(base + ".gpg good " + lower), std::string::npos) << r.output;
    }
  }
}

}  // namespace
}  // namespace tessaly::openpgp
