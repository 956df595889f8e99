// Every digest against published vectors, both libraries against each
// other, and the chosen library against coreutils on a file large enough to
// be fed in many pieces.
#include "checksum/digest.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "test_util.h"

namespace tessaly::checksum {
namespace {

// Feeds the whole string in one update call and sizes the output by digestSize(algo). A failed
// finish is recorded as a non-fatal failure, and the hex of the still-zeroed buffer is returned,
// so the caller's comparison fails as well.
std::string hexDigest(Digest& d, int algo, const std::string& data) {
  d.update(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  std::vector<std::uint8_t> out(digestSize(algo));
  EXPECT_TRUE(d.finish(out.data()));
  return hexLower(out);
}

// Digests of "abc": RFC 1320/1321, FIPS 180-4 and FIPS 202 examples, the
// RIPEMD-160 and BLAKE2 (RFC 7693) reference vectors.
const std::pair<int, const char*> kAbc[] = {
    {kMD4, "a448017aaf21d8525fc10ae87aa6729d"},
    {kMD5, "900150983cd24fb0d6963f7d28e17f72"},
    {kSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {kSHA224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {kSHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {kSHA384, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {kSHA512, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {kRIPEMD160, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {kSHA3_224, "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
    {kSHA3_256, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    {kSHA3_384, "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25"},
    {kSHA3_512, "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"},
    {kSHA512_224, "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa"},
    {kSHA512_256, "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23"},
    {kBLAKE2s_256, "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982"},
    {kBLAKE2b_256, "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
    {kBLAKE2b_384, "6f56a82c8e7ef526dfe182eb5212f7db9df1317e57815dbda46083fc30f54ee6c66ba83be64b302d7cba6ce15bb556f4"},
    {kBLAKE2b_512, "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
};

class DigestTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so every newDigest and newDigestFrom call below comes
  // after initDigests.
  static void SetUpTestSuite() { initDigests(); }
};

// Each vector is checked through the default choice and through every backend. A backend whose
// newDigestFrom returns null for an algorithm is skipped rather than failed, so only the default
// choice must cover the whole table.
TEST_F(DigestTest, PublishedVectorsInEveryLibrary) {
  for (const auto& [algo, want] : kAbc) {
    auto d = newDigest(algo);
    ASSERT_TRUE(d) << algoName(algo);
    EXPECT_EQ(hexDigest(*d, algo, "abc"), want) << algoName(algo);
    for (Backend b : {Backend::OpenSSL, Backend::Gcrypt}) {
      if (auto other = newDigestFrom(algo, b)) {
        EXPECT_EQ(hexDigest(*other, algo, "abc"), want) << algoName(algo);
      }
    }
  }
  // The combined MD5+SHA1 identifier must not produce a standalone digest.
  EXPECT_FALSE(newDigest(kMD5SHA1));
  // Sizes are in bytes: 512 bits / 8 = 64 and 384 bits / 8 = 48.
  EXPECT_EQ(digestSize(kSHA512), 64u);
  EXPECT_EQ(digestSize(kBLAKE2b_384), 48u);
}

TEST_F(DigestTest, PiecewiseFeedingMatchesCoreutils) {
  testutil::TempDir dir;
  std::string data;
  // Builds 300000 bytes of varied content. For example, i = 1 gives 7919 >> 3 = 989 = 0x3DD, and
  // the char keeps the low byte 0xDD.
  for (unsigned i = 0; i < 300000; ++i) data += static_cast<char>((i * 7919u) >> 3);
  testutil::writeFile(dir / "f", data);
  const std::pair<int, const char*> tools[] = {
      {kMD5, "md5sum"},       {kSHA1, "sha1sum"},          {kSHA224, "sha224sum"},
      {kSHA256, "sha256sum"}, {kSHA384, "sha384sum"},      {kSHA512, "sha512sum"},
      {kBLAKE2b_256, "b2sum -l 256"}, {kBLAKE2b_384, "b2sum -l 384"}, {kBLAKE2b_512, "b2sum"},
  };
  // The tool string is spliced into a shell command, so flags such as "-l 256" pass through. b2sum
  // without -l gives the 512-bit BLAKE2b.
  for (const auto& [algo, tool] : tools) {
    auto d = newDigest(algo);
    ASSERT_TRUE(d);
    // Uneven pieces, an empty one included.
    std::size_t off = 0, step = 1;
    // Steps run 1, 4, 13, 40, ..., 88573, and the eleven pieces up to there sum to 132854. The
    // twelfth step, 265720, is clamped by min to the remaining 167146, so the loop ends after
    // twelve pieces.
    while (off < data.size()) {
      std::size_t n = std::min(step, data.size() - off);
      d->update(reinterpret_cast<const std::uint8_t*>(data.data()) + off, n);
      // A zero-length update with a null pointer between pieces must leave the digest state
      // unchanged.
      d->update(nullptr, 0);
      off += n;
      step = step * 3 + 1;
    }
    std::vector<std::uint8_t> out(digestSize(algo));
    ASSERT_TRUE(d->finish(out.data()));
    // oracle keeps only the text before the first space of the tool's output, that is, the hex
    // digest.
    EXPECT_EQ(hexLower(out), testutil::oracle(tool, dir / "f")) << tool;
  }
}

}  // namespace
}  // namespace tessaly::checksum
