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
      {"rsa2048.asc", 0, "{P}"},   // primary only
      {"rsa3072.gpg", 0, "{S1}"},  // signing subkey, not the encryption one
      {"dsa2048.asc", 0, "{P}"},
      {"p384.asc", 0, "{S1}"},
      {"encrypt-only.asc", 0, "{P}"},     // only subkey encrypts: the primary signs
      {"ed25519.asc", 0, "{S3}"},         // newest of the signing subkeys
      {"ed25519.asc", k2024Jun, "{S2}"},  // the 2025 subkey does not exist yet
      {"ed25519.asc", k2020Jun, "{S1}"},  // the 2020 subkey has not expired yet
      {"ed25519.asc", k2022, "error: key {P} has no signing-capable key: no valid signing key"},
      {"ed25519.asc", k2018,
       "error: primary key {P} has no valid self-signature: no valid signing key"},
      {"stub.gpg", 0, "{S3}"},   // the stub primary is not needed
      {"mixed.gpg", 0, "{S1}"},  // cleartext subkey of a protected primary
      {"protected.asc", 0,
       "error: signing key {S1}: secret key material is protected by a passphrase"},
      {"public-only.asc", 0, "error: signing key {P}: no secret key material"},
      {"secp256k1.asc", 0, "error: key {P}: curve secp256k1 is refused: no valid signing key"},
      {"v6-ed25519.gpg", 0, "{S1}"},
      {"v6-ed448.asc", 0, "{P}"},
      {"v4-ed25519-rfc9580.asc", 0, "{P}"},
      // SHA-1 self-signatures count only when made before 2023-02-01.
      {"sha1-self-sig-2020.asc", 0, "{P}"},
      {"sha1-self-sig-2024.asc", 0,
       "error: primary key {P} has no valid self-signature: no valid signing key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " at " + std::to_string(c.at));
    auto cert = load(c.file);
    ASSERT_TRUE(cert);
    EXPECT_EQ(outcome(chooseStandardSigningKey(*cert, c.at ? c.at : now())),
              testing::expandIds(c.file, c.want));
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
    std::string key;  // "{P}" or "{Sn}": the primary key or nth subkey in keys.tsv
    std::int64_t at;
    std::string want;
  };
  const Case cases[] = {
      {"ed25519.asc", "{S2}", 0, "{S2}"},  // an older signing subkey, by choice
      {"ed25519.asc", "{S1}", 0, "error: key {S1} cannot sign: no valid signing key"},
      {"ed25519.asc", "{S1}", k2020Jun, "{S1}"},
      {"ed25519.asc", "{S5}", 0,  // authentication subkey
       "error: key {S5} cannot sign: no valid signing key"},
      {"ed25519.asc", "{P}", 0,  // certification-only primary key
       "error: key {P} cannot sign: no valid signing key"},
      {"rsa3072.asc", "{S2}", 0,  // encryption subkey
       "error: key {S2} cannot sign: no valid signing key"},
      {"rsa2048.asc", "{P}", 0, "{P}"},
      {"secp256k1.asc", "{P}", 0, "{P}"},  // no key requirements here
      {"mixed.asc", "{S1}", 0, "{S1}"},
      {"mixed.asc", "{P}", 0,
       "error: signing key {P}: secret key material is protected by a passphrase"},
      {"stub.asc", "{S3}", 0, "{S3}"},
      {"v6-ed25519.asc", "{S1}", 0, "{S1}"},
      {"v6-ed25519.asc", "{P}", 0, "{P}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.key);
    auto cert = load(c.file);
    ASSERT_TRUE(cert);
    const std::uint64_t keyId = std::stoull(testing::expandIds(c.file, c.key), nullptr, 16);
    EXPECT_EQ(outcome(chooseManualSigningKey(*cert, keyId, c.at ? c.at : now())),
              testing::expandIds(c.file, c.want));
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
