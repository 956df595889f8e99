/*
 * Checks the path helpers: lexical cleaning, joining and splitting names, relative paths between
 * absolute ones, and making a path absolute against the working directory.
 */
#include "base/path.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(Path, Clean) {
  // Cleaning is lexical. A '..' at the root is dropped ('/../a' gives '/a'). Surplus '..' in a
  // relative path are kept ('a/b/../../..' gives '..'). An empty path gives '.'.
  const std::pair<const char*, const char*> cases[] = {
      {"", "."}, {"/", "/"}, {"a//b/./c/", "a/b/c"}, {"/../a", "/a"}, {"../a/..", ".."},
      {"/x/./out/../dist/", "/x/dist"}, {"a/b/../../..", ".."}, {"//x", "/x"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(cleanPath(in), want) << in;
}

TEST(Path, JoinBaseExt) {
  EXPECT_EQ(joinPath("/srv/dist", "CHECKSUMS.md5"), "/srv/dist/CHECKSUMS.md5");
  EXPECT_EQ(joinPath("/", "a"), "/a");
  EXPECT_EQ(baseName("/srv/dist/a.tar.gz"), "a.tar.gz");
  EXPECT_EQ(dirName("/srv/dist/a.tar.gz"), "/srv/dist");
  EXPECT_EQ(extName("/x/release.tar.gz.asc"), ".asc");
  EXPECT_EQ(extName("/x/.gpg"), ".gpg");
  EXPECT_EQ(extName("/x.d/noext"), "");
}

TEST(Path, Rel) {
  EXPECT_EQ(relPath("/srv/dist", "/srv/dist/sub/a.tar.gz").value(), "sub/a.tar.gz");
  EXPECT_EQ(relPath("/srv/dist", "/srv/dist").value(), ".");
  EXPECT_EQ(relPath("/", "/a/b").value(), "a/b");
  EXPECT_EQ(relPath("/srv/dist", "/srv/other/x").value(), "../other/x");
  // A relative target against an absolute base yields an empty optional rather than a path.
  EXPECT_FALSE(relPath("/srv", "rel").has_value());
}

TEST(Path, AbsUsesWorkingDirectory) {
  auto a = absPath("x/../y");
  ASSERT_TRUE(a.has_value());
  // Only the shape is checked, because the prefix depends on where the test runs.
  EXPECT_EQ(a->front(), '/');
  EXPECT_EQ(baseName(*a), "y");
}

}  // namespace
}  // namespace tessaly
