// Choice of the signing key (standard and by key ID) and of the hash, for
// the fixture keys, at the present time and at chosen moments of the
// ed25519 key's history (subkeys made 2020 expiring 2021, 2024 and 2025).
#include <gtest/gtest.h>

#include <ctime>

#include "openpgp/openpgp.h"
#include "test_util.h"

namespace tessaly::openpgp {
namespace {

constexpr std::int64_t k2018 = 1514764800;     // 2018-01-01
constexpr std::int64_t k2020Jun = 1590969600;  // 2020-06-01
constexpr std::int64_t k2022 = 1640995200;     // 2022-01-01
constexpr std::int64_t k2024Jun = 1717200000;  // 2024-06-01

CertPtr load(const std::string& file) {
  auto certs = readKeys(testing::fixture(file));
  EXPECT_TRUE(certs) << file << ": " << (certs ? "" : certs.error().text());
  return certs ? (*certs)[0] : nullptr;
}

// The chosen key's ID, or the error text.
std::string outcome(const std::expected<SigningKey, Error>& k) {
  return k ? testing::keyIdHex(k->info().keyId) : "error: " + k.error().text();
}

std::int64_t now() { return std::time(nullptr); }

TEST(OpenpgpChoose, StandardSigningKey) {
  struct Case {
    std::string file;
    std::int64_t at;
    std::string want;
  };
  const Case cases[] = {
      {"rsa2048.asc", 0, "60721C080D4C0A09"},  // primary only
      {"rsa3072.gpg", 0, "A19334EE1983655D"},  // signing subkey, not the encryption one
      {"dsa2048.asc", 0, "06D720C4395A5CBA"},
      {"p384.asc", 0, "1FA9863723DBF12E"},
      {"encrypt-only.asc", 0, "080F3F95B9E302C4"},    // only subkey encrypts: the primary signs
      {"ed25519.asc", 0, "287F50AB85F5C585"},         // newest of the signing subkeys
      {"ed25519.asc", k2024Jun, "F7607734C76CAE9E"},  // the 2025 subkey does not exist yet
      {"ed25519.asc", k2020Jun, "97DFA6CA42B943B5"},  // the 2020 subkey has not expired yet
      {"ed25519.asc", k2022,
       "error: key 909114A07B142806 has no signing-capable key: no valid signing key"},
      {"ed25519.asc", k2018,
       "error: primary key 909114A07B142806 has no valid self-signature: no valid signing key"},
      {"stub.gpg", 0, "287F50AB85F5C585"},   // the stub primary is not needed
      {"mixed.gpg", 0, "03C04E9390263522"},  // cleartext subkey of a protected primary
      {"protected.asc", 0,
       "error: signing key D780DC11DB2FDEB6: secret key material is protected by a passphrase"},
      {"public-only.asc", 0, "error: signing key 60721C080D4C0A09: no secret key material"},
      {"secp256k1.asc", 0,
       "error: key 55B9061A1473B184: curve secp256k1 is refused: no valid signing key"},
      {"v6-ed25519.gpg", 0, "50C793070D4BECE5"},
      {"v6-ed448.asc", 0, "B21F8B27C0093A29"},
      {"v4-ed25519-rfc9580.asc", 0, "902C0B1114D64C0D"},
      // SHA-1 self-signatures count only when made before 2023-02-01.
      {"sha1-self-sig-2020.asc", 0, "48A9CB4F01B95A7A"},
      {"sha1-self-sig-2024.asc", 0,
       "error: primary key 589650A4D07C7163 has no valid self-signature: no valid signing key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " at " + std::to_string(c.at));
    auto cert = load(c.file);
    ASSERT_TRUE(cert);
    EXPECT_EQ(outcome(chooseStandardSigningKey(*cert, c.at ? c.at : now())), c.want);
  }
}

TEST(OpenpgpChoose, FailuresAreNamed) {
  auto cert = load("secp256k1.gpg");
  auto k = chooseStandardSigningKey(*cert, now());
  ASSERT_FALSE(k);
  EXPECT_TRUE(k.error().is(ErrNoValidSigningKey));
}

TEST(OpenpgpChoose, ManualSigningKey) {
  struct Case {
    std::string file;
    std::uint64_t keyId;
    std::int64_t at;
    std::string want;
  };
  const Case cases[] = {
      {"ed25519.asc", 0xF7607734C76CAE9E, 0,
       "F7607734C76CAE9E"},  // an older signing subkey, by choice
      {"ed25519.asc", 0x97DFA6CA42B943B5, 0,
       "error: key 97DFA6CA42B943B5 cannot sign: no valid signing key"},
      {"ed25519.asc", 0x97DFA6CA42B943B5, k2020Jun, "97DFA6CA42B943B5"},
      {"ed25519.asc", 0x9B7817704649349A, 0,  // authentication subkey
       "error: key 9B7817704649349A cannot sign: no valid signing key"},
      {"ed25519.asc", 0x909114A07B142806, 0,  // certification-only primary key
       "error: key 909114A07B142806 cannot sign: no valid signing key"},
      {"rsa3072.asc", 0xC94A729645448C18, 0,  // encryption subkey
       "error: key C94A729645448C18 cannot sign: no valid signing key"},
      {"rsa2048.asc", 0x60721C080D4C0A09, 0, "60721C080D4C0A09"},
      {"secp256k1.asc", 0x55B9061A1473B184, 0, "55B9061A1473B184"},  // no key requirements here
      {"mixed.asc", 0x03C04E9390263522, 0, "03C04E9390263522"},
      {"mixed.asc", 0x574FBB1DA6D30133, 0,
       "error: signing key 574FBB1DA6D30133: secret key material is protected by a passphrase"},
      {"stub.asc", 0x287F50AB85F5C585, 0, "287F50AB85F5C585"},
      {"v6-ed25519.asc", 0x50C793070D4BECE5, 0, "50C793070D4BECE5"},
      {"v6-ed25519.asc", 0x7EDC0B555CDDE100, 0, "7EDC0B555CDDE100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + testing::keyIdHex(c.keyId));
    auto cert = load(c.file);
    ASSERT_TRUE(cert);
    EXPECT_EQ(outcome(chooseManualSigningKey(*cert, c.keyId, c.at ? c.at : now())), c.want);
  }
}

TEST(OpenpgpChoose, StandardHash) {
  struct Case {
    std::string file;
    HashAlgo want;
  };
  const Case cases[] = {
      {"rsa2048.asc", HashAlgo::SHA512},              // prefers SHA512 SHA384 SHA256
      {"no-hash-prefs.asc", HashAlgo::SHA256},        // states none: SHA256 only
      {"prefs-sha384-sha256.asc", HashAlgo::SHA256},  // the fixed order puts SHA256 first
      {"prefs-p384-sha256.asc", HashAlgo::SHA384},    // SHA256 does not suit P-384
      {"p521.asc", HashAlgo::SHA512},
      {"v6-ed448.asc", HashAlgo::SHA512},
      {"v6-ed25519.asc", HashAlgo::SHA512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto cert = load(c.file);
    ASSERT_TRUE(cert);
    auto key = chooseStandardSigningKey(*cert, now());
    ASSERT_TRUE(key) << key.error().text();
    EXPECT_EQ(hashAlgoName(chooseStandardHash(*cert, *key, now())), hashAlgoName(c.want));
  }
}

}  // namespace
}  // namespace tessaly::openpgp
