// Build and version information.
//
// The build passes nine text values in (tag, commit, commits after the tag,
// dirty flag, time, user, privilege-switch user, host; the source-control
// name is fixed), compiled into build_strings.cc by cmake/BuildInfo.cmake.
// Version() turns them into BuildInfo: the short version string printed by
// -v and logged at start, the detailed text printed by -V, and the meta
// lines about who built it where and when.
//
// Version() never reports an error. A commit count or build time that does
// not convert (blank, not a number, out of range, or a negative commit
// count) leaves its field at zero or the zero time; a malformed build string
// must not make every run fail, -v and -V included. The error in the result
// is kept so that callers handle both outcomes alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/error.h"

namespace tessaly::run {

// The build-time strings as the build passed them in.
struct BuildStrings {
  std::string version;             // the tag, normally v1.2.3; empty when unversioned
  std::string commitHash;          // full commit hash
  std::string commitShort;         // abbreviated commit id
  std::string numCommitsAfterTag;  // decimal
  std::string isDirty;             // "1" when the tree had uncommitted changes
  std::string buildTime;           // decimal seconds since the Unix epoch
  std::string buildUser;           // the account the build ran as
  std::string buildSudoUser;       // who started it through sudo, or empty
  std::string buildHost;           // host name of the build machine
};

// The values compiled into this binary.
BuildStrings compiledBuildStrings();

inline constexpr const char* kSourceControl = "git";

using BuildClock = std::chrono::sys_seconds;

// 0001-01-01 00:00:00 UTC, the time of a build whose time string is unusable.
inline constexpr BuildClock kZeroTime{std::chrono::seconds{-62135596800}};

struct BuildInfo {
  std::string TagVersion;
  std::uint64_t PostTagCommits = 0;
  std::string CommitHash;
  std::string CommitId;
  std::string BuildUser;
  std::string RealBuildUser;
  BuildClock BuildTime = kZeroTime;
  std::string BuildHost;
  bool Dirty = false;
  std::string SourceControl = kSourceControl;
  std::uint64_t Major = 0;
  std::uint64_t Minor = 0;
  std::uint64_t Patch = 0;
  std::string Pre;    // pre-release part of the short version, without "-"
  std::string Build;  // build part of the short version, without "+"
  // The build-time strings under the keys sourceControl, tag, hash,
  // shortHash, postTagCommits, dirty, time, user, sudoUser, host.
  std::map<std::string, std::string> raw;
  std::string short_;  // the short version string ("short" is a C++ keyword)

  std::string Short() const { return short_; }
  std::string Detail() const;
  std::string Meta() const;
};

std::pair<BuildInfo, Error> Version();
std::pair<BuildInfo, Error> Version(const BuildStrings& strings);

// "2023-11-14 22:13:20 +0000 UTC"; never a fraction of a second.
std::string formatBuildTime(BuildClock t);

}  // namespace tessaly::run
