// The ownership rule: name lookups, the mode bits that take effect, and
// writing, owning and moding a group of files on their descriptors.
#include "base/ownership.h"

#include <grp.h>
#include <gtest/gtest.h>

#include "test_util.h"

namespace tessaly {
namespace {

using testutil::modeOf;
using testutil::readFile;
using testutil::TempDir;

TEST(GetChown, LookupsAndDefaults) {
  // Empty user and group fall back to the effective uid and gid, and the mode passes through
  // unchanged.
  auto def = getChown("", "", 0644);
  ASSERT_TRUE(def);
  EXPECT_EQ(def->uid, ::geteuid());
  EXPECT_EQ(def->gid, ::getegid());
  EXPECT_EQ(def->mode, 0644u);

  // A named user keeps the process's group, not the user's primary group.
  auto nobody = getChown("nobody", "", 0600);
  ASSERT_TRUE(nobody);
  EXPECT_EQ(nobody->uid, testutil::nobodyUid());
  EXPECT_EQ(nobody->gid, ::getegid());

  auto grp = getChown("", "nogroup", 0600);
  ASSERT_TRUE(grp);
  EXPECT_EQ(grp->gid, ::getgrnam("nogroup")->gr_gid);

  // A numeric string is not taken as an id ("1000"), and names with a leading '+' or '-' are
  // refused. Failures are prefixed "user: " or "group: ", naming the field that failed.
  const std::tuple<const char*, const char*, const char*> bad[] = {
      {"1000", "", "user: unknown user 1000"},
      {"no-such-user-x", "nogroup", "user: unknown user no-such-user-x"},
      {"+root", "", "user: unknown user +root"},
      {"root", "no-such-group-x", "group: unknown group no-such-group-x"},
      {"", "-root", "group: unknown group -root"},
  };
  for (const auto& [u, g, want] : bad) {
    auto r = getChown(u, g, 0644);
    ASSERT_FALSE(r) << u << "/" << g;
    EXPECT_EQ(r.error().text(), want);
  }
}

// Input bits 04000, 02000 and 01000 are dropped (04755 gives 0755). Instead, 0x800000, 0x400000
// and 0x100000 become 04000, 02000 and 01000, and 0x200000 is dropped. For example, 0x800000 |
// 0755 gives 04755, and all ones give 07777.
TEST(PermissionFromMode, OnlyLowBitsAndTheHighSpecialBits) {
  const std::pair<std::uint32_t, mode_t> cases[] = {
      {0644, 0644},         {04755, 0755},          {02755, 0755},         {01777, 0777},
      {0x800000 | 0755, 04755}, {0x400000 | 0750, 02750}, {0x100000 | 0777, 01777},
      {0xFFFFFFFF, 07777},  {0x200000 | 0640, 0640}, {0, 0},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(permissionFromMode(in), want) << std::oct << in;
}

TEST(WriteOwned, CreatesUnderUmaskThenSetsTheExactMode) {
  TempDir d;
  // Under umask 077 a plain create would give 0600, so the 0644 results prove the mode is set
  // explicitly after creation.
  mode_t old = ::umask(077);
  Ownership own{::geteuid(), ::getegid(), 0644};
  const OutputFile files[] = {{d / "a", "alpha\n"}, {d / "b", ""}};
  // Preset to 9 so the check of 2 proves writeOwned overwrites the count rather than adding to it.
  std::size_t written = 9;
  Error err = writeOwned(files, own, &written);
  ::umask(old);
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(readFile(d / "a"), "alpha\n");
  EXPECT_EQ(readFile(d / "b"), "");
  EXPECT_EQ(modeOf(d / "a"), 0644u);
  EXPECT_EQ(modeOf(d / "b"), 0644u);
}

// The old, longer content must be gone entirely, and 0x800000 | 0640 is applied as 04640,
// replacing the file's earlier 0600.
TEST(WriteOwned, ReplacesAnExistingFileAndItsMode) {
  TempDir d;
  testutil::writeFile(d / "a", "a much longer old content\n");
  ::chmod((d / "a").c_str(), 0600);
  const OutputFile files[] = {{d / "a", "new\n"}};
  EXPECT_FALSE(writeOwned(files, {::geteuid(), ::getegid(), 0x800000 | 0640}));
  EXPECT_EQ(readFile(d / "a"), "new\n");
  EXPECT_EQ(modeOf(d / "a"), 04640u);
}

// The open of b fails with a symbolic-link loop error instead of following the link. written stays
// at 1, and the link's target keeps both its content and its mode.
TEST(WriteOwned, RefusesAPlantedSymbolicLink) {
  TempDir d;
  testutil::writeFile(d / "victim", "keep me\n");
  ::chmod((d / "victim").c_str(), 0600);
  ASSERT_EQ(::symlink((d / "victim").c_str(), (d / "b").c_str()), 0);
  const OutputFile files[] = {{d / "a", "first\n"}, {d / "b", "second\n"}};
  std::size_t written = 0;
  Error err = writeOwned(files, {::geteuid(), ::getegid(), 0644}, &written);
  EXPECT_EQ(err.text(), "open " + (d / "b") + ": too many levels of symbolic links");
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(readFile(d / "victim"), "keep me\n");
  EXPECT_EQ(modeOf(d / "victim"), 0600u);
  // The first file is written but its owner and mode steps were not done.
  EXPECT_EQ(readFile(d / "a"), "first\n");
}

TEST(WriteOwned, ErrorTextsOfEachStep) {
  TempDir d;
  ::chmod(d.path().c_str(), 0777);
  ::mkdir((d / "ro").c_str(), 0555);
  std::string got = testutil::asUnprivileged([&] {
    ::umask(022);
    std::string out;
    const OutputFile inRo[] = {{d / "ro/x", "x"}};
    out += writeOwned(inRo, {::geteuid(), ::getegid(), 0644}).text() + "\n";
    const OutputFile fresh[] = {{d / "w1", "x"}, {d / "w2", "y"}};
    // Giving files away needs privilege: the chown step fails on the first file.
    std::size_t written = 0;
    // Though the error names w1, written is 2, so every file is written before any owner step
    // runs.
    out += writeOwned(fresh, {0, ::getegid(), 0640}, &written).text() + "\n";
    char line[32];
    // %o prints the mode in octal so it can be compared with "640".
    std::snprintf(line, sizeof line, "%zu %o\n", written, static_cast<unsigned>(modeOf(d / "w1")));
    out += line;
    // /dev/full accepts the open but every write fails with no space left on device, which
    // exercises the write step's error text.
    const OutputFile full[] = {{"/dev/full", "x"}};
    out += writeOwned(full, {::geteuid(), ::getegid(), 0644}).text();
    return out;
  });
  // Both files were written; w1 keeps its creation permission 0640.
  EXPECT_EQ(got, "open " + (d / "ro/x") + ": permission denied\n" + "chown " + (d / "w1") +
                     ": operation not permitted\n2 640\n" +
                     "write /dev/full: no space left on device");
}

}  // namespace
}  // namespace tessaly
