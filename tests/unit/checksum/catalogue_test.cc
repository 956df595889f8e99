// The algorithm catalogue: names, lookups, warnings, tags and the -A list.
#include "checksum/catalogue.h"

#include <gtest/gtest.h>

#include <sstream>

#include "checksum/digest.h"

namespace tessaly::checksum {
namespace {

// initDigests runs once, before any test in the suite builds a catalogue or a hasher.
class CatalogueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initDigests(); }
};

TEST_F(CatalogueTest, NormalizeAlgo) {
  // normalizeAlgo lower-cases the name, drops '-', turns '/' into '_' and '+' into '.', and keeps
  // every other character. So 'a-/+B' gives 'a_.b', a leading blank survives, and 'sha-512-256'
  // gives 'sha512256', which is not a known name.
  const std::pair<const char*, const char*> cases[] = {
      {"SHA-512/256", "sha512_256"}, {"MD5+SHA1", "md5.sha1"}, {"BLAKE2b-512", "blake2b512"},
      {"sha-512-256", "sha512256"},  {" md5", " md5"},         {"", ""},
      {"SHA3-224", "sha3224"},       {"a-/+B", "a_.b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalizeAlgo(in), want) << in;
}

// The order is plain string order. 'sha-512' comes before 'sha-512/224' because it is a prefix of
// it, and 'sha-512/256' comes before 'sha3-224' because '-' sorts before '3'.
TEST_F(CatalogueTest, GetAlgosListsAllNineteenInByteOrder) {
  Catalogue cat = getAlgos();
  const std::vector<std::string> want = {
      "blake2b-256", "blake2b-384", "blake2b-512", "blake2s-256", "md4",      "md5",
      "md5+sha1",    "ripemd-160",  "sha-1",       "sha-224",     "sha-256",  "sha-384",
      "sha-512",     "sha-512/224", "sha-512/256", "sha3-224",    "sha3-256", "sha3-384",
      "sha3-512"};
  EXPECT_EQ(cat.nms, want);
  EXPECT_EQ(cat.hashes.size(), 19u);
  EXPECT_EQ(cat.normed.size(), 19u);
  // hashes is keyed by the display name and normed by the normalised name, and both lead to the
  // same algorithm constant.
  EXPECT_EQ(cat.hashes.at("sha-512"), kSHA512);
  EXPECT_EQ(cat.normed.at("sha512_256"), kSHA512_256);
  EXPECT_EQ(cat.normed.at("md5.sha1"), kMD5SHA1);
}

TEST_F(CatalogueTest, AlgoListText) {
  std::ostringstream out;
  printAlgoList(out, getAlgos());
  // Each line shows the display name with its normalised name in brackets. Only md5+sha1 carries
  // the unavailability note, which agrees with algoAvailable in the tags test.
  EXPECT_EQ(out.str(),
            "\n== SUPPORTED CHECKSUM/HASHING ALGORITHMS ==\n   (Either name may be used.)\n\n"
            "\t* blake2b-256 (blake2b256)\n"
            "\t* blake2b-384 (blake2b384)\n"
            "\t* blake2b-512 (blake2b512)\n"
            "\t* blake2s-256 (blake2s256)\n"
            "\t* md4 (md4)\n"
            "\t* md5 (md5)\n"
            "\t* md5+sha1 (md5.sha1)\t(unavailable on this platform)\n"
            "\t* ripemd-160 (ripemd160)\n"
            "\t* sha-1 (sha1)\n"
            "\t* sha-224 (sha224)\n"
            "\t* sha-256 (sha256)\n"
            "\t* sha-384 (sha384)\n"
            "\t* sha-512 (sha512)\n"
            "\t* sha-512/224 (sha512_224)\n"
            "\t* sha-512/256 (sha512_256)\n"
            "\t* sha3-224 (sha3224)\n"
            "\t* sha3-256 (sha3256)\n"
            "\t* sha3-384 (sha3384)\n"
            "\t* sha3-512 (sha3512)\n"
            "\n");
}

// Every spelling here normalises to a known name, so case and dashes don't matter. The output file
// suffix is the normalised name, for example 'SHA-512/256' gives CHECKSUMS.sha512_256.
TEST_F(CatalogueTest, NamesResolveToGenerators) {
  const std::pair<const char*, const char*> cases[] = {
      {"sha-512", "CHECKSUMS.sha512"},        {"SHA-512", "CHECKSUMS.sha512"},
      {"Sha-512", "CHECKSUMS.sha512"},        {"sha512", "CHECKSUMS.sha512"},
      {"SHA512", "CHECKSUMS.sha512"},         {"SHA-512/256", "CHECKSUMS.sha512_256"},
      {"sha512_256", "CHECKSUMS.sha512_256"}, {"blake2b-256", "CHECKSUMS.blake2b256"},
      {"RIPEMD160", "CHECKSUMS.ripemd160"},   {"sha3-224", "CHECKSUMS.sha3224"},
  };
  Catalogue cat = getAlgos();
  for (const auto& [name, fname] : cases) {
    CaptureLog log;
    std::ostringstream out;
    auto [hs, err] = newHashers({name}, cat, log, out);
    ASSERT_FALSE(err) << name;
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].fname, fname) << name;
    // A successful lookup keeps a pointer to the caller's log and writes nothing to the stream or
    // the log.
    EXPECT_EQ(hs[0].log, &log);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(log.lines().empty());
  }
}

// 'sha_512', ' md5' and '' normalise to no known name, so they count as invalid. Every spelling of
// md5+sha1 is known but unavailable. Each rejected name warns in request order, and with no hasher
// left the error is ErrNoHashers.
TEST_F(CatalogueTest, UnusableNamesWarnInRequestOrder) {
  Catalogue cat = getAlgos();
  CaptureLog log;
  std::ostringstream out;
  auto [hs, err] = newHashers({"sha-512-256", "md5+sha1", "sha_512", "MD5+SHA1", " md5", "", "md5.sha1"},
                              cat, log, out);
  EXPECT_TRUE(hs.empty());
  EXPECT_TRUE(err.is(ErrNoHashers));
  EXPECT_EQ(err.text(), "no hashing/checksumming algos able to be used");
  EXPECT_EQ(out.str(),
            "WARNING: Checksum/hash algo 'sha-512-256' is invalid; skipping.\n"
            "WARNING: Checksum/hash algo 'md5+sha1' is unavailable; skipping.\n"
            "WARNING: Checksum/hash algo 'sha_512' is invalid; skipping.\n"
            "WARNING: Checksum/hash algo 'MD5+SHA1' is unavailable; skipping.\n"
            "WARNING: Checksum/hash algo ' md5' is invalid; skipping.\n"
            "WARNING: Checksum/hash algo '' is invalid; skipping.\n"
            "WARNING: Checksum/hash algo 'md5.sha1' is unavailable; skipping.\n");
  // The log lines carry a 'newHashers: ' prefix, and for unavailable algorithms they also give the
  // canonical name, which the stream warnings leave out.
  const std::vector<std::string> want = {
      "WARNING: newHashers: Checksum/hash algo 'sha-512-256' is invalid; skipping.",
      "WARNING: newHashers: Checksum/hash algo 'md5+sha1' (canonical: MD5+SHA1) is unavailable; skipping.",
      "WARNING: newHashers: Checksum/hash algo 'sha_512' is invalid; skipping.",
      "WARNING: newHashers: Checksum/hash algo 'MD5+SHA1' (canonical: MD5+SHA1) is unavailable; skipping.",
      "WARNING: newHashers: Checksum/hash algo ' md5' is invalid; skipping.",
      "WARNING: newHashers: Checksum/hash algo '' is invalid; skipping.",
      "WARNING: newHashers: Checksum/hash algo 'md5.sha1' (canonical: MD5+SHA1) is unavailable; skipping.",
  };
  EXPECT_EQ(log.lines(), want);
}

// Two spellings of one algorithm give two hashers, not one. The invalid name between them is only
// skipped, so the call still succeeds.
TEST_F(CatalogueTest, RepeatsAndMixesKeepRequestOrder) {
  Catalogue cat = getAlgos();
  CaptureLog log;
  std::ostringstream out;
  auto [hs, err] = newHashers({"sha-512", "bogus", "SHA512", "md5"}, cat, log, out);
  ASSERT_FALSE(err);
  ASSERT_EQ(hs.size(), 3u);
  EXPECT_EQ(hs[0].fname, "CHECKSUMS.sha512");
  EXPECT_EQ(hs[1].fname, "CHECKSUMS.sha512");
  EXPECT_EQ(hs[2].fname, "CHECKSUMS.md5");
  EXPECT_EQ(out.str(), "WARNING: Checksum/hash algo 'bogus' is invalid; skipping.\n");
}

// Tag() is the label that starts a BSD-layout line, and several algorithms have an empty one. The
// three BLAKE2b lengths share one tag.
TEST_F(CatalogueTest, TagsAndAvailability) {
  const std::pair<int, const char*> cases[] = {
      {kMD4, "MD4"},         {kMD5, "MD5"},          {kSHA1, "SHA1"},          {kSHA224, ""},
      {kSHA256, "SHA256"},   {kSHA384, "SHA384"},    {kSHA512, "SHA512"},      {kMD5SHA1, ""},
      {kRIPEMD160, "RMD160"}, {kSHA3_224, ""},       {kSHA3_256, ""},          {kSHA3_384, ""},
      {kSHA3_512, ""},       {kSHA512_224, ""},      {kSHA512_256, ""},        {kBLAKE2s_256, "BLAKE2s"},
      {kBLAKE2b_256, "BLAKE2b"}, {kBLAKE2b_384, "BLAKE2b"}, {kBLAKE2b_512, "BLAKE2b"},
  };
  NullLog log;
  for (const auto& [algo, tag] : cases) {
    EXPECT_EQ(newHasher(algo, log).Tag(), tag) << algo;
    EXPECT_EQ(algoAvailable(algo), algo != kMD5SHA1) << algo;
  }
  // 0 and 20 are not algorithm constants. algoName describes them instead of failing, and
  // algoAvailable rejects them.
  EXPECT_EQ(algoName(0), "unknown hash value 0");
  EXPECT_EQ(algoName(20), "unknown hash value 20");
  EXPECT_FALSE(algoAvailable(20));
}

}  // namespace
}  // namespace tessaly::checksum
