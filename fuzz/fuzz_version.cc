// libFuzzer target for the build information: Version() over arbitrary
// build-time strings (the tag, commit count and build time come from git
// and the build machine, and a malformed one must never make a run fail),
// the texts printed by -v and -V, and the semantic-version check.
//
// Input: up to nine fields separated by NUL bytes, in the order of
// BuildStrings; the whole input is also given to the version check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/semver.h"
#include "run/version.h"

namespace run = tessaly::run;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);

  // A canonical version is valid, canonical again, and starts with "v".
  if (auto c = run::canonicalSemver(all)) {
    if (c->empty() || (*c)[0] != 'v') __builtin_trap();
    auto again = run::canonicalSemver(*c);
    if (!again || *again != *c) __builtin_trap();
  }

  run::BuildStrings s;
  std::string* fields[] = {&s.version,   &s.commitHash, &s.commitShort,   &s.numCommitsAfterTag,
                           &s.isDirty,   &s.buildTime,  &s.buildUser,     &s.buildSudoUser,
                           &s.buildHost};
  std::size_t start = 0;
  for (std::string* f : fields) {
    if (start > all.size()) break;
    const std::size_t end = all.find('\0', start);
    *f = std::string(all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? all.size() + 1 : end + 1;
  }

  auto [info, err] = run::Version(s);
  // Version() reports no error: every malformed string has its fallback.
  if (err) __builtin_trap();
  const std::string shortText = info.Short();
  const std::string detail = info.Detail();
  const std::string meta = info.Meta();
  if (shortText.empty() || detail.empty()) __builtin_trap();
  (void)run::formatBuildTime(info.BuildTime);
  return 0;
}
