// Loading key files into signers: the split of the argument, the choice
// between the standard signer and the manualSigner with its subkey search,
// skipped public-only keys, refused files, and the exact log lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "fixture_keys.h"
#include "sign/key_file.h"
#include "sign/sign.h"
#include "temp_dir.h"

namespace tessaly::sign {
namespace {

using sigtest::keyPath;
using sigtest::keyRows;

// Only the hex letters a–f are raised, so identifiers written in capitals can be tested against
// the lower-case table.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// If the whole argument exists, whether file or directory, it is the key file. ENOTDIR or ENOENT
// splits off the last element as the identifier. ELOOP keeps the whole argument, even with an
// element after the link.
TEST(SplitKeyArg, AsksTheFileSystem) {
  sigtest::TempDir d;
  sigtest::writeFile(d / "key.asc", "x");
  ASSERT_EQ(::mkdir((d / "sub").c_str(), 0755), 0);
  // The link "loop" points to itself, so any lookup through it fails with ELOOP.
  ASSERT_EQ(::symlink("loop", (d / "loop").c_str()), 0);
  struct Case {
    std::string arg, file, id;
  } cases[] = {
      {d / "key.asc", d / "key.asc", ""},                   // exists: no identifier
      {d / "sub", d / "sub", ""},                           // a directory exists too
      {d / "key.asc/0123ABCD", d / "key.asc", "0123ABCD"},  // ENOTDIR
      {d / "missing/ABCD", d / "missing", "ABCD"},          // ENOENT, parent missing as well
      {d / "missing", d.path(), "missing"},  // ENOENT: the last element is the identifier
      {"/0123456789abcdef0123", "/", "0123456789abcdef0123"},  // nothing left: the root
      {d / "loop", d / "loop", ""},                            // ELOOP: the whole argument
      {d / "loop/ABCD", d / "loop/ABCD", ""},
  };
  for (const auto& c : cases) {
    keyArg got = splitKeyArg(c.arg);
    EXPECT_EQ(got.keyFile, c.file) << c.arg;
    EXPECT_EQ(got.subkeyId, c.id) << c.arg;
  }
}

// Read errors name the key file as split: for d/missing that is the directory d, whose read fails
// with "is a directory".
TEST(NewSigner, ReadErrorsNameTheKeyFileAfterTheSplit) {
  sigtest::TempDir d;
  ASSERT_EQ(::symlink("loop", (d / "loop").c_str()), 0);
  struct Case {
    std::string arg, line;
  } cases[] = {
      {d / "missing/ABCD", "ERROR: newSigner: Received error reading key file '" + d / "missing" +
                               "': open " + d / "missing" + ": no such file or directory"},
      {d / "missing", "ERROR: newSigner: Received error reading key file '" + d.path() +
                          "': read " + d.path() + ": is a directory"},
      {d / "loop", "ERROR: newSigner: Received error reading key file '" + d / "loop" + "': open " +
                       d / "loop" + ": too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    CaptureLog log;
    auto s = newSigner(c.arg, log);
    ASSERT_FALSE(s) << c.arg;
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
}

// A path with no identifier gives the standard signer: manual is false, a handler is set, and the
// caller's log is kept. The stub key loads this way too.
TEST(NewSigner, StandardSignerForAWholeKey) {
  for (const char* name : {"rsa2048.asc", "rsa2048.gpg", "stub.asc"}) {
    CaptureLog log;
    auto s = newSigner(keyPath(name), log);
    ASSERT_TRUE(s) << name << ": " << s.error().text();
    EXPECT_EQ((*s)->keyfile, keyPath(name));
    EXPECT_FALSE((*s)->manual);
    EXPECT_TRUE((*s)->handler);
    EXPECT_EQ((*s)->log, &log);
    ASSERT_TRUE((*s)->signer);
    EXPECT_EQ((*s)->signer->name(), "standardSigner");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"DEBUG: newSignerBytes: standardSigner"});
  }
}

// The ed25519 fixture's subkeys in key order: an expired signing subkey, two
// signing subkeys, an encryption subkey (ECDH) and an authentication subkey.
struct SubkeyCase {
  // id derives the identifier from the fixture's rows, and line builds the log line that must
  // appear for that case.
  std::string label;
  std::string (*id)(const std::vector<sigtest::KeyRow>&);
  int want;  // row index of the selected key, or -1 for ErrNoSubkey
  std::string (*line)(const std::vector<sigtest::KeyRow>&, const std::string& path,
                      const std::string& id);
};

std::string found(const std::vector<sigtest::KeyRow>&, const std::string& p,
                  const std::string& id) {
  return "DEBUG: newSignerBytes: Found subkey '" + id + "' in key '" + p + "'.";
}
std::string notFound(const std::vector<sigtest::KeyRow>&, const std::string& p,
                     const std::string& id) {
  return "ERROR: newSignerBytes: Could not find subkey identifier '" + id + "' in key '" + p +
         "' nor as primary key.";
}

class SubkeySelection : public ::testing::TestWithParam<SubkeyCase> {};

// Identifiers match the end of a subkey fingerprint: the full 40 hex digits, the 16-digit key ID,
// or its last 8 digits. Expired and authentication subkeys are still chosen. A "0x" prefix and the
// primary key ID are refused, but the primary's whole fingerprint selects it.
TEST_P(SubkeySelection, ByTrailingFingerprintDigits) {
  const auto rows = keyRows("ed25519.asc");
  ASSERT_EQ(rows.size(), 6u);
  const SubkeyCase& c = GetParam();
  const std::string id = c.id(rows);
  const std::string path = keyPath("ed25519.asc");
  CaptureLog log;
  auto s = newSigner(path + "/" + id, log);
  // A refused identifier yields ErrNoSubkey, and newSigner's parse error is the last log line.
  if (c.want < 0) {
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().is(ErrNoSubkey));
    EXPECT_EQ(s.error().text(), "unable to find specified subkey");
    EXPECT_TRUE(log.contains(c.line(rows, path, id))) << c.line(rows, path, id);
    EXPECT_EQ(log.lines().back(), "ERROR: newSigner: Received error parsing key file '" + path +
                                      "': unable to find specified subkey");
    return;
  }
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_TRUE((*s)->manual);
  EXPECT_FALSE((*s)->handler);
  auto m = std::dynamic_pointer_cast<const manualSigner>((*s)->signer);
  ASSERT_TRUE(m);
  // The manualSigner points back to the gpgSigner that owns it and uses the same key entity. Its
  // config pins SHA-512 and the selected row's 64-bit key ID.
  EXPECT_EQ(m->signer, s->get());
  EXPECT_EQ(m->ent, (*s)->key);
  EXPECT_TRUE(m->gent);
  EXPECT_EQ(m->config.defaultHash, openpgp::HashAlgo::SHA512);
  EXPECT_EQ(m->config.signingKeyId, std::stoull(rows[c.want].keyid, nullptr, 16));
  EXPECT_TRUE(log.contains(c.line(rows, path, id))) << c.line(rows, path, id);
}

INSTANTIATE_TEST_SUITE_P(
    Ed25519, SubkeySelection,
    ::testing::Values(
        SubkeyCase{"FullFingerprint", [](auto& r) { return upper(r[2].fingerprint); }, 2, found},
        SubkeyCase{"KeyId16", [](auto& r) { return upper(r[2].keyid); }, 2, found},
        SubkeyCase{"ShortKeyId8", [](auto& r) { return r[3].keyid.substr(8); }, 3, found},
        SubkeyCase{"ExpiredSubkeyIsStillSelected", [](auto& r) { return r[1].keyid; }, 1, found},
        SubkeyCase{"AuthenticationSubkeyCanSignByAlgorithm", [](auto& r) { return r[5].keyid; }, 5,
                   found},
        SubkeyCase{"ZeroXPrefixRefused", [](auto& r) { return "0x" + r[2].keyid; }, -1, notFound},
        SubkeyCase{"PrimaryKeyIdRefused", [](auto& r) { return upper(r[0].keyid); }, -1, notFound},
        SubkeyCase{"PrimaryByWholeFingerprint", [](auto& r) { return upper(r[0].fingerprint); }, 0,
                   [](auto&, const std::string& p, const std::string& id) {
                     return "INFO: newSignerBytes: Specified subkey identifier '" + id +
                            "' in key '" + p + "' is primary key.";
                   }},
        SubkeyCase{"EncryptionSubkeySkipped", [](auto& r) { return r[4].fingerprint; }, -1,
                   [](auto& r, const std::string& p, const std::string&) {
                     return "DEBUG: newSignerBytes: Subkey '" + r[4].fingerprint + "' in key '" +
                            p + "' cannot sign; skipping.";
                   }}),
    [](const auto& param) { return param.param.label; });

TEST(NewSigner, FirstMatchInKeyOrderWins) {
  const auto rows = keyRows("ed25519.asc");
  ASSERT_EQ(rows.size(), 6u);
  // The longest trailing part that two subkeys able to sign (by algorithm)
  // share; the fingerprints come from gpg, so find it rather than assume it.
  auto canSign = [](const sigtest::KeyRow& r) { return r.algo != 18; };
  std::string id;
  for (std::size_t i = 1; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (!canSign(rows[i]) || !canSign(rows[j])) continue;
      const auto& a = rows[i].fingerprint;
      const auto& b = rows[j].fingerprint;
      std::size_t n = 0;
      while (n < a.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
      if (n > id.size()) id = a.substr(a.size() - n);
    }
  if (id.empty()) GTEST_SKIP() << "no two subkeys of ed25519.asc share a trailing digit";
  // The matching subkeys are gathered in key order. The signer must pick matches[0], the first in
  // the file.
  std::vector<std::size_t> matches;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (canSign(rows[i]) && rows[i].fingerprint.ends_with(id)) matches.push_back(i);
  ASSERT_GE(matches.size(), 2u);
  CaptureLog log;
  auto s = newSigner(keyPath("ed25519.asc") + "/" + upper(id), log);
  ASSERT_TRUE(s) << s.error().text();
  auto m = std::dynamic_pointer_cast<const manualSigner>((*s)->signer);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->config.signingKeyId, std::stoull(rows[matches[0]].keyid, nullptr, 16));
}

// The identifier is logged as given and then normalised to lower case. Row 1's non-match is logged
// with its fingerprint, and the search stops at row 2, so rows 3 to 5 are never mentioned.
TEST(NewSigner, SubkeySearchLogLines) {
  const auto rows = keyRows("ed25519.gpg");
  ASSERT_EQ(rows.size(), 6u);
  const std::string path = keyPath("ed25519.gpg");
  const std::string id = upper(rows[2].keyid);
  CaptureLog log;
  ASSERT_TRUE(newSigner(path + "/" + id, log));
  const std::vector<std::string> want = {
      "DEBUG: newSignerBytes: Using manualSigner for key '" + path + "'. Subkey ID: " + id,
      "DEBUG: newSignerBytes: Normalized key '" + path + "' subkey ID to '" + rows[2].keyid + "'.",
      "DEBUG: newSignerBytes: Checking 5 subkeys in '" + path + "'.",
      "DEBUG: newSignerBytes: Subkey ID '" + rows[1].fingerprint + "' in key '" + path +
          "' does not match target key ID '" + id + "'.",
      "DEBUG: newSignerBytes: Found subkey '" + id + "' in key '" + path + "'.",
  };
  EXPECT_EQ(log.lines(), want);
}

// Public-only files are skipped: a warning goes to out and to the log, and loading continues. For
// a path with an identifier, the parse errors name the file while the warning names the whole
// argument.
TEST(NewSigners, PublicOnlyKeyIsSkippedWithAWarning) {
  const std::string pub = keyPath("public-only.asc");
  const std::string pubWithId = keyPath("public-only.gpg") + "/0123ABCD";
  const std::string priv = keyPath("rsa2048.asc");
  CaptureLog log(false);
  std::ostringstream out;
  auto [signers, err] = newSigners({pub, priv, pubWithId}, log, out);
  ASSERT_FALSE(err) << err.text();
  ASSERT_EQ(signers.size(), 1u);
  EXPECT_EQ(signers[0]->keyfile, priv);
  EXPECT_EQ(out.str(), "WARNING: Key file '" + pub +
                           "' cannot be used for signing; skipping.\n"
                           "WARNING: Key file '" +
                           pubWithId + "' cannot be used for signing; skipping.\n");
  const std::string pubGpg = keyPath("public-only.gpg");
  const std::vector<std::string> want = {
      "ERROR: newSignerBytes: Received error confirming key file '" + pub +
          "' is a private key: the specified key cannot be used for signing",
      "ERROR: newSigner: Received error parsing key file '" + pub +
          "': the specified key cannot be used for signing",
      "WARNING: newSigners: Key file '" + pub + "' cannot be used for signing; skipping.",
      "ERROR: newSignerBytes: Received error confirming key file '" + pubGpg +
          "' is a private key: the specified key cannot be used for signing",
      "ERROR: newSigner: Received error parsing key file '" + pubGpg +
          "': the specified key cannot be used for signing",
      "WARNING: newSigners: Key file '" + pubWithId + "' cannot be used for signing; skipping.",
  };
  EXPECT_EQ(log.lines(), want);
}

// With no usable key, or no arguments at all, newSigners returns ErrNoSigners.
TEST(NewSigners, NoSignersLeft) {
  CaptureLog log(false);
  std::ostringstream out;
  auto [signers, err] = newSigners({keyPath("public-only.gpg")}, log, out);
  EXPECT_TRUE(signers.empty());
  EXPECT_TRUE(err.is(ErrNoSigners));
  EXPECT_EQ(err.text(), "no signing keys able to be used");
  auto [none, err2] = newSigners({}, log, out);
  EXPECT_TRUE(err2.is(ErrNoSigners));
}

// A file holding two keys is a hard error. The signer already loaded is dropped, later files are
// not read, and no warning is printed.
TEST(NewSigners, FirstHardErrorStopsTheLoading) {
  sigtest::TempDir d;
  sigtest::writeFile(d / "garbage.asc", "not a key at all\n");
  CaptureLog log(false);
  std::ostringstream out;
  auto [signers, err] =
      newSigners({keyPath("rsa2048.asc"), keyPath("two-certs.asc"), d / "garbage.asc"}, log, out);
  EXPECT_TRUE(signers.empty());
  ASSERT_TRUE(err);
  EXPECT_EQ(err.text(), "the key data holds 2 keys; exactly one is needed");
  const std::string p = keyPath("two-certs.asc");
  const std::vector<std::string> want = {
      "ERROR: newSignerBytes: Received error parsing key file '" + p + "': " + err.text(),
      "ERROR: newSigner: Received error parsing key file '" + p + "': " + err.text(),
  };
  EXPECT_EQ(log.lines(), want);  // the garbage file is never read
  EXPECT_EQ(out.str(), "");
}

TEST(NewSigner, RefusedKeyData) {
  sigtest::TempDir d;
  // 200 '#' characters and a newline come before the armor, so the armor does not start where the
  // data begins.
  std::string armoredLate = std::string(200, '#') + "\n" + sigtest::readFile(keyPath("p256.asc"));
  struct Case {
    std::string label, content;
  } cases[] = {
      {"empty", ""},
      {"garbage", "not a key at all\n"},
      {"two certificates", sigtest::readFile(keyPath("two-certs.gpg"))},
      {"armor after 142 bytes", armoredLate},
  };
  for (const auto& c : cases) {
    const std::string p = d / "key";
    sigtest::writeFile(p, c.content);
    CaptureLog log;
    auto s = newSigner(p, log);
    ASSERT_FALSE(s) << c.label;
    auto lines = log.lines();
    // Each refused file gives exactly two log lines, newSignerBytes then newSigner, both carrying
    // the returned error text.
    ASSERT_EQ(lines.size(), 2u) << c.label;
    EXPECT_EQ(lines[0], "ERROR: newSignerBytes: Received error parsing key file '" + p +
                            "': " + s.error().text());
    EXPECT_EQ(lines[1],
              "ERROR: newSigner: Received error parsing key file '" + p + "': " + s.error().text());
  }
}

// Without an identifier, a passphrase-protected key fails while the standard signer is being
// configured. Naming row 1's key ID instead loads a manualSigner.
TEST(NewSigner, ProtectedKeysNeedAnIdentifier) {
  for (const char* name : {"protected.asc", "mixed.gpg"}) {
    const std::string p = keyPath(name);
    CaptureLog log;
    auto s = newSigner(p, log);
    ASSERT_FALSE(s) << name;
    EXPECT_EQ(s.error().text(), "the secret key material is protected by a passphrase");
    const std::vector<std::string> want = {
        "DEBUG: newSignerBytes: standardSigner",
        "ERROR: newSignerBytes: Received error configuring signer for key '" + p +
            "': the secret key material is protected by a passphrase",
        "ERROR: newSigner: Received error parsing key file '" + p +
            "': the secret key material is protected by a passphrase",
    };
    EXPECT_EQ(log.lines(), want);

    const auto rows = keyRows(name);
    ASSERT_EQ(rows.size(), 2u);
    CaptureLog log2;
    auto m = newSigner(p + "/" + rows[1].keyid, log2);
    ASSERT_TRUE(m) << name << ": " << m.error().text();
    EXPECT_TRUE((*m)->manual);
  }
}

// The public-only check comes before any use of the identifier: "nonsense" is never reported, and
// the only log line is the ErrCantSign one.
TEST(NewSignerBytes, PublicOnlyBeforeTheIdentifierIsLookedAt) {
  const auto data = sigtest::readFile(keyPath("public-only.asc"));
  CaptureLog log;
  auto s = newSignerBytes(
      "k", log, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
      "nonsense");
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().is(ErrCantSign));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "ERROR: newSignerBytes: Received error confirming key file 'k' "
                             "is a private key: the specified key cannot be used for signing"});
}

}  // namespace
}  // namespace tessaly::sign
