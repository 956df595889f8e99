// Semantic-version check and canonical form; see semver.h.
#include "run/semver.h"

namespace tessaly::run {

namespace {

// Letters, digits and '-' only. The dot is a separator that takeIdentifiers handles, so any other
// byte makes the whole version invalid.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A number without leading zeros at the start of `s`; consumed on success.
bool takeNumber(std::string_view& s, std::string& out) {
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  // Fails on no digits, or on a leading zero followed by more digits. "0" is taken and "07" is
  // refused, so "v07" is invalid rather than shortened.
  if (i == 0 || (s[0] == '0' && i > 1)) return false;
  out = std::string(s.substr(0, i));
  s.remove_prefix(i);
  return true;
}

// Dot-separated non-empty identifiers up to `stop` or the end; consumed on
// success. Numeric pre-release identifiers must not have leading zeros.
bool takeIdentifiers(std::string_view& s, char stop, bool numericRule) {
  std::size_t i = 0;
  std::size_t identStart = 0;
  bool allDigits = true;
  for (;; ++i) {
    if (i == s.size() || s[i] == '.' || s[i] == stop) {
      const std::size_t len = i - identStart;
      if (len == 0) return false;
      // The leading-zero rule covers only all-digit identifiers, and only when `numericRule` is
      // set. "rc.01" fails, "rc.0a" passes, and a build identifier like "01" passes.
      if (numericRule && allDigits && len > 1 && s[identStart] == '0') return false;
      // The stop character stays in `s`, so the '+' after a pre-release is still there for the
      // build check.
      if (i == s.size() || s[i] == stop) break;
      identStart = i + 1;
      allDigits = true;
      continue;
    }
    if (!isIdentChar(s[i])) return false;
    if (!isDigit(s[i])) allDigits = false;
  }
  s.remove_prefix(i);
  return true;
}

}  // namespace

std::optional<std::string> canonicalSemver(std::string_view v) {
  if (v.empty() || v[0] != 'v') return std::nullopt;
  std::string_view s = v.substr(1);
  std::string major, minor, patch;
  if (!takeNumber(s, major)) return std::nullopt;
  if (s.empty()) return "v" + major + ".0.0";
  if (s[0] != '.') return std::nullopt;
  s.remove_prefix(1);
  if (!takeNumber(s, minor)) return std::nullopt;
  if (s.empty()) return "v" + major + "." + minor + ".0";
  if (s[0] != '.') return std::nullopt;
  s.remove_prefix(1);
  if (!takeNumber(s, patch)) return std::nullopt;
  std::string canonical = "v" + major + "." + minor + "." + patch;
  if (!s.empty() && s[0] == '-') {
    s.remove_prefix(1);
    const std::string_view pre = s;
    if (!takeIdentifiers(s, '+', true)) return std::nullopt;
    // The pre-release text is exactly what takeIdentifiers consumed. For "v1.2.3-rc.1+b.5", `pre`
    // is "rc.1+b.5" and `s` ends as "+b.5", so "-rc.1" is appended.
    canonical += "-" + std::string(pre.substr(0, pre.size() - s.size()));
  }
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!takeIdentifiers(s, '\0', false)) return std::nullopt;
  }
  // Anything left over, such as the "x" in "v1.2.3x", makes the version invalid; the build part
  // never reaches `canonical`.
  if (!s.empty()) return std::nullopt;
  return canonical;
}

}  // namespace tessaly::run
