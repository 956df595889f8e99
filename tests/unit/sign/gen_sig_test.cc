// Detached signatures and signature files, read back byte by byte with the
// test's own packet and armor reader: the packet layout of every signing
// fixture key, the choice of key and hash, the layout of files with two
// keys, failing keys, and the all-or-nothing writing of the pairs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <sstream>

#include "fixture_keys.h"
#include "sig_reader.h"
#include "sign/prehash.h"
#include "sign/sign.h"
#include "temp_dir.h"

namespace tessaly::sign {
namespace {

using sigtest::keyPath;
using sigtest::keyRows;

// The packet reader takes bytes, so each text signature is copied into a byte vector before it is
// read.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The log lines written after the first `skip` ones.
std::vector<std::string> linesAfter(const CaptureLog& log, std::size_t skip) {
  auto lines = log.lines();
  // std::min keeps erase within range when the log holds fewer than skip lines; the result is then
  // empty.
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(skip, lines.size())));
  return lines;
}

// A failed load is reported with the argument and the error text, and returns nullptr so that
// callers can ASSERT_TRUE the pointer. The ternary reads error() only when there is no value.
std::shared_ptr<const gpgSigner> load(const std::string& arg, LogHandle& log) {
  auto s = newSigner(arg, log);
  EXPECT_TRUE(s) << arg << ": " << (s ? "" : s.error().text());
  return s ? *s : nullptr;
}

// Checks one signature packet against the key that should have made it.
void expectPacket(const sigtest::SigPacket& p, const sigtest::KeyRow& key, int hash,
                  std::int64_t t0, std::int64_t t1) {
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.version, key.version);
  // Signature type 0 is a signature over a binary document. unhashedLen 0 means the unhashed area
  // must be empty.
  EXPECT_EQ(p.sigType, 0);
  EXPECT_EQ(p.pubAlgo, key.algo);
  EXPECT_EQ(p.hashAlgo, hash);
  EXPECT_EQ(p.unhashedLen, 0u);
  const auto fp = sigtest::fromHex(key.fingerprint);
  const bool v6 = key.version == 6;
  // A v4 signature is expected to carry three hashed subpackets: creation time, issuer key ID and
  // issuer fingerprint. A v6 signature carries only two, with no key ID.
  ASSERT_EQ(p.hashed.size(), v6 ? 2u : 3u);
  const auto& ct = p.hashed[0];
  EXPECT_EQ(ct.type, 2);
  EXPECT_TRUE(ct.critical);
  ASSERT_EQ(ct.body.size(), 4u);
  // The creation time is a big-endian 32-bit count of seconds. It must fall between the clock
  // readings the caller took before and after signing.
  const std::int64_t created =
      (std::int64_t(ct.body[0]) << 24) | (ct.body[1] << 16) | (ct.body[2] << 8) | ct.body[3];
  EXPECT_GE(created, t0);
  EXPECT_LE(created, t1);
  if (!v6) {
    EXPECT_EQ(p.hashed[1].type, 16);
    EXPECT_TRUE(p.hashed[1].critical);
    EXPECT_EQ(p.hashed[1].body, sigtest::fromHex(key.keyid));
  }
  const auto& ifp = p.hashed.back();
  EXPECT_EQ(ifp.type, 33);
  // The issuer fingerprint subpacket (type 33) is marked critical only for v6. Its body is the key
  // version octet followed by the fingerprint.
  EXPECT_EQ(ifp.critical, v6);
  std::vector<std::uint8_t> want{static_cast<std::uint8_t>(key.version)};
  want.insert(want.end(), fp.begin(), fp.end());
  EXPECT_EQ(ifp.body, want);
  if (v6) {
    // The salt length of a v6 signature follows its hash: SHA-256 (ID 8) uses 16 octets, SHA-384
    // (ID 9) uses 24, and otherwise 32, which is the SHA-512 case (ID 10) used here.
    const std::size_t saltLen = hash == 8 ? 16 : hash == 9 ? 24 : 32;
    EXPECT_EQ(p.salt.size(), saltLen);
  }
}

// One parameterised signing case: the fixture file, how the key is chosen, which row must sign,
// and the hash expected.
struct SignCase {
  std::string file;
  int idRow;      // -1: the standard signer; else the row whose key ID selects the key
  int signerRow;  // the row of the key that must sign
  int hash;       // RFC 9580 hash ID
};

class FixtureSignature : public ::testing::TestWithParam<SignCase> {};

TEST_P(FixtureSignature, PacketAndArmorLayout) {
  const SignCase& c = GetParam();
  const auto rows = keyRows(c.file);
  // Both row indices must exist in the file's table before rows[] is indexed below.
  ASSERT_GT(rows.size(), std::size_t(std::max(c.idRow, c.signerRow))) << c.file;
  std::string arg = keyPath(c.file);
  // The primary key is selected by its whole fingerprint only; a v6 key ID
  // is the leading part of the fingerprint, so v6 subkeys go by fingerprint.
  if (c.idRow >= 0)
    arg += "/" + (c.idRow == 0 || rows[c.idRow].version == 6 ? rows[c.idRow].fingerprint
                                                             : rows[c.idRow].keyid);
  NullLog log;
  auto s = load(arg, log);
  ASSERT_TRUE(s);
  sigtest::TempDir d;
  sigtest::writeFile(d / "a.txt", "hello, signatures\n");
  // t0 and t1 bracket the signing call, which bounds the creation time in the packet.
  const std::int64_t t0 = std::time(nullptr);
  auto texts = genSigFile({s}, d / "a.txt");
  const std::int64_t t1 = std::time(nullptr);
  ASSERT_TRUE(texts) << texts.error().text();

  std::string rest;
  // splitArmored returns the armored blocks and leaves any text outside them in rest. The test
  // expects exactly one block and nothing left over.
  auto blocks = sigtest::splitArmored(texts->plain, rest);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(rest, "");
  auto armored = sigtest::readArmored(blocks[0]);
  ASSERT_EQ(armored.error, "");
  const auto& key = rows[c.signerRow];
  // A CRC line is expected for v4 keys, and also whenever an identifier chose the manualSigner,
  // even for a v6 key. Only the standard signer with a v6 key omits it.
  EXPECT_EQ(armored.hasCrc, key.version == 4 || c.idRow >= 0);
  auto ap = sigtest::readSigPacket(armored.packet, 0);
  // The armored packet and the binary file must each be exactly one packet that spans all of their
  // bytes.
  EXPECT_EQ(ap.size, armored.packet.size());
  expectPacket(ap, key, c.hash, t0, t1);

  auto packets = sigtest::readSigPackets(bytesOf(texts->binary));
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].size, texts->binary.size());
  expectPacket(packets[0], key, c.hash, t0, t1);
  if (key.version == 6) {
    // v6 salts are drawn per signature. Different salts therefore show that the armored and binary
    // forms come from two separate signing operations.
    EXPECT_NE(packets[0].salt, ap.salt);
  }
}

// Rows: 0 is the primary key, then the subkeys in key order. The fixtures'
// self-signatures prefer SHA-512, except no-hash-prefs, which states none.
INSTANTIATE_TEST_SUITE_P(
    Keys, FixtureSignature,
    ::testing::Values(
        SignCase{"rsa2048.asc", -1, 0, 10}, SignCase{"rsa3072.gpg", -1, 1, 10},
        SignCase{"dsa2048.asc", -1, 0, 10}, SignCase{"p256.gpg", -1, 0, 10},
        SignCase{"p384.asc", -1, 1, 10}, SignCase{"p521.gpg", -1, 0, 10},
        SignCase{"brainpool256.asc", -1, 0, 10}, SignCase{"brainpool512.gpg", -1, 0, 10},
        // the newest of the valid signing subkeys
        SignCase{"ed25519.asc", -1, 3, 10},
        // a key whose only subkey encrypts: the primary key signs
        SignCase{"encrypt-only.gpg", -1, 0, 10}, SignCase{"no-hash-prefs.asc", -1, 0, 8},
        // the primary key is a stub: a signing subkey signs
        SignCase{"stub.gpg", -1, 3, 10},
        // manualSigner: the chosen key, SHA-512 whatever the preferences
        SignCase{"ed25519.gpg", 2, 2, 10}, SignCase{"no-hash-prefs.gpg", 0, 0, 10},
        SignCase{"secp256k1.asc", 0, 0, 10}, SignCase{"rsa3072.asc", 1, 1, 10},
        SignCase{"rsa2048.gpg", 0, 0, 10}, SignCase{"mixed.asc", 1, 1, 10},
        // RFC 9580 algorithms: v6 keys (a signing subkey; an Ed448
        // primary key) and algorithm 27 in a v4 key
        SignCase{"v6-ed25519.asc", -1, 1, 10}, SignCase{"v6-ed448.gpg", -1, 0, 10},
        SignCase{"v4-ed25519-rfc9580.asc", -1, 0, 10}, SignCase{"v6-ed25519.gpg", 1, 1, 10}),
    [](const auto& param) {
      // Test names are built from the file name, with "_manual" added when an identifier selects
      // the key. Every other non-alphanumeric character becomes '_', so "rsa2048.gpg" with an
      // identifier gives "rsa2048_gpg_manual".
      std::string n = param.param.file + (param.param.idRow >= 0 ? "_manual" : "");
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Signers appear in the order given: RSA (algorithm 1) first, then EdDSA (22). Each armored block
// is followed by one newline, and the binary file is the packets back to back. An empty file is
// still signed.
TEST(GenSigFile, TwoKeysInKeyOrderWithPacketsBackToBack) {
  NullLog log;
  auto a = load(keyPath("rsa2048.asc"), log);
  auto b = load(keyPath("ed25519.gpg"), log);
  ASSERT_TRUE(a && b);
  sigtest::TempDir d;
  sigtest::writeFile(d / "empty", "");
  auto texts = genSigFile({a, b}, d / "empty");
  ASSERT_TRUE(texts) << texts.error().text();
  std::string rest;
  auto blocks = sigtest::splitArmored(texts->plain, rest);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(texts->plain, blocks[0] + "\n" + blocks[1] + "\n");
  auto packets = sigtest::readSigPackets(bytesOf(texts->binary));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].error, "");
  EXPECT_EQ(packets[1].error, "");
  EXPECT_EQ(packets[0].size + packets[1].size, texts->binary.size());
  EXPECT_EQ(packets[0].pubAlgo, 1);
  EXPECT_EQ(packets[1].pubAlgo, 22);
  for (const auto& blk : blocks) EXPECT_EQ(sigtest::readArmored(blk).error, "");
}

// Checks that the version-4 signature packet `bin` was made over `content`:
// the digest of the content followed by the packet's hashed part and the v4
// trailer (RFC 4880 5.2.4), computed here in one piece, must start with the
// two octets the packet carries. (ECDSA signatures are randomised, so the
// signature itself cannot be compared.)
void expectSignedOver(const std::string& bin, const std::string& content) {
  auto p = sigtest::readSigPacket(bytesOf(bin), 0);
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.version, 4);
  std::size_t hashedLen = 0;
  // Each hashed subpacket adds one length octet and one type octet to its body. For bodies of 4, 8
  // and 21 octets this gives 6 + 10 + 23 = 39.
  for (const auto& sp : p.hashed) hashedLen += 1 + 1 + sp.body.size();
  // The hashed part is version, type, public-key and hash algorithm (4 octets), the 2-octet hashed
  // length, and the subpackets; 39 octets of subpackets give 45.
  const std::size_t hashedPart = 4 + 2 + hashedLen;
  // Offset 2 skips the packet tag octet and a one-octet length, so the hashed part is taken as it
  // stands in the packet.
  std::string input = content + bin.substr(2, hashedPart);
  input += '\x04';
  input += '\xff';
  // The v4 trailer is 0x04 0xFF followed by the hashed-part length as four big-endian octets; 45
  // becomes 00 00 00 2D.
  for (int shift = 24; shift >= 0; shift -= 8)
    input += static_cast<char>((hashedPart >> shift) & 0xff);
  const char* mdName = p.hashAlgo == 8 ? "SHA256" : p.hashAlgo == 9 ? "SHA384" : "SHA512";
  ASSERT_TRUE(p.hashAlgo == 8 || p.hashAlgo == 9 || p.hashAlgo == 10) << p.hashAlgo;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  ASSERT_EQ(EVP_Digest(input.data(), input.size(), md, &mdLen, EVP_get_digestbyname(mdName), nullptr), 1);
  // The hash prefix sits after the hashed part and the 2-octet unhashed length, which is zero
  // here. It is the first two octets of the digest.
  const std::string prefix = bin.substr(2 + hashedPart + 2, 2);
  EXPECT_EQ(prefix, std::string(reinterpret_cast<const char*>(md), 2));
}

TEST(GenSigFile, StreamsFilesLargerThanOneRead) {
  NullLog log;
  auto s = load(keyPath("p256.asc"), log);
  ASSERT_TRUE(s);
  sigtest::TempDir d;
  // 3 MiB plus 17 bytes means the file is read in several chunks and ends on a partial one.
  // Marking every 4099th byte with a varying value changes the digest if a chunk were skipped or
  // repeated.
  std::string big(3 * (1 << 20) + 17, 'x');
  for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>(i);
  sigtest::writeFile(d / "big", big);
  auto streamed = genSigFile({s}, d / "big");
  ASSERT_TRUE(streamed) << streamed.error().text();
  expectSignedOver(streamed->binary, big);
}

// Contexts fed ahead (by the checksum stage's read of a large file) are
// finished instead of reading the file, once; a sink never finished (its
// read failed) leaves nothing behind. The test feeds other bytes than the
// file holds to see which were signed.
TEST(GenSigFile, FinishesContextsHashedAhead) {
  NullLog log;
  auto s = load(keyPath("p256.asc"), log);
  ASSERT_TRUE(s);
  sigtest::TempDir d;
  const std::string onDisk(5000, 'A'), fedAhead(5000, 'B');
  sigtest::writeFile(d / "f", onDisk);
  const gpgSigners signers{s};
  // PreHashes holds contexts opened for a file and fed ahead of genSigFile, one per signer set.
  PreHashes ahead(signers);
  {
    // The sink is destroyed without finish(). genSigFile must therefore ignore it and read the
    // file, so the signature covers onDisk.
    auto abandoned = ahead.open(d / "f", fedAhead.size());
    ASSERT_TRUE(abandoned);
    abandoned->update(reinterpret_cast<const std::uint8_t*>(fedAhead.data()), fedAhead.size());
  }
  auto read = genSigFile(signers, d / "f", nullptr, &ahead);
  ASSERT_TRUE(read) << read.error().text();
  expectSignedOver(read->binary, onDisk);

  auto sink = ahead.open(d / "f", fedAhead.size());
  ASSERT_TRUE(sink);
  sink->update(reinterpret_cast<const std::uint8_t*>(fedAhead.data()), fedAhead.size());
  // Once finished, the sink replaces the read: the next signature covers fedAhead, not the file's
  // bytes.
  ASSERT_TRUE(sink->finish(nullptr));
  auto first = genSigFile(signers, d / "f", nullptr, &ahead);
  ASSERT_TRUE(first) << first.error().text();
  expectSignedOver(first->binary, fedAhead);
  // The armored text ends with a newline, which is cut before it is read as one block.
  EXPECT_EQ(sigtest::readArmored(first->plain.substr(0, first->plain.size() - 1)).error, "");
  // A finished context is used only once. The following call reads the file again and signs
  // onDisk.
  auto again = genSigFile(signers, d / "f", nullptr, &ahead);
  ASSERT_TRUE(again) << again.error().text();
  expectSignedOver(again->binary, onDisk);
}

// Open and read errors come back unchanged, prefixed "open" or "read" with the system error text.
// A directory opens without error and fails on read.
TEST(GenSigFile, ReadErrorIsReturnedUnchanged) {
  NullLog log;
  auto s = load(keyPath("p256.asc"), log);
  sigtest::TempDir d;
  auto r = genSigFile({s}, d / "missing");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "open " + d / "missing" + ": no such file or directory");
  r = genSigFile({s}, d.path());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "read " + d.path() + ": is a directory");
}

// The checksum stage's record of a file against the file met at signing
// time: the same file signs; one rewritten, resized or replaced fails.
TEST(GenSigFile, AFileNoLongerAsHashedFails) {
  NullLog log;
  auto s = load(keyPath("p256.asc"), log);
  sigtest::TempDir d;
  const std::string f = d / "f";
  // stateOf captures the file's stat as a FileState, the same record the checksum stage keeps, so
  // that genSigFile can compare it at signing time.
  auto stateOf = [&] {
    struct stat st;
    EXPECT_EQ(::stat(f.c_str(), &st), 0);
    return FileState::of(st);
  };
  sigtest::writeFile(f, "release bytes\n");
  const FileState hashed = stateOf();
  EXPECT_TRUE(genSigFile({s}, f, &hashed));

  const std::string changed = "read " + f + ": file changed after its checksums were computed";
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"truncated", [&] { ASSERT_EQ(::truncate(f.c_str(), 3), 0); }},
      {"rewritten, same size, new time",
       [&] {
         sigtest::writeFile(f, "RELEASE BYTES\n");
         // UTIME_OMIT leaves the access time as it is. The modification time moves 5 seconds
         // later, so same-size content still differs in time even when the rewrite lands within
         // the clock's resolution.
         const struct timespec later[2] = {{0, UTIME_OMIT}, {hashed.mtimeSec + 5, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), later, 0), 0);
       }},
      {"replaced by another file",
       [&] {
         sigtest::writeFile(d / "new", "release bytes\n");
         ASSERT_EQ(::rename((d / "new").c_str(), f.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh file and its own recorded state, so one change cannot leak
    // into the next.
    sigtest::writeFile(f, "release bytes\n");
    const FileState before = stateOf();
    c.change();
    auto r = genSigFile({s}, f, &before);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().text(), changed) << c.what;
  }
}

// The failing key's error reaches the caller alone, as a single line. The log expects both
// "Signing" lines before either outcome, then p256's success, then the manualSigner's failure
// reported twice.
TEST(GenSigFile, AKeyThatCannotSignFailsTheFile) {
  const auto rows = keyRows("ed25519.asc");
  ASSERT_EQ(rows.size(), 6u);
  CaptureLog log;
  auto good = load(keyPath("p256.asc"), log);
  // The authentication subkey: selectable by algorithm, but not a signing key.
  const std::string kf = keyPath("ed25519.asc");
  auto bad = load(kf + "/" + rows[5].keyid, log);
  ASSERT_TRUE(good && bad);
  sigtest::TempDir d;
  sigtest::writeFile(d / "f", "abc\n");
  // The lines logged while loading the keys are counted here so that linesAfter can compare only
  // what signing writes.
  const std::size_t loaded = log.lines().size();
  auto r = genSigFile({good, bad}, d / "f");
  ASSERT_FALSE(r);
  const std::string e = r.error().text();
  EXPECT_NE(e.find("no valid signing key"), std::string::npos) << e;
  EXPECT_EQ(e.find('\n'), std::string::npos) << e;  // one member: the failing key
  const std::string f = d / "f";
  const std::vector<std::string> want = {
      "DEBUG: gpgSigner.genSigBytes: Signing file '" + f + "' with key '" + keyPath("p256.asc") +
          "' (4 bytes)...",
      "DEBUG: gpgSigner.genSigBytes: Signing file '" + f + "' with key '" + kf + "' (4 bytes)...",
      "DEBUG: gpgSigner.genSigBytes: Signed file '" + f + "' with key '" + keyPath("p256.asc") +
          "'.",
      "DEBUG: manualSigner.Sign: Signing 4 bytes with encoding 0.",
      "ERROR: manualSigner.Sign: Received error creating detached armored signature for 4 bytes: " +
          e,
      "ERROR: gpgSigner.genSigBytes: Error signing file '" + f + "' (armored): " + e,
  };
  EXPECT_EQ(linesAfter(log, loaded), want);
}

// genSigBytes signs the given bytes; the path serves only for the result and the log, and "/x/f"
// never exists.
TEST(GenSigBytes, LogLinesAndForms) {
  CaptureLog log;
  auto s = load(keyPath("ed25519.asc"), log);
  ASSERT_TRUE(s);
  const std::size_t loaded = log.lines().size();
  auto sig = s->genSigBytes("/x/f", bytesOf("abc"));
  ASSERT_TRUE(sig) << sig.error().text();
  EXPECT_EQ(sig->file, "/x/f");
  EXPECT_EQ(sigtest::readArmored(sig->plain).error, "");
  EXPECT_EQ(sigtest::readSigPackets(bytesOf(sig->binary)).size(), 1u);
  const std::vector<std::string> want = {
      "DEBUG: gpgSigner.genSigBytes: Signing file '/x/f' with key '" + keyPath("ed25519.asc") +
          "' (3 bytes)...",
      "DEBUG: gpgSigner.genSigBytes: Signed file '/x/f' with key '" + keyPath("ed25519.asc") + "'.",
  };
  EXPECT_EQ(linesAfter(log, loaded), want);
}

TEST(ManualSigner, SignEncodingsAndNoOps) {
  const auto rows = keyRows("ed25519.asc");
  CaptureLog log;
  auto s = load(keyPath("ed25519.asc") + "/" + rows[2].keyid, log);
  ASSERT_TRUE(s);
  const std::size_t loaded = log.lines().size();
  auto m = std::dynamic_pointer_cast<const manualSigner>(s->signer);
  ASSERT_TRUE(m);
  const auto b = bytesOf("xyz");
  struct Case {
    std::int8_t enc;
    int logged;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 1}, {-1, 1}};
  for (const auto& c : cases) {
    auto out = m->Sign(b, c.enc);
    ASSERT_TRUE(out) << out.error().text();
    if (c.logged == 0)
      EXPECT_EQ(sigtest::readArmored(*out).error, "");
    else
      EXPECT_EQ(sigtest::readSigPackets(bytesOf(*out)).size(), 1u);
  }
  // The remaining methods do nothing and only log. SignCleartext returns empty text with no error.
  // SigningWriter returns a copy with encoding 1 and leaves the original at 0. Write reports 0
  // bytes, Close reports no error, and the sink stays empty.
  m->ClearPrivateParams();
  auto [clear, cerr] = m->SignCleartext(b);
  EXPECT_EQ(clear, "");
  EXPECT_FALSE(cerr);
  std::ostringstream sink;
  auto w = m->SigningWriter(sink, 1);
  EXPECT_EQ(w->enc, 1);
  EXPECT_EQ(m->enc, 0);
  auto [n, werr] = w->Write(b);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(werr);
  EXPECT_FALSE(w->Close());
  EXPECT_EQ(sink.str(), "");
  const std::vector<std::string> want = {
      "DEBUG: manualSigner.Sign: Signing 3 bytes with encoding 0.",
      "DEBUG: manualSigner.Sign: Signing 3 bytes with encoding 1.",
      "DEBUG: manualSigner.Sign: Signing 3 bytes with encoding 2.",
      "DEBUG: manualSigner.Sign: Signing 3 bytes with encoding 1.",
      "DEBUG: manualSigner.Sign: Signing 3 bytes with encoding 1.",
      "DEBUG: manualSigner.ClearPrivateParams: NO-OP.",
      "DEBUG: manualSigner.SignCleartext: NO-OP.",
      "DEBUG: manualSigner.SigningWriter: Returned copy of myself with encoding 1.",
      "DEBUG: manualSigner.Write: NO-OP.",
      "DEBUG: manualSigner.Close: NO-OP.",
  };
  EXPECT_EQ(linesAfter(log, loaded), want);
}

class GenSigs : public ::testing::Test {
 protected:
  void SetUp() override {
    signer = load(keyPath("p256.asc"), log);
    ASSERT_TRUE(signer);
    for (const char* n : {"a", "b", "c"}) {
      sigtest::writeFile(d / n, std::string("content of ") + n);
      files.push_back(d / n);
    }
  }
  bool anySigFile() const {
    for (const auto& f : files)
      if (::access((f + ".asc").c_str(), F_OK) == 0 || ::access((f + ".gpg").c_str(), F_OK) == 0)
        return true;
    return false;
  }
  NullLog log;
  sigtest::TempDir d;
  std::shared_ptr<const gpgSigner> signer;
  std::vector<std::string> files;
};

TEST_F(GenSigs, WritesEveryPairWithTheMode) {
  // A pre-existing b.asc with mode 0600 must end up 0640. The mode is applied to a file that
  // already exists, not only to new ones.
  sigtest::writeFile(d / "b.asc", "old");
  ASSERT_EQ(::chmod((d / "b.asc").c_str(), 0600), 0);
  ASSERT_FALSE(genSigs({signer}, files, "", "", 0640));
  for (const auto& f : files) {
    for (const char* ext : {".asc", ".gpg"}) {
      struct stat st;
      ASSERT_EQ(::stat((f + ext).c_str(), &st), 0) << f << ext;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << f << ext;
      // With the user and group arguments empty, the owner is expected to be the effective uid and
      // gid.
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_gid, ::getegid());
    }
    std::string rest;
    auto blocks = sigtest::splitArmored(sigtest::readFile(f + ".asc"), rest);
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(sigtest::readSigPackets(bytesOf(sigtest::readFile(f + ".gpg"))).size(), 1u);
  }
}

// An empty file list is not an error.
TEST_F(GenSigs, NothingToSign) { EXPECT_FALSE(genSigs({signer}, {}, "", "", 0644)); }

// Unknown user or group names fail before anything is written, with the lookup error text.
TEST_F(GenSigs, UnknownUserSignsNothing) {
  Error e = genSigs({signer}, files, "no-such-user-tessaly", "", 0644);
  EXPECT_EQ(e.text(), "user: unknown user no-such-user-tessaly");
  e = genSigs({signer}, files, "", "no-such-group-tessaly", 0644);
  EXPECT_EQ(e.text(), "group: unknown group no-such-group-tessaly");
  EXPECT_FALSE(anySigFile());
}

TEST_F(GenSigs, AFileThatCannotBeReadWritesNothing) {
  files.insert(files.begin() + 1, d / "gone");
  files.push_back(d / "also-gone");
  // Read errors for all missing files are collected in list order and joined by newlines. No pair
  // is written, even for the files that could be read.
  Error e = genSigs({signer}, files, "", "", 0644);
  EXPECT_EQ(e.text(), "open " + d / "gone" + ": no such file or directory\nopen " +
                          d / "also-gone" + ": no such file or directory");
  EXPECT_FALSE(anySigFile());
}

TEST_F(GenSigs, AFailingKeyWritesNothing) {
  const auto rows = keyRows("protected.asc");
  ASSERT_EQ(rows.size(), 2u);
  // The protected file's second row is loaded by its key ID, which gives a signer that loads but
  // fails when it signs.
  auto prot = load(keyPath("protected.asc") + "/" + rows[1].keyid, log);
  ASSERT_TRUE(prot);
  Error e = genSigs({signer, prot}, files, "", "", 0644);
  ASSERT_TRUE(e);
  // Three files give three error lines (two newlines), one per file.
  EXPECT_EQ(std::count(e.text().begin(), e.text().end(), '\n'), 2) << e.text();
  EXPECT_FALSE(anySigFile());
}

TEST_F(GenSigs, APairThatCannotBeWrittenFailsAlone) {
  // A directory in place of b.asc makes only b's pair fail: a and c get both files, and b.gpg is
  // absent.
  ASSERT_EQ(::mkdir((d / "b.asc").c_str(), 0755), 0);
  Error e = genSigs({signer}, files, "", "", 0644);
  EXPECT_EQ(e.text(), "open " + d / "b.asc" + ": is a directory");
  for (const char* f : {"a.asc", "a.gpg", "c.asc", "c.gpg"})
    EXPECT_EQ(::access((d / f).c_str(), F_OK), 0) << f;
  EXPECT_NE(::access((d / "b.gpg").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tessaly::sign
