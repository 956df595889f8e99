// Build information from given build-time strings (never the machine's own
// git state): the short version table, the detailed and meta texts, and the
// build-time format. 1700000000 is 2023-11-14 22:13:20 UTC (date -u -d @1700000000).
#include "run/version.h"

#include <gtest/gtest.h>

namespace tessaly::run {
namespace {

// The full commit hash shared by every case. Unversioned builds are expected to show it after
// "git-" and also as their pre-release part, while the tagged cases show only the short id.
const std::string kHash = "9f8e7d6c5b4a39281706f5e4d3c2b1a098765432";

// Only the tag, the post-tag count, the dirty flag and the short id vary between cases. Hash,
// time, user and host are fixed so that Detail and Meta can be compared as whole strings.
BuildStrings strings(std::string tag, std::string count, std::string dirty,
                     std::string shortId = "9f8e7d6") {
  BuildStrings s;
  s.version = std::move(tag);
  s.commitHash = kHash;
  s.commitShort = std::move(shortId);
  s.numCommitsAfterTag = std::move(count);
  s.isDirty = std::move(dirty);
  s.buildTime = "1700000000";
  s.buildUser = "builder";
  s.buildHost = "buildbox";
  return s;
}

// A row is invalid as a semantic version when it expects 0 for all of major, minor and patch.
// Short() is still composed for such rows, from the same parts as for valid ones.
struct ShortCase {
  std::string tag, count, dirty, shortId;
  std::string want;
  std::uint64_t major, minor, patch;
  std::string pre, build;
};

// Trace of row two (v2.3.4, count 5, clean): the short id becomes the pre-release and the count
// becomes the build, giving v2.3.4-9f8e7d6+5. With count 0 neither part is added. A dirty flag
// appends ".dirty" to the build, which is "0.dirty" when the count is 0. An empty tag gives "git-"
// plus the full hash, and Pre holds that full hash.
TEST(Version, ShortVersionTable) {
  // Counts are parsed strictly: spaces, words, a minus sign and 64-bit overflow all turn into 0. A
  // leading "+" is accepted, so "+5" counts as 5. Only the exact string "1" marks a build dirty.
  // The last row keeps minor 1 and patch 2 even though its major does not fit 64 bits.
  const ShortCase cases[] = {
      {"v2.3.4", "0", "0", "9f8e7d6", "v2.3.4", 2, 3, 4, "", ""},
      {"v2.3.4", "5", "0", "9f8e7d6", "v2.3.4-9f8e7d6+5", 2, 3, 4, "9f8e7d6", "5"},
      {"v2.3.4", "0", "1", "9f8e7d6", "v2.3.4+0.dirty", 2, 3, 4, "", "0.dirty"},
      {"v2.3.4", "5", "1", "9f8e7d6", "v2.3.4-9f8e7d6+5.dirty", 2, 3, 4, "9f8e7d6", "5.dirty"},
      {"v2", "0", "0", "9f8e7d6", "v2", 2, 0, 0, "", ""},
      {"v2.3", "0", "0", "9f8e7d6", "v2.3", 2, 3, 0, "", ""},
      {"2.3.4", "0", "0", "9f8e7d6", "2.3.4", 0, 0, 0, "", ""},
      {"", "0", "0", "9f8e7d6", "git-" + kHash, 0, 0, 0, kHash, ""},
      {"", "0", "1", "9f8e7d6", "git-" + kHash + "+0.dirty", 0, 0, 0, kHash, "0.dirty"},
      {"", "", "", "9f8e7d6", "git-" + kHash, 0, 0, 0, kHash, ""},
      // A numeric pre-release with a leading zero is no semantic version.
      {"v2.3.4", "5", "0", "0123456", "v2.3.4-0123456+5", 0, 0, 0, "0123456", "5"},
      // Only "1" means dirty.
      {"v2.3.4", "0", "true", "9f8e7d6", "v2.3.4", 2, 3, 4, "", ""},
      {"v2.3.4", "0", "yes", "9f8e7d6", "v2.3.4", 2, 3, 4, "", ""},
      // A count that does not convert is 0.
      {"v2.3.4", " 5", "0", "9f8e7d6", "v2.3.4", 2, 3, 4, "", ""},
      {"v2.3.4", "5 ", "1", "9f8e7d6", "v2.3.4+0.dirty", 2, 3, 4, "", "0.dirty"},
      {"v2.3.4", "five", "0", "9f8e7d6", "v2.3.4", 2, 3, 4, "", ""},
      {"v2.3.4", "-3", "0", "9f8e7d6", "v2.3.4", 2, 3, 4, "", ""},
      {"v2.3.4", "99999999999999999999", "0", "9f8e7d6", "v2.3.4", 2, 3, 4, "", ""},
      {"v2.3.4", "+5", "0", "9f8e7d6", "v2.3.4-9f8e7d6+5", 2, 3, 4, "9f8e7d6", "5"},
      // Pre-release and build parts of the tag itself.
      {"v1.0.0-rc.1", "0", "0", "9f8e7d6", "v1.0.0-rc.1", 1, 0, 0, "", ""},
      {"v1.0.0+meta", "0", "0", "9f8e7d6", "v1.0.0+meta", 1, 0, 0, "", ""},
      {"v1.0.0-rc.01", "0", "0", "9f8e7d6", "v1.0.0-rc.01", 0, 0, 0, "", ""},
      {"v01.2.3", "0", "0", "9f8e7d6", "v01.2.3", 0, 0, 0, "", ""},
      {"v1.2-rc1", "0", "0", "9f8e7d6", "v1.2-rc1", 0, 0, 0, "", ""},
      {"V1.2.3", "0", "0", "9f8e7d6", "V1.2.3", 0, 0, 0, "", ""},
      {"v1.2.3.4", "0", "0", "9f8e7d6", "v1.2.3.4", 0, 0, 0, "", ""},
      // Valid, but the major number does not fit 64 bits.
      {"v99999999999999999999.1.2", "0", "0", "9f8e7d6", "v99999999999999999999.1.2", 0, 1, 2, "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag + " / " + c.count + " / " + c.dirty);
    // Every row, malformed input included, expects no error. Bad fields fall back to defaults
    // instead of making Version fail.
    auto [info, err] = Version(strings(c.tag, c.count, c.dirty, c.shortId));
    EXPECT_TRUE(err.ok());
    EXPECT_EQ(info.Short(), c.want);
    EXPECT_EQ(info.Major, c.major);
    EXPECT_EQ(info.Minor, c.minor);
    EXPECT_EQ(info.Patch, c.patch);
    EXPECT_EQ(info.Pre, c.pre);
    EXPECT_EQ(info.Build, c.build);
  }
}

// raw keeps the ten input strings unchanged under fixed keys, with sourceControl fixed at "git".
// PostTagCommits is the count converted to a number.
TEST(Version, RawHoldsTheTenStrings) {
  BuildStrings s = strings("v2.3.4", "5", "0");
  // The sudo user is set and differs from buildUser, which shows that RealBuildUser is taken from
  // the sudo user.
  s.buildSudoUser = "alice";
  auto [info, err] = Version(s);
  const std::map<std::string, std::string> want = {
      {"sourceControl", "git"}, {"tag", "v2.3.4"},       {"hash", kHash},
      {"shortHash", "9f8e7d6"}, {"postTagCommits", "5"}, {"dirty", "0"},
      {"time", "1700000000"},   {"user", "builder"},     {"sudoUser", "alice"},
      {"host", "buildbox"}};
  EXPECT_EQ(info.raw, want);
  EXPECT_EQ(info.SourceControl, "git");
  EXPECT_EQ(info.RealBuildUser, "alice");
  EXPECT_EQ(info.PostTagCommits, 5u);
}

// Detail prints the Short() line, a blank line, then "===="-separated blocks: source control, the
// numeric parts, and the Meta lines. For this tag the label reads "Version Base".
TEST(Version, DetailExample) {
  auto [info, err] = Version(strings("v2.3.4", "5", "0"));
  EXPECT_TRUE(err.ok());
  EXPECT_EQ(info.Detail(),
            "v2.3.4-9f8e7d6+5\n"
            "\n"
            "====\n"
            "Source Control: git\n"
            "Version Base: v2.3.4\n"
            "Commit Hash: " +
                kHash +
                "\n"
                "# of Commits Since v2.3.4: 5\n"
                "Uncommitted/Unstaged Changes: no (clean build)\n"
                "====\n"
                "Major: 2\n"
                "Minor: 3\n"
                "Patch: 4\n"
                "====\n"
                "Build User: builder\n"
                "Build Time: 2023-11-14 22:13:20 +0000 UTC\n"
                "Build Host: buildbox\n");
}

// With no tag, the label is "Version: (Unversioned)" and there is no Major/Minor/Patch block.
// "Commits Since" names the short hash, and the dirty flag prints the "yes" wording.
TEST(Version, DetailUnversionedDirty) {
  BuildStrings s = strings("", "", "1");
  // An empty build time is expected to print as the zero time, 0001-01-01.
  s.buildTime = "";
  auto [info, err] = Version(s);
  EXPECT_TRUE(err.ok());
  EXPECT_EQ(info.Detail(), "git-" + kHash +
                               "+0.dirty\n"
                               "\n"
                               "====\n"
                               "Source Control: git\n"
                               "Version: (Unversioned)\n"
                               "Commit Hash: " +
                               kHash +
                               "\n"
                               "# of Commits Since 9f8e7d6: 0\n"
                               "Uncommitted/Unstaged Changes: yes (dirty/monkeypatched build)\n"
                               "====\n"
                               "Build User: builder\n"
                               "Build Time: 0001-01-01 00:00:00 +0000 UTC\n"
                               "Build Host: buildbox\n");
}

// Unlike DetailExample, the label here is "Version", there is no Commit Hash line, and the numeric
// block still appears with zeros.
TEST(Version, DetailTagWithoutCommitsAfterIt) {
  auto [info, err] = Version(strings("2.3.4", "0", "0"));
  EXPECT_EQ(info.Detail(),
            "2.3.4\n"
            "\n"
            "====\n"
            "Source Control: git\n"
            "Version: 2.3.4\n"
            "# of Commits Since 2.3.4: 0\n"
            "Uncommitted/Unstaged Changes: no (clean build)\n"
            "====\n"
            "Major: 0\n"
            "Minor: 0\n"
            "Patch: 0\n"
            "====\n"
            "Build User: builder\n"
            "Build Time: 2023-11-14 22:13:20 +0000 UTC\n"
            "Build Host: buildbox\n");
}

// Both users are listed, real (sudo) first, only when the sudo user is non-empty and differs from
// the build user. An equal or empty sudo user gives a single "Build User" line.
TEST(Version, MetaForms) {
  struct Case {
    std::string user, sudoUser, want;
  };
  const Case cases[] = {
      {"root", "alice",
       "Real Build User: alice\nSudo Build User: root\n"
       "Build Time: 2023-11-14 22:13:20 +0000 UTC\nBuild Host: buildbox\n"},
      {"builder", "builder",
       "Build User: builder\nBuild Time: 2023-11-14 22:13:20 +0000 UTC\nBuild Host: buildbox\n"},
      {"builder", "",
       "Build User: builder\nBuild Time: 2023-11-14 22:13:20 +0000 UTC\nBuild Host: buildbox\n"},
  };
  for (const auto& c : cases) {
    BuildStrings s = strings("v1.0.0", "0", "0");
    s.buildUser = c.user;
    s.buildSudoUser = c.sudoUser;
    EXPECT_EQ(Version(s).first.Meta(), c.want);
  }
}

// The build time is signed decimal seconds and may start with "+". Times before 1970 work ("-1"
// gives 1969-12-31 23:59:59). Empty or blank text, a leading space, exponent notation and values
// that overflow all fall back to the zero time.
TEST(Version, BuildTimeStrings) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"1700000000", "2023-11-14 22:13:20 +0000 UTC"},
      {"+1700000000", "2023-11-14 22:13:20 +0000 UTC"},
      {"0", "1970-01-01 00:00:00 +0000 UTC"},
      {"-1", "1969-12-31 23:59:59 +0000 UTC"},
      {"951782400", "2000-02-29 00:00:00 +0000 UTC"},
      {"253402300799", "9999-12-31 23:59:59 +0000 UTC"},
      {"", "0001-01-01 00:00:00 +0000 UTC"},
      {"   ", "0001-01-01 00:00:00 +0000 UTC"},
      {" 1700000000", "0001-01-01 00:00:00 +0000 UTC"},
      {"17e8", "0001-01-01 00:00:00 +0000 UTC"},
      {"99999999999999999999", "0001-01-01 00:00:00 +0000 UTC"},
  };
  for (const auto& c : cases) {
    BuildStrings s = strings("v1.0.0", "0", "0");
    s.buildTime = c.in;
    auto [info, err] = Version(s);
    EXPECT_TRUE(err.ok());
    EXPECT_EQ(formatBuildTime(info.BuildTime), c.want) << '"' << c.in << '"';
  }
  // kZeroTime prints the same year-1 text that every unparsable input above produced.
  EXPECT_EQ(formatBuildTime(kZeroTime), "0001-01-01 00:00:00 +0000 UTC");
}

// The compiled-in strings must carry a non-empty host and a build time made only of digits.
// Version() without arguments must then parse that time to a moment after 1700000000 seconds.
TEST(Version, CompiledStringsCarryABuildTimeAndHost) {
  const BuildStrings s = compiledBuildStrings();
  EXPECT_FALSE(s.buildHost.empty());
  EXPECT_FALSE(s.buildTime.empty());
  EXPECT_EQ(s.buildTime.find_first_not_of("0123456789"), std::string::npos);
  auto [info, err] = Version();
  EXPECT_TRUE(err.ok());
  EXPECT_GT(info.BuildTime, BuildClock{std::chrono::seconds{1700000000}});
}

}  // namespace
}  // namespace tessaly::run
