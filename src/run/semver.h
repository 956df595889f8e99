// Semantic versions in the "v"-prefixed form: v1.2.3, v1.2.3-rc.1+build.5,
// and the shortened v1 and v1.2 (which take no pre-release or build part).
// Numbers have no leading zeros; a numeric pre-release identifier has none
// either. Nothing else is a valid version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::run {

// The canonical form "vMAJOR.MINOR.PATCH[-PRE]" (build part dropped, missing
// minor or patch filled in as 0), or nothing when `v` is not valid.
std::optional<std::string> canonicalSemver(std::string_view v);

}  // namespace tessaly::run
