// Building BuildInfo from the build-time strings, and its texts; see
// version.h for why Version() never reports an error.
#include "run/version.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "base/format.h"
#include "run/semver.h"

namespace tessaly::run {

namespace {

bool isBlank(std::string_view s) {
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') return false;
  return true;
}

// A decimal integer with an optional sign, untrimmed, within 64 bits.
std::optional<std::int64_t> parseSigned(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // A sign with no digits after it converts to nothing.
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  // The negative limit is one larger, 2^63, so that the minimum 64-bit value can be read.
  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 63
               : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Rejects before overflow, since n*10+d <= limit exactly when n <= (limit-d)/10. With limit
    // 9223372036854775807 and n 922337203685477580, digit 7 passes and digit 8 fails.
    if (n > (limit - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  // Negating 2^63 as a signed value would overflow, so that magnitude maps straight to the
  // minimum.
  if (negative)
    return n == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(n);
  return static_cast<std::int64_t>(n);
}

// A decimal number of 64 bits; 0 when it does not convert.
std::uint64_t toNumber(std::string_view s) {
  if (s.empty()) return 0;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return 0;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // The same overflow test against the unsigned maximum; an overflowing number returns 0, like
    // any text that does not convert.
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return 0;
    n = n * 10 + d;
  }
  return n;
}

// The patch number at the start of the third field of a canonical version:
// the first group of ^([0-9]+)(?:[-+](.*)?)?$ (patchReIsolated), matched by
// hand; std::regex would cost a compile per run for this one pattern.
std::string patchReIsolated(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
  if (i == 0) return "";
  // Only '-' or '+' may follow the digits. "3-rc" gives "3", while "3x" gives the empty string,
  // which toNumber turns into 0.
  if (i < field.size() && field[i] != '-' && field[i] != '+') return "";
  // A newline anywhere after the digits means the pattern does not match, so the result is empty.
  if (field.substr(i).find('\n') != std::string_view::npos) return "";
  return std::string(field.substr(0, i));
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Worked through for day 0: z=719468, era=4, doe=135080, yoe=369, y=1969, doy=306, mp=10. That
  // gives d=1 and m=1, and the year then rolls over to 1970.
  z += 719468;
  // Floor division by 146097, the number of days in 400 years, so negative day counts still land
  // in the right era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // Months count from March in this scheme, so January and February belong to the following year.
  if (m <= 2) ++y;
}

}  // namespace

std::string formatBuildTime(BuildClock t) {
  const std::int64_t secs = t.time_since_epoch().count();
  std::int64_t days = secs / 86400;
  std::int64_t rem = secs % 86400;
  // Moves a negative remainder into the previous day. For example, -1 second gives day -1 and
  // remainder 86399, printed as 1969-12-31 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  civilFromDays(days, y, m, d);
  char buf[96];
  // Years print with at least four digits, and with a leading '-' when negative. kZeroTime prints
  // as 0001-01-01 00:00:00 +0000 UTC.
  std::snprintf(buf, sizeof buf, "%s%04lld-%02u-%02u %02lld:%02lld:%02lld +0000 UTC",
                y < 0 ? "-" : "", static_cast<long long>(y < 0 ? -y : y), m, d,
                static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                static_cast<long long>(rem % 60));
  return buf;
}

std::pair<BuildInfo, Error> Version() { return Version(compiledBuildStrings()); }

std::pair<BuildInfo, Error> Version(const BuildStrings& in) {
  BuildInfo b;
  b.raw = {
      {"sourceControl", kSourceControl},
      {"tag", in.version},
      {"hash", in.commitHash},
      {"shortHash", in.commitShort},
      {"postTagCommits", in.numCommitsAfterTag},
      {"dirty", in.isDirty},
      {"time", in.buildTime},
      {"user", in.buildUser},
      {"sudoUser", in.buildSudoUser},
      {"host", in.buildHost},
  };
  b.SourceControl = kSourceControl;
  b.TagVersion = in.version;
  b.CommitHash = in.commitHash;
  b.CommitId = in.commitShort;
  b.BuildUser = in.buildUser;
  b.RealBuildUser = in.buildSudoUser;
  b.BuildHost = in.buildHost;

  // Only a positive count is kept. Parsing is untrimmed, so " 3", "0" and "-2" all leave
  // PostTagCommits at 0.
  if (!isBlank(in.numCommitsAfterTag))
    if (auto n = parseSigned(in.numCommitsAfterTag); n && *n > 0)
      b.PostTagCommits = static_cast<std::uint64_t>(*n);
  if (!isBlank(in.buildTime))
    if (auto n = parseSigned(in.buildTime)) b.BuildTime = BuildClock{std::chrono::seconds{*n}};
  // Only the exact text "1" marks the build as dirty.
  b.Dirty = in.isDirty == "1";

  std::string s = b.TagVersion.empty() ? b.SourceControl : b.TagVersion;
  // For tag v1.2.3, commit id abc1234, 4 commits after the tag and a dirty tree, this yields
  // "v1.2.3-abc1234+4.dirty". With no tag, the string is "git-" followed by the full hash.
  if (b.TagVersion.empty() || b.PostTagCommits > 0) {
    b.Pre = b.TagVersion.empty() ? b.CommitHash : b.CommitId;
    s += "-" + b.Pre;
  }
  if (b.PostTagCommits > 0 || b.Dirty) {
    b.Build = std::to_string(b.PostTagCommits) + (b.Dirty ? ".dirty" : "");
    s += "+" + b.Build;
  }
  b.short_ = s;

  // Only a short string that is a valid version fills Major, Minor and Patch. "git-..." has no
  // leading 'v', so for an untagged build all three stay 0.
  if (auto canonical = canonicalSemver(b.short_)) {
    // "vMAJOR.MINOR.PATCH[-PRE]": the fields between the dots.
    const std::string& c = *canonical;
    const std::size_t dot1 = c.find('.');
    const std::size_t dot2 = c.find('.', dot1 + 1);
    // The canonical form has at least two dots, and a third appears only inside a dotted
    // pre-release. So `third` is the patch plus any pre-release text up to that dot, for example
    // "3-abc1234".
    const std::size_t dot3 = c.find('.', dot2 + 1);
    b.Major = toNumber(std::string_view(c).substr(1, dot1 - 1));
    b.Minor = toNumber(std::string_view(c).substr(dot1 + 1, dot2 - dot1 - 1));
    const std::string_view third = std::string_view(c).substr(
        dot2 + 1, dot3 == std::string::npos ? std::string::npos : dot3 - dot2 - 1);
    b.Patch = toNumber(patchReIsolated(third));
  }
  // The returned error is always empty; fields that did not convert were left at their defaults
  // above.
  return {std::move(b), Error()};
}

std::string BuildInfo::Detail() const {
  std::string s = format("%v\n\n", short_);
  s += format("====\nSource Control: %v\n", SourceControl);
  if (TagVersion.empty()) {
    s += format("Version: (Unversioned)\nCommit Hash: %v\n", CommitHash);
  } else if (PostTagCommits > 0) {
    s += format("Version Base: %v\nCommit Hash: %v\n", TagVersion, CommitHash);
  } else {
    s += format("Version: %v\n", TagVersion);
  }
  // Without a tag, the count is labelled with the short commit id instead.
  s += format("# of Commits Since %v: %v\n", TagVersion.empty() ? CommitId : TagVersion,
              PostTagCommits);
  s += "Uncommitted/Unstaged Changes: ";
  s += Dirty ? "yes (dirty/monkeypatched build)\n" : "no (clean build)\n";
  if (!TagVersion.empty())
    s += format("====\nMajor: %v\nMinor: %v\nPatch: %v\n", Major, Minor, Patch);
  s += "====\n";
  s += Meta();
  return s;
}

std::string BuildInfo::Meta() const {
  std::string s;
  // When a different account started the build through sudo, both users are shown; an empty or
  // matching sudo user gives a single line.
  if (!RealBuildUser.empty() && RealBuildUser != BuildUser) {
    s += format("Real Build User: %v\nSudo Build User: %v\n", RealBuildUser, BuildUser);
  } else {
    s += format("Build User: %v\n", BuildUser);
  }
  s += format("Build Time: %v\nBuild Host: %v\n", formatBuildTime(BuildTime), BuildHost);
  return s;
}

}  // namespace tessaly::run
