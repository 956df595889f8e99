// Every fixture key file read by the standard read: the number of
// certificates, and per key the version, algorithm, fingerprint, key ID and
// secret state that gpg / OpenPGP.js reported for it (keys.tsv).
#include <gtest/gtest.h>

#include <map>

#include "openpgp/openpgp.h"
#include "test_util.h"

namespace tessaly::openpgp {
namespace {

using testing::fixture;
using testing::readTable;
using testing::TableRow;

// Checks the key reader against a table of what other OpenPGP implementations reported for every
// fixture file, then checks single facts: secret presence and protection, user IDs and curve data,
// the single-key reader on armored and binary input, and secure-heap use. Each key is flattened
// into one space-separated line, and each table row into a line of the same shape, so a whole file
// compares as one vector of strings. The readers return results that convert to true on success
// and carry an error with text otherwise.
std::string secretName(SecretState s) {
  switch (s) {
    case SecretState::None:
      return "none";
    case SecretState::Cleartext:
      return "cleartext";
    case SecretState::Protected:
      return "protected";
    case SecretState::Stub:
      return "stub";
  }
  // Reached only for a value outside the four listed states, so a bad enum value shows up as "?"
  // in the diff instead of an empty field.
  return "?";
}

// Field order here must match the TableRow overload below: version, numeric algorithm, uppercase
// fingerprint, 16-digit uppercase key ID, secret state name.
std::string describe(const KeyInfo& k) {
  return std::to_string(k.version) + " " + std::to_string(static_cast<int>(k.algo)) + " " +
         testing::upperHex(k.fingerprint) + " " + testing::keyIdHex(k.keyId) + " " +
         secretName(k.secret);
}
std::string describe(const TableRow& r) {
  return std::to_string(r.version) + " " + std::to_string(r.algo) + " " + r.fingerprint + " " +
         r.keyId + " " + r.secret;
}

TEST(OpenpgpKeys, EveryFixtureMatchesTheThirdPartyTable) {
  std::map<std::string, std::vector<TableRow>> byFile;
  // std::map orders the files by name, and within a file rows keep table order, which must be
  // certificate order and, inside a certificate, primary before subkeys in the reader's order.
  for (const auto& r : readTable()) byFile[r.file].push_back(r);
  // Guards against an empty or truncated table letting the loop below pass with nothing checked.
  ASSERT_GE(byFile.size(), 40u);
  for (const auto& [file, rows] : byFile) {
    SCOPED_TRACE(file);
    auto certs = readKeys(fixture(file));
    ASSERT_TRUE(certs) << certs.error().text();
    std::vector<std::string> got, want;
    // The certificate index c prefixes every line, so a key placed in the wrong certificate of a
    // multi-certificate file mismatches even when its own fields are right.
    for (std::size_t c = 0; c < certs->size(); ++c) {
      const Cert& cert = *(*certs)[c];
      got.push_back(std::to_string(c) + " primary " + describe(cert.primary()));
      EXPECT_TRUE(cert.primary().isPrimary);
      for (const auto& s : cert.subkeys())
        got.push_back(std::to_string(c) + " subkey " + describe(s));
    }
    for (const auto& r : rows)
      want.push_back(std::to_string(r.cert) + " " + r.role + " " + describe(r));
    EXPECT_EQ(got, want);
  }
}

TEST(OpenpgpKeys, SecretQueries) {
  struct Case {
    std::string file;
    bool hasSecret;
    bool anyProtected;
  };
  const Case cases[] = {
      {"rsa2048.asc", true, false},  {"public-only.asc", false, false},
      {"protected.gpg", true, true}, {"mixed.asc", true, true},
      {"stub.asc", true, false},     {"v6-ed448.gpg", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto certs = readKeys(fixture(c.file));
    ASSERT_TRUE(certs) << certs.error().text();
    // Only the first certificate of each file is queried.
    EXPECT_EQ((*certs)[0]->primaryHasSecret(), c.hasSecret);
    EXPECT_EQ((*certs)[0]->anySecretProtected(), c.anyProtected);
  }
}

TEST(OpenpgpKeys, UserIdsAndCurves) {
  auto certs = readKeys(fixture("p384.gpg"));
  ASSERT_TRUE(certs);
  const Cert& c = *(*certs)[0];
  EXPECT_EQ(c.userIds(), std::vector<std::string>{"p384 <p384@example.org>"});
  EXPECT_EQ(c.primary().curve, "nistp384");
  EXPECT_EQ(c.primary().bits, 384u);
  std::string fpr = testing::tableKeyId("p384.gpg", 0, true);
  // The table gives uppercase hex, so it is lowered to match the lowercase string fingerprintHex
  // is expected to return.
  for (char& ch : fpr) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(fingerprintHex(c.primary()), fpr);
}

TEST(OpenpgpKeys, SecondReadTakesOneKeyFromPackets) {
  auto armored = fixture("two-certs.asc");
  auto block = decodeArmor(armored);
  ASSERT_TRUE(block) << block.error().text();
  EXPECT_EQ(block->type, "PGP PRIVATE KEY BLOCK");
  auto key = readKey(block->data);
  ASSERT_TRUE(key) << key.error().text();
  EXPECT_EQ(testing::keyIdHex((*key)->primary().keyId), testing::tableKeyId("two-certs.asc", 0));

  auto binary = fixture("two-certs.gpg");
  // The binary file carries no armor, so decodeArmor must fail with this specific error while
  // readKey still accepts the raw packets and finds the same primary key.
  EXPECT_TRUE(decodeArmor(binary).error().is(ErrArmorNotFound));
  auto key2 = readKey(binary);
  ASSERT_TRUE(key2);
  EXPECT_EQ((*key2)->primary().fingerprint, (*key)->primary().fingerprint);
}

}  // namespace
}  // namespace tessaly::openpgp

namespace tessaly::openpgp {
namespace {

// With the secure heap set up, the secret parts of loaded keys live there.
TEST(OpenpgpKeys, SecretMaterialInTheSecureHeap) {
  // A false result from initSecureHeap is taken as success; the heap gets 1 << 16 = 65536 octets.
  ASSERT_FALSE(initSecureHeap(std::size_t{1} << 16)) << "secure heap";
  const std::size_t before = secureHeapUsed();
  auto rsa = readKeys(testing::fixture("rsa3072.gpg"));
  auto ec = readKeys(testing::fixture("p256.gpg"));
  auto ed = readKeys(testing::fixture("v6-ed25519.gpg"));
  ASSERT_TRUE(rsa && ec && ed);
  EXPECT_GT(secureHeapUsed(), before);
  const std::size_t loaded = secureHeapUsed();
  rsa->clear();
  ec->clear();
  ed->clear();
  EXPECT_LT(secureHeapUsed(), loaded);  // freed (and cleared) with the keys
}

}  // namespace
}  // namespace tessaly::openpgp
