// Feeding digests from one read of a file: the shared feed with several
// workers gives the digests coreutils gives, for any number of workers and
// digests, and a read failure comes back as the file's error.
#include "checksum/feed.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "base/format.h"
#include "test_util.h"

namespace tessaly::checksum {
namespace {

class FeedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initDigests(); }
};

TEST_F(FeedTest, SharedFeedMatchesCoreutilsForAnyWorkerCount) {
  testutil::TempDir d;
  // Pieces: 40 whole ones and a short tail, more than the ring holds.
  std::string data(40 * kPieceBytes + 777, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 24);
  testutil::writeFile(d / "f", data);
  const std::pair<int, const char*> tools[] = {
      {kMD5, "md5sum"}, {kSHA256, "sha256sum"}, {kSHA512, "sha512sum"}, {kBLAKE2b_512, "b2sum"}};
  std::map<int, std::string> want;
  for (const auto& [algo, tool] : tools) want[algo] = testutil::oracle(tool, d / "f");

  for (std::size_t workers : {1u, 2u, 3u, 5u}) {
    for (std::size_t nd : {1u, 2u, 4u}) {
      std::vector<std::unique_ptr<Digest>> owned;
      std::vector<Digest*> ds;
      for (std::size_t k = 0; k < nd; ++k) {
        owned.push_back(newDigest(tools[k].first));
        ds.push_back(owned.back().get());
      }
      int fd = ::open((d / "f").c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      Error err = feedShared(fd, d / "f", ds, workers);
      ::close(fd);
      ASSERT_FALSE(err) << err.text();
      for (std::size_t k = 0; k < nd; ++k) {
        std::vector<std::uint8_t> out(digestSize(tools[k].first));
        ASSERT_TRUE(ds[k]->finish(out.data()));
        EXPECT_EQ(hexLower(out), want[tools[k].first]) << workers << " workers, " << nd << " digests";
      }
    }
  }
}

TEST_F(FeedTest, ReadFailureIsTheFilesError) {
  testutil::TempDir d;
  for (std::size_t workers : {1u, 2u}) {
    auto md5 = newDigest(kMD5);
    Digest* ds[] = {md5.get()};
    int fd = ::open(d.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Error err = feedShared(fd, d.path(), ds, workers);
    ::close(fd);
    EXPECT_EQ(err.text(), "read " + d.path() + ": is a directory");
  }
}

}  // namespace
}  // namespace tessaly::checksum
