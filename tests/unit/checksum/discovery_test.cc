// Artifact discovery over real trees: entry kinds, ignored suffixes, byte
// order, unreadable directories, and the artifact path as file or link.
#include "checksum/discovery.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "test_util.h"

namespace tessaly::checksum {
namespace {

using testutil::TempDir;
using testutil::writeFile;

// getFiles returns absolute paths, so the relative expectations are prefixed with the temp root
// here.
std::vector<std::string> under(const TempDir& d, std::vector<std::string> rel) {
  for (auto& r : rel) r = d / r;
  return rel;
}

TEST(GetFiles, CollectsRegularFilesSortedByBytes) {
  TempDir d;
  // Includes names ending in ".asc" and ".gpg", an upper-case ".GPG", a name where ".asc" is not
  // the last suffix, and a directory named "keys.gpg". Together they show the ignored suffixes are
  // matched case-sensitively, only at the end of a file name, and not applied to directories.
  for (const char* f : {"x/y", "x-y", "b.zip", ".hidden", "report.GPG", "notes.asc.txt",
                        "release.tar.gz.asc", "release.tar.gz.gpg", ".gpg", "keys.gpg/inner.bin",
                        "keys.gpg/inner.bin.sig.asc", "CHECKSUMS.sha512", "CHECKSUMS.combined.bsd",
                        "sub/deeper/Z", "sub/deeper/a", "name with blank", "caf\xc3\xa9.bin"})
    writeFile(d / f, "x");
  // The empty directory must contribute nothing.
  ASSERT_EQ(::mkdir((d / "empty").c_str(), 0755), 0);
  // The two links, the fifo and the socket are all absent from the expected list. So only regular
  // files are collected, and a link to a directory below the root is not descended.
  ASSERT_EQ(::symlink("b.zip", (d / "link-to-file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", (d / "link-to-dir").c_str()), 0);
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  std::string sp = d / "sock";
  // snprintf bounds the copy to sun_path's size, so a long temp path is truncated rather than
  // overrunning the struct.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sp.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
  ::close(s);

  auto [files, err] = getFiles(d.path());
  EXPECT_FALSE(err) << err.text();
  // The order is by raw bytes. '.' precedes upper case, which precedes lower case, so
  // "CHECKSUMS..." sorts before "b.zip" and "Z" before "a". '-' (0x2D) precedes '/' (0x2F), so
  // "x-y" sorts before "x/y".
  EXPECT_EQ(files, under(d, {".hidden", "CHECKSUMS.combined.bsd", "CHECKSUMS.sha512", "b.zip",
                             "caf\xc3\xa9.bin", "keys.gpg/inner.bin", "name with blank",
                             "notes.asc.txt", "report.GPG", "sub/deeper/Z", "sub/deeper/a", "x-y",
                             "x/y"}));
}

TEST(GetFiles, EmptyDirectory) {
  TempDir d;
  auto [files, err] = getFiles(d.path());
  EXPECT_FALSE(err);
  EXPECT_TRUE(files.empty());
}

// A root that is a plain file yields just itself. A root with an ignored suffix yields neither a
// file nor an error.
TEST(GetFiles, SingleFileAndIgnoredSingleFile) {
  TempDir d;
  writeFile(d / "a.tar.gz", "x");
  writeFile(d / "a.tar.gz.asc", "x");
  auto [one, err1] = getFiles(d / "a.tar.gz");
  EXPECT_FALSE(err1);
  EXPECT_EQ(one, std::vector<std::string>{d / "a.tar.gz"});
  auto [none, err2] = getFiles(d / "a.tar.gz.asc");
  EXPECT_FALSE(err2);
  EXPECT_TRUE(none.empty());
}

// The root link is followed, but results keep the link's name ("latest/...") rather than the
// resolved "v1.2". The "up" link below the root is not followed, so elsewhere/c never appears.
TEST(GetFiles, RootLinkIsFollowedLinksBelowAreNot) {
  TempDir d;
  writeFile(d / "v1.2/a.tar.gz", "x");
  writeFile(d / "v1.2/sub/b.zip", "x");
  writeFile(d / "elsewhere/c", "x");
  ASSERT_EQ(::symlink("../elsewhere", (d / "v1.2/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink("v1.2", (d / "latest").c_str()), 0);
  ASSERT_EQ(::symlink("v1.2/a.tar.gz", (d / "latest.tar.gz").c_str()), 0);
  auto [files, err] = getFiles(d / "latest");
  EXPECT_FALSE(err);
  EXPECT_EQ(files, under(d, {"latest/a.tar.gz", "latest/sub/b.zip"}));
  auto [single, err2] = getFiles(d / "latest.tar.gz");
  EXPECT_FALSE(err2);
  EXPECT_EQ(single, std::vector<std::string>{d / "latest.tar.gz"});
}

// The error texts differ: a missing root reports lstat, while a root link whose target is missing
// reports stat.
TEST(GetFiles, MissingRootAndDanglingRootLink) {
  TempDir d;
  ASSERT_EQ(::symlink("nowhere", (d / "dangling").c_str()), 0);
  auto [f1, e1] = getFiles(d / "missing");
  EXPECT_TRUE(f1.empty());
  EXPECT_EQ(e1.text(), "lstat " + (d / "missing") + ": no such file or directory");
  auto [f2, e2] = getFiles(d / "dangling");
  EXPECT_TRUE(f2.empty());
  EXPECT_EQ(e2.text(), "stat " + (d / "dangling") + ": no such file or directory");
}

// Unreadable subdirectories do not stop the walk. Files from readable ones are still returned, and
// each open failure joins the error, separated by a line feed, in walk order.
TEST(GetFiles, UnreadableDirectoriesJoinAMultiError) {
  TempDir d;
  writeFile(d / "a/1", "x");
  writeFile(d / "b/2", "x");
  writeFile(d / "c/3", "x");
  writeFile(d / "d/4", "x");
  writeFile(d / "top", "x");
  ::chmod((d / "b").c_str(), 0);
  ::chmod((d / "d").c_str(), 0);
  // The result is flattened to text because the body may run in a forked child, and only its
  // returned string comes back.
  std::string got = testutil::asUnprivileged([&] {
    auto [files, err] = getFiles(d.path());
    std::string out;
    for (auto& f : files) out += f + "\n";
    return out + "--\n" + err.text();
  });
  EXPECT_EQ(got, (d / "a/1") + "\n" + (d / "c/3") + "\n" + (d / "top") + "\n--\n" + "open " +
                     (d / "b") + ": permission denied\nopen " + (d / "d") + ": permission denied");
}

// When the root itself cannot be opened, the error is that single open failure and no files are
// returned.
TEST(GetFiles, UnreadableRootIsTheErrorAlone) {
  TempDir d;
  writeFile(d / "art/1", "x");
  ::chmod((d / "art").c_str(), 0);
  std::string got = testutil::asUnprivileged([&] {
    auto [files, err] = getFiles(d / "art");
    return std::to_string(files.size()) + " " + err.text();
  });
  EXPECT_EQ(got, "0 open " + (d / "art") + ": permission denied");
}

}  // namespace
}  // namespace tessaly::checksum
