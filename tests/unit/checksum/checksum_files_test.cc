// The checksum files written by hashFiles: exact bytes of both layouts
// against coreutils digests, acceptance by `sha*sum -c`/`md5sum -c`/
// `b2sum -c`, the returned list, ownership, and every failure row.
#include "checksum/checksum_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "checksum/digest.h"
#include "checksum/discovery.h"
#include "test_util.h"

namespace tessaly::checksum {
namespace {

using testutil::exists;
using testutil::modeOf;
using testutil::readFile;
using testutil::run;
using testutil::TempDir;
using testutil::writeFile;

// One algorithm as the oracle sees it: the normalised name used in the output file name, the
// coreutils command that prints its digest, and the BSD tag.
struct Tool {
  const char* algo;
  const char* cmd;  // coreutils command printing the digest
  const char* tag;
};

class HashFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initDigests(); }

  // Builds generators from the names and fails the test if newHashers reports an error. Warnings
  // go to a throwaway stream. The generators point at log_, which lives as long as the fixture.
  hashGenerators hashers(const std::vector<std::string>& names) {
    std::ostringstream out;
    auto [hs, err] = newHashers(names, getAlgos(), log_, out);
    EXPECT_FALSE(err);
    return hs;
  }

  // The expected GNU and BSD texts from coreutils digests of `rels` under `dir`.
  static std::pair<std::string, std::string> expected(const std::string& dir, std::vector<std::string> rels,
                                                      const Tool& t) {
    // The lines are sorted by relative path. The GNU layout is 'HEX *NAME', with '*' marking
    // binary mode, and the BSD layout is 'TAG (NAME) = HEX'.
    std::sort(rels.begin(), rels.end());
    std::string gnu, bsd;
    for (const auto& r : rels) {
      std::string hex = testutil::oracle(t.cmd, dir + "/" + r);
      gnu += hex + " *" + r + "\n";
      bsd += std::string(t.tag) + " (" + r + ") = " + hex + "\n";
    }
    return {gnu, bsd};
  }

  CaptureLog log_{false};
};

// The four algorithms hashed by default, in the order their BSD texts are joined into the combined
// file.
const Tool kDefaults[] = {{"sha512", "sha512sum", "SHA512"},
                          {"sha256", "sha256sum", "SHA256"},
                          {"md5", "md5sum", "MD5"},
                          {"blake2b512", "b2sum", "BLAKE2b"}};

// The names cover a blank, UTF-8, a subdirectory, a hidden file, an empty file, and 'x-y' next to
// 'x/y'. The old CHECKSUMS.sha512 and sub/CHECKSUMS.x must not appear as lines, because getFiles
// leaves them out.
TEST_F(HashFilesTest, DefaultAlgorithmsWriteExactLayoutsThatCoreutilsAccept) {
  TempDir d;
  const std::vector<std::string> rels = {"a.tar.gz", "sub/b.zip", "name with blank", "caf\xc3\xa9.bin",
                                         "x-y", "x/y", "empty", ".hidden"};
  for (std::size_t i = 0; i < rels.size(); ++i)
    writeFile(d / rels[i], rels[i] == "empty" ? "" : std::string(1000 * i + 1, static_cast<char>('a' + i)));
  writeFile(d / "CHECKSUMS.sha512", "stale and much longer than the new content would be? no.\n");
  ::chmod((d / "CHECKSUMS.sha512").c_str(), 0600);
  writeFile(d / "sub/CHECKSUMS.x", "never hashed");

  auto [files, ferr] = getFiles(d.path());
  ASSERT_FALSE(ferr);
  // A umask of 077 would strip the group and other bits from a new file. The final 0644 check
  // therefore shows that the requested mode is applied, including to the old file that was 0600.
  mode_t old = ::umask(077);
  auto [cksum, err] = hashFiles(hashers({"sha512", "sha256", "md5", "blake2b512"}), files, d.path(), "", "", 0644);
  ::umask(old);
  ASSERT_FALSE(err) << err.text();

  // The returned list is sorted, so the expected list is sorted too.
  std::vector<std::string> want;
  for (const Tool& t : kDefaults) {
    want.push_back(d / (std::string("CHECKSUMS.") + t.algo));
    want.push_back(d / (std::string("CHECKSUMS.") + t.algo + ".bsd"));
  }
  want.push_back(d / "CHECKSUMS.combined.bsd");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(cksum, want);

  std::string combined;
  for (const Tool& t : kDefaults) {
    auto [gnu, bsd] = expected(d.path(), rels, t);
    std::string f = d / (std::string("CHECKSUMS.") + t.algo);
    EXPECT_EQ(readFile(f), gnu) << t.algo;
    EXPECT_EQ(readFile(f + ".bsd"), bsd) << t.algo;
    // The combined file is the BSD texts joined in request order (sha512, sha256, md5,
    // blake2b512), not in sorted order.
    combined += bsd;
    for (const std::string& file : {f, f + ".bsd"}) {
      int st = -1;
      // With --strict, coreutils fails on any malformed line. Running from d lets the relative
      // names resolve.
      std::string out = run("cd '" + d.path() + "' && " + t.cmd + " -c --strict '" + file + "' 2>&1", &st);
      EXPECT_EQ(st, 0) << file << "\n" << out;
    }
  }
  EXPECT_EQ(readFile(d / "CHECKSUMS.combined.bsd"), combined);
  for (const auto& f : cksum) EXPECT_EQ(modeOf(f), 0644u) << f;
}

// sha224 has an empty tag, so its BSD line begins with a blank. The shorter BLAKE2b digests must
// match b2sum given the same -l length.
TEST_F(HashFilesTest, EmptyTagsAndBlake2bLengths) {
  TempDir d;
  writeFile(d / "a.tar.gz", "some bytes\n");
  const Tool tools[] = {{"sha224", "sha224sum", ""},
                        {"blake2b256", "b2sum -l 256", "BLAKE2b"},
                        {"blake2b384", "b2sum -l 384", "BLAKE2b"},
                        {"sha1", "sha1sum", "SHA1"},
                        {"sha384", "sha384sum", "SHA384"}};
  std::vector<std::string> names;
  for (const Tool& t : tools) names.push_back(t.algo);
  auto [cksum, err] = hashFiles(hashers(names), {d / "a.tar.gz"}, d.path(), "", "", 0644);
  ASSERT_FALSE(err) << err.text();
  // 11 is two files for each of the five algorithms plus the combined file.
  EXPECT_EQ(cksum.size(), 11u);
  for (const Tool& t : tools) {
    auto [gnu, bsd] = expected(d.path(), {"a.tar.gz"}, t);
    EXPECT_EQ(readFile(d / (std::string("CHECKSUMS.") + t.algo)), gnu);
    EXPECT_EQ(readFile(d / (std::string("CHECKSUMS.") + t.algo + ".bsd")), bsd);
  }
  EXPECT_TRUE(readFile(d / "CHECKSUMS.sha224.bsd").starts_with(" (a.tar.gz) = "));
}

// With no input files, each output file is still created, empty and with the requested mode. In
// sorted order the combined file comes first ('c' before 'm').
TEST_F(HashFilesTest, EmptyListWritesEmptyFiles) {
  TempDir d;
  auto [cksum, err] = hashFiles(hashers({"md5"}), {}, d.path(), "", "", 0640);
  ASSERT_FALSE(err);
  EXPECT_EQ(cksum, (std::vector<std::string>{d / "CHECKSUMS.combined.bsd", d / "CHECKSUMS.md5",
                                             d / "CHECKSUMS.md5.bsd"}));
  for (const auto& f : cksum) {
    EXPECT_EQ(readFile(f), "");
    EXPECT_EQ(modeOf(f), 0640u);
  }
}

// Both generators write the same two paths, so each path is listed twice and the combined file
// holds the BSD text twice.
TEST_F(HashFilesTest, RepeatedAlgorithmIsListedTwice) {
  TempDir d;
  writeFile(d / "a", "a");
  auto [cksum, err] = hashFiles(hashers({"sha-512", "SHA512"}), {d / "a"}, d.path(), "", "", 0644);
  ASSERT_FALSE(err);
  EXPECT_EQ(cksum, (std::vector<std::string>{d / "CHECKSUMS.combined.bsd", d / "CHECKSUMS.sha512",
                                             d / "CHECKSUMS.sha512", d / "CHECKSUMS.sha512.bsd",
                                             d / "CHECKSUMS.sha512.bsd"}));
  std::string bsd = readFile(d / "CHECKSUMS.sha512.bsd");
  EXPECT_EQ(readFile(d / "CHECKSUMS.combined.bsd"), bsd + bsd);
}

// The owner names are resolved before any file is written. A failure returns an empty list and
// leaves only 'a' in the directory.
TEST_F(HashFilesTest, UnknownUserOrGroupWritesNothing) {
  TempDir d;
  writeFile(d / "a", "a");
  auto [c1, e1] = hashFiles(hashers({"md5"}), {d / "a"}, d.path(), "1000", "", 0644);
  EXPECT_EQ(e1.text(), "user: unknown user 1000");
  EXPECT_TRUE(c1.empty());
  auto [c2, e2] = hashFiles(hashers({"md5"}), {d / "a"}, d.path(), "", "no-such-group-x", 0644);
  EXPECT_EQ(e2.text(), "group: unknown group no-such-group-x");
  EXPECT_TRUE(c2.empty());
  EXPECT_EQ(run("ls -A '" + d.path() + "'"), "a\n");
}

// 'dir' opens but cannot be read, and 'gone' cannot be opened at all. Each algorithm collects both
// errors in input order, so the joined error repeats them once per algorithm. Neither algorithm
// writes its files, but the combined file is still written, empty.
TEST_F(HashFilesTest, UnreadableFilesFailEveryAlgorithmCombinedStillWritten) {
  TempDir d;
  writeFile(d / "good", "good");
  ::mkdir((d / "dir").c_str(), 0755);  // opens, then fails to read
  CaptureLog log(false);
  std::ostringstream out;
  auto [hs, herr] = newHashers({"md5", "sha1"}, getAlgos(), log, out);
  auto [cksum, err] =
      hashFiles(hs, {d / "dir", d / "gone", d / "good"}, d.path(), "", "", 0644);
  const std::string fileErrs = "read " + (d / "dir") + ": is a directory\nopen " + (d / "gone") +
                               ": no such file or directory";
  EXPECT_EQ(err.text(), fileErrs + "\n" + fileErrs);
  EXPECT_EQ(cksum, std::vector<std::string>{d / "CHECKSUMS.combined.bsd"});
  EXPECT_EQ(readFile(d / "CHECKSUMS.combined.bsd"), "");
  EXPECT_FALSE(exists(d / "CHECKSUMS.md5"));
  EXPECT_FALSE(exists(d / "CHECKSUMS.sha1.bsd"));
  // Per generator: the two lines of a midway read failure, none for a
  // failed open, then the algorithm's own failure.
  auto lines = log.lines();
  // Both sides are sorted, so the check does not depend on the order in which the generators log.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> want;
  // The log uses the display names MD5 and SHA-1, not the BSD tags.
  for (const char* a : {"MD5", "SHA-1"}) {
    want.push_back("ERROR: hashGenerator.genHash: Error generating hash for file '" + (d / "dir") +
                   "': read " + (d / "dir") + ": is a directory");
    want.push_back(std::string("ERROR: hashGenerator.genHashWriter: Received error generating hash of file '") +
                   (d / "dir") + "' with algo " + a + ": read " + (d / "dir") + ": is a directory");
    want.push_back(std::string("ERROR: hashGenerator.writeHashes: Received error generating ") + a +
                   " hashes for '" + d.path() + "': " + fileErrs);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(lines, want);
}

// Each planted link makes its open fail with 'too many levels of symbolic links' instead of
// writing through the link, so the victim keeps its text and mode 0600.
TEST_F(HashFilesTest, PlantedLinksAreRefusedPerFailureRow) {
  TempDir d;
  writeFile(d / "a", "a");
  writeFile(d / "victim", "keep\n");
  ::chmod((d / "victim").c_str(), 0600);
  // GNU file of md5 and BSD file of sha1 are links: md5 lists nothing,
  // sha1 leaves its GNU file unlisted; both texts reach the combined file.
  ::symlink((d / "victim").c_str(), (d / "CHECKSUMS.md5").c_str());
  ::symlink((d / "victim").c_str(), (d / "CHECKSUMS.sha1.bsd").c_str());
  auto [cksum, err] = hashFiles(hashers({"md5", "sha1", "sha256"}), {d / "a"}, d.path(), "", "", 0644);
  EXPECT_EQ(err.text(), "open " + (d / "CHECKSUMS.md5") + ": too many levels of symbolic links\nopen " +
                            (d / "CHECKSUMS.sha1.bsd") + ": too many levels of symbolic links");
  EXPECT_EQ(cksum, (std::vector<std::string>{d / "CHECKSUMS.combined.bsd", d / "CHECKSUMS.sha256",
                                             d / "CHECKSUMS.sha256.bsd"}));
  EXPECT_EQ(readFile(d / "victim"), "keep\n");
  EXPECT_EQ(modeOf(d / "victim"), 0600u);
  // md5 stops after its GNU file fails, so its BSD file is never created.
  EXPECT_FALSE(exists(d / "CHECKSUMS.md5.bsd"));
  // sha1 writes its GNU file before the BSD open fails, so the file exists but is not in the
  // returned list.
  EXPECT_TRUE(exists(d / "CHECKSUMS.sha1"));
  const std::string combined = readFile(d / "CHECKSUMS.combined.bsd");
  // The combined file still gets the md5 and sha1 BSD texts, followed by sha256's, in request
  // order.
  EXPECT_EQ(combined, "MD5 (a) = " + testutil::oracle("md5sum", d / "a") + "\n" +
                          "SHA1 (a) = " + testutil::oracle("sha1sum", d / "a") + "\n" +
                          readFile(d / "CHECKSUMS.sha256.bsd"));

  // A link at the combined file: that error alone, the others' dropped.
  ::symlink((d / "victim").c_str(), (d / "CHECKSUMS.combined.bsd.tmp").c_str());
  ::rename((d / "CHECKSUMS.combined.bsd.tmp").c_str(), (d / "CHECKSUMS.combined.bsd").c_str());
  // CHECKSUMS.md5 is still the planted link, so md5 fails again. Only sha256's two files are
  // returned.
  auto [c2, e2] = hashFiles(hashers({"md5", "sha256"}), {d / "a"}, d.path(), "", "", 0644);
  EXPECT_EQ(e2.text(), "open " + (d / "CHECKSUMS.combined.bsd") + ": too many levels of symbolic links");
  EXPECT_EQ(c2, (std::vector<std::string>{d / "CHECKSUMS.sha256", d / "CHECKSUMS.sha256.bsd"}));
  EXPECT_EQ(readFile(d / "victim"), "keep\n");
}

// Run without privilege in a directory anyone can write to, so the files get written and only the
// chown fails.
TEST_F(HashFilesTest, OwnershipFailureOfTheAlgorithmFilesListsThem) {
  TempDir d;
  ::chmod(d.path().c_str(), 0777);
  writeFile(d / "a", "a");
  std::string got = testutil::asUnprivileged([&] {
    NullLog log;
    std::ostringstream out;
    auto [hs, herr] = newHashers({"md5"}, getAlgos(), log, out);
    // "root" can be named but not given to without privilege.
    auto [cksum, err] = hashFiles(hs, {d / "a"}, d.path(), "root", "", 0644);
    std::string s = err.text() + "\n";
    for (auto& f : cksum) s += f + "\n";
    return s;
  });
  // On a chown failure the list keeps all three written files in write order, with the combined
  // file last, unlike the sorted list returned on success.
  EXPECT_EQ(got, "chown " + (d / "CHECKSUMS.combined.bsd") + ": operation not permitted\n" +
                     (d / "CHECKSUMS.md5") + "\n" + (d / "CHECKSUMS.md5.bsd") + "\n" +
                     (d / "CHECKSUMS.combined.bsd") + "\n");
}

// For a single-file artifact, the output names are the artifact path plus '.CHECKSUMS.<algo>'.
// Lines name only the base name, so coreutils checks from the artifact's directory. For the link,
// the files sit beside the link, not beside its target.
TEST_F(HashFilesTest, SingleFileArtifactWritesNamedFilesBesideIt) {
  TempDir d;
  writeFile(d / "rel/a.tar.gz", "payload\n");
  ::symlink("rel/a.tar.gz", (d / "latest.tar.gz").c_str());
  for (const std::string& art : {d / "rel/a.tar.gz", d / "latest.tar.gz"}) {
    auto [files, ferr] = getFiles(art);
    ASSERT_EQ(files, std::vector<std::string>{art});
    auto [cksum, err] = hashFiles(hashers({"sha512", "md5"}), files, art, "", "", 0644);
    ASSERT_FALSE(err) << err.text();
    EXPECT_EQ(cksum, (std::vector<std::string>{art + ".CHECKSUMS.combined.bsd", art + ".CHECKSUMS.md5",
                                               art + ".CHECKSUMS.md5.bsd", art + ".CHECKSUMS.sha512",
                                               art + ".CHECKSUMS.sha512.bsd"}));
    std::string name = art.substr(art.rfind('/') + 1);
    EXPECT_EQ(readFile(art + ".CHECKSUMS.sha512"),
              testutil::oracle("sha512sum", art) + " *" + name + "\n");
    int st = -1;
    // sha512sum reads the BSD-layout file and md5sum the GNU one, so both layouts are checked.
    run("cd '" + art.substr(0, art.rfind('/')) + "' && sha512sum -c --strict '" + name +
            ".CHECKSUMS.sha512.bsd' && md5sum -c '" + name + ".CHECKSUMS.md5'",
        &st);
    EXPECT_EQ(st, 0);
  }
  EXPECT_FALSE(exists(d / "CHECKSUMS.sha512"));
  EXPECT_FALSE(exists(d / "rel/CHECKSUMS.sha512"));
}

TEST_F(HashFilesTest, LinkedArtifactDirectoryKeepsThePathAsGiven) {
  TempDir d;
  writeFile(d / "v1.2/a", "a");
  ::symlink("v1.2", (d / "latest").c_str());
  auto [files, ferr] = getFiles(d / "latest");
  auto [cksum, err] = hashFiles(hashers({"md5"}), files, d / "latest", "", "", 0644);
  ASSERT_FALSE(err);
  // The returned path keeps 'latest' as given. The read through v1.2 shows the file was written
  // through the link into its target.
  EXPECT_EQ(cksum.front(), d / "latest/CHECKSUMS.combined.bsd");
  EXPECT_EQ(readFile(d / "v1.2/CHECKSUMS.md5"), testutil::oracle("md5sum", d / "v1.2/a") + " *a\n");
}

TEST_F(HashFilesTest, LargeFileSpreadOverWorkersMatchesCoreutils) {
  TempDir d;
  // 40 MiB plus 12345 bytes, which is not a whole number of 4096-byte blocks. The first byte of
  // each block is set to its block number, wrapping through the char cast, so a dropped or
  // reordered block changes every digest.
  std::string big(40 * 1024 * 1024 + 12345, '\0');
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i / 4096);
  writeFile(d / "big.img", big);
  writeFile(d / "small", "s");
  auto [cksum, err] = hashFiles(hashers({"sha512", "sha256", "md5", "blake2b512", "blake2b-256"}),
                                {d / "big.img", d / "small"}, d.path(), "", "", 0644);
  ASSERT_FALSE(err);
  int st = -1;
  std::string out = run("cd '" + d.path() + "' && sha512sum -c CHECKSUMS.sha512 && sha256sum -c CHECKSUMS.sha256 && "
                        "md5sum -c CHECKSUMS.md5 && b2sum -c CHECKSUMS.blake2b512 && b2sum -l 256 -c CHECKSUMS.blake2b256 2>&1",
                        &st);
  EXPECT_EQ(st, 0) << out;
}

// 20000 files spread over 50 directories, hashed by four algorithms while at most 64 descriptors
// may be open, so files cannot all be held open at once.
TEST_F(HashFilesTest, TwentyThousandFilesUnderSixtyFourOpenFiles) {
  TempDir d;
  for (int i = 0; i < 50; ++i) {
    char rel[8];
    std::snprintf(rel, sizeof rel, "d%02d", i);
    ::mkdir((d / rel).c_str(), 0755);
  }
  for (int i = 0; i < 20000; ++i) {
    char rel[64];
    std::snprintf(rel, sizeof rel, "d%02d/f%05d", i % 50, i);
    int fd = ::open((d / rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Each file holds the first 1 to 9 bytes of its own name. For example, i=10 writes 'd1' from
    // 'd10/f00010'.
    ASSERT_EQ(::write(fd, rel, 1 + i % 9), 1 + i % 9);
    ::close(fd);
  }
  struct rlimit saved;
  ::getrlimit(RLIMIT_NOFILE, &saved);
  struct rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  auto [files, ferr] = getFiles(d.path());
  auto [cksum, err] = hashFiles(hashers({"sha512", "sha256", "md5", "blake2b512"}), files, d.path(), "", "", 0644);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_FALSE(ferr);
  ASSERT_EQ(files.size(), 20000u);
  // The error is cut short, since thousands of per-file errors could be joined into it.
  ASSERT_FALSE(err) << err.text().substr(0, 500);
  EXPECT_EQ(cksum.size(), 9u);
  int st = -1;
  // --quiet prints only failing lines, so out must be empty. The pipeline's status comes from the
  // final test, which checks there are exactly 20000 lines.
  std::string out = run("cd '" + d.path() + "' && md5sum --quiet -c CHECKSUMS.md5 2>&1 | head -5; "
                        "test $(wc -l < CHECKSUMS.md5) = 20000", &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_EQ(out, "");
}

TEST_F(HashFilesTest, DebugLinesOfOneFile) {
  TempDir d;
  writeFile(d / "a", "a");
  CaptureLog log(true);
  std::ostringstream out;
  auto [hs, herr] = newHashers({"md5"}, getAlgos(), log, out);
  // CHECKSUMS.old does not exist, yet it causes no error and no per-file lines. It is counted in
  // the '2 files' but never hashed.
  auto [cksum, err] = hashFiles(hs, {d / "a", d / "CHECKSUMS.old"}, d.path(), "", "", 0644);
  ASSERT_FALSE(err);
  const std::string a = d / "a";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "DEBUG: hashGenerator.writeHashes: Starting MD5 hashing of 2 files with dirPath '" + d.path() + "'.",
                             "DEBUG: hashGenerator.genHash: Generating hash of file '" + a + "' using algo MD5.",
                             "DEBUG: hashGenerator.genHashWriter: Generating hash of file '" + a + "' using algo MD5.",
                             "DEBUG: hashGenerator.genHashWriter: Finished generating hash of file '" + a + "' using algo MD5.",
                             "DEBUG: hashGenerator.genHash: Finished generating hash of file '" + a + "' using algo MD5.",
                             "DEBUG: hashGenerator.writeHashes: Finished MD5 hashing 2 files at dirPath '" + d.path() + "'.",
                         }));
}

}  // namespace
}  // namespace tessaly::checksum
