/*
 * Lexical handling of "/"-separated paths: cleanPath rebuilds a path from its elements, and
 * joinPath, dirName, absPath and relPath pass their results through it, so they share its form,
 * with no empty or "." elements, no trailing slash, and "." for nothing at all. Only absPath asks
 * the system for anything, the working directory from getcwd.
 */
#include "base/path.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tessaly {

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view el = path.substr(i, j - i);
    i = j + 1;
    if (el.empty() || el == ".") continue;
    if (el == "..") {
      // A ".." cancels the element before it unless that is itself "..", so "a/b/../../.." gives
      // ".."; at the root it is dropped, so "/.." gives "/".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(el);
      }
      continue;
    }
    parts.push_back(el);
  }
  std::string out;
  if (rooted) out.push_back('/');
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  // A relative path that cancels out completely, as "a/.." does, leaves ".".
  if (out.empty()) out.push_back('.');
  return out;
}

std::string joinPath(std::string_view a, std::string_view b) {
  // Both parts empty gives "", not the "." that cleanPath would give.
  if (a.empty()) return b.empty() ? std::string() : cleanPath(b);
  if (b.empty()) return cleanPath(a);
  std::string s(a);
  s += '/';
  s += b;
  return cleanPath(s);
}

std::expected<std::string, Error> absPath(std::string_view path) {
  if (!path.empty() && path[0] == '/') return cleanPath(path);
  // The buffer starts at 4096 bytes and doubles while getcwd reports ERANGE; getcwd
  // NUL-terminates, so the string is cut at the first NUL.
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return std::unexpected(Error::sys("getwd", "", errno));
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(cwd.find('\0'));
  return joinPath(cwd, path);
}

std::string baseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  std::size_t k = path.rfind('/');
  return std::string(k == std::string_view::npos ? path : path.substr(k + 1));
}

std::string dirName(std::string_view path) {
  std::size_t k = path.rfind('/');
  if (k == std::string_view::npos) return ".";
  // The slash is kept so that "/a" yields "/" rather than an empty string; "a/b" gives "a".
  return cleanPath(path.substr(0, k + 1));
}

std::string extName(std::string_view path) {
  // Scanning back stops at the last slash, so "a.d/b" has no extension while "x.tar.gz" gives
  // ".gz".
  for (std::size_t i = path.size(); i-- > 0;) {
    if (path[i] == '/') break;
    if (path[i] == '.') return std::string(path.substr(i));
  }
  return "";
}

std::expected<std::string, Error> relPath(std::string_view base, std::string_view target) {
  std::string b = cleanPath(base), t = cleanPath(target);
  if (b == t) return std::string(".");
  // After cleanPath neither string is empty, so the first byte exists; a rooted and a relative
  // path cannot be related.
  if ((b[0] == '/') != (t[0] == '/'))
    return std::unexpected(Error("Rel: can't make " + t + " relative to " + b));
  if (b == "/") return t.substr(1);
  // The slash test keeps base "/a" from matching target "/ab".
  if (t.size() > b.size() && t.compare(0, b.size(), b) == 0 && t[b.size()] == '/')
    return t.substr(b.size() + 1);
  // General case: climb out of base with "..".
  auto split = [](const std::string& p) {
    std::vector<std::string> v;
    std::size_t i = (p[0] == '/') ? 1 : 0;
    while (i <= p.size()) {
      std::size_t j = p.find('/', i);
      if (j == std::string::npos) j = p.size();
      if (j > i) v.push_back(p.substr(i, j - i));
      i = j + 1;
    }
    return v;
  };
  auto bv = split(b), tv = split(t);
  std::size_t k = 0;
  while (k < bv.size() && k < tv.size() && bv[k] == tv[k]) ++k;
  // A ".." left in base after the common part climbs into a directory whose name is unknown, so no
  // way back can be written; for base "a/b" and target "a/c/d" the loop adds one ".." and gives
  // "../c/d".
  for (std::size_t m = k; m < bv.size(); ++m)
    if (bv[m] == "..") return std::unexpected(Error("Rel: can't make " + t + " relative to " + b));
  std::string out;
  for (std::size_t m = k; m < bv.size(); ++m) out += out.empty() ? ".." : "/..";
  for (std::size_t m = k; m < tv.size(); ++m) {
    if (!out.empty()) out += '/';
    out += tv[m];
  }
  return out;
}

}  // namespace tessaly
