// Conversions of option values; see convert.h.
#include "run/convert.h"

#include <limits>

namespace tessaly::run {

namespace {

// Setting bit 0x20 turns an ASCII capital into its lowercase form and leaves lowercase letters and
// digits unchanged; other punctuation can shift too, so callers compare the result only against
// letter ranges.
char lower(char c) { return static_cast<char>(c | 0x20); }

// Both error builders take the complete input as the caller received it, so the message shows
// exactly what was typed and not the remainder left after a base prefix.
Error syntaxError(std::string_view fn, std::string_view input) {
  return Error("strconv." + std::string(fn) + ": parsing " + quoteString(input) +
               ": invalid syntax");
}

Error rangeError(std::string_view fn, std::string_view input) {
  return Error("strconv." + std::string(fn) + ": parsing " + quoteString(input) +
               ": value out of range");
}

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 if none.
std::size_t utf8Length(std::string_view s) {
  // Reads s[0] without a check, so `s` must not be empty; quoteString calls it only at a byte of
  // 0x80 or more, which guarantees that.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b0 < 0x80) return 1;
  // Lead bytes 0x80–0xC1 and above 0xF4 fall to the final else: continuation bytes cannot start a
  // sequence, 0xC0/0xC1 could only start overlong two-byte forms, and 0xF5 upward would pass
  // U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input counts as malformed; quoteString then escapes its
  // bytes one at a time.
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, the surrogates U+D800–U+DFFF and anything past
  // U+10FFFF; two-byte overlongs are already excluded by the 0xC2 floor. For example, E0 80 80
  // decodes to 0 and is refused.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

// The caller must keep cp at or below 0x10FFFF, which unquoteString checks. Example: U+00E9 takes
// the two-byte branch, giving 0xC0|(0xE9>>6)=0xC3 and 0x80|(0xE9&0x3F)=0xA9.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Returns the value of one hex digit in either case, or -1, which callers treat as "not a digit".
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (lower(c) >= 'a' && lower(c) <= 'f') return lower(c) - 'a' + 10;
  return -1;
}

// Underscores only between digits (a base prefix counts as a digit).
bool underscoresOk(std::string_view s) {
  // `saw` holds the class of the previous character: '^' nothing yet, '0' a digit, '_' an
  // underscore, '!' anything else. So "1_000" passes, "1__0", "_1" and "1_" fail, and "0x_ff"
  // passes because the prefix sets saw to '0'.
  char saw = '^';
  std::size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    // Hex letters count as digits only after a 0x prefix, so in "1_a" the 'a' is another character
    // and the underscore before it fails.
    if ((c >= '0' && c <= '9') || (hex && hexDigit(c) >= 0)) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

}  // namespace

// Bytes of 0x80 and above are copied when they begin well-formed UTF-8 and escaped one by one as
// \xHH otherwise. ASCII controls without a letter escape, and DEL, also become \xHH. For example,
// 'a' followed by the byte 0xFF is written as "a\xff", quotes included.
std::string quoteString(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t n = utf8Length(s.substr(i));
      if (n == 0) {
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 0xF];
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::expected<std::uint64_t, Error> parseUnsigned(std::string_view s0, int bits) {
  constexpr std::string_view fn = "ParseUint";
  if (s0.empty()) return std::unexpected(syntaxError(fn, s0));
  // This is the largest value that fits in `bits` bits, for example 4294967295 for 32; the branch
  // avoids shifting a 64-bit one by 64.
  const std::uint64_t maxVal =
      bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
  std::string_view s = s0;
  unsigned base = 10;
  // A prefix such as "0x" alone is too short to count, so it takes the lone-zero octal branch and
  // its letter then fails as a digit. A plain "0" becomes octal with no digits left and yields 0.
  if (s[0] == '0') {
    if (s.size() >= 3 && lower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      base = 8;
      s.remove_prefix(1);
    }
  }
  // Once n reaches cutoff, n*base would overflow 64 bits, so the check comes before the multiply.
  // For base 10 the cutoff is 1844674407370955162.
  const std::uint64_t cutoff = std::numeric_limits<std::uint64_t>::max() / base + 1;
  bool underscores = false;
  std::uint64_t n = 0;
  for (const char c : s) {
    unsigned d = 0;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = static_cast<unsigned>(lower(c) - 'a' + 10);
    } else {
      return std::unexpected(syntaxError(fn, s0));
    }
    if (d >= base) return std::unexpected(syntaxError(fn, s0));
    if (n >= cutoff) return std::unexpected(rangeError(fn, s0));
    n *= base;
    const std::uint64_t n1 = n + d;
    // n1 < n catches wraparound of the addition and n1 > maxVal catches the width limit. For
    // example, "4294967296" with 32 bits ends in a range error at its last digit.
    if (n1 < n || n1 > maxVal) return std::unexpected(rangeError(fn, s0));
    n = n1;
  }
  // Underscores are skipped while digits are read, and their placement is checked on the whole
  // original text afterwards, so "1__0" is a syntax error even though its digits parse. "0o0644"
  // strips "0o" and returns 420.
  if (underscores && !underscoresOk(s0)) return std::unexpected(syntaxError(fn, s0));
  return n;
}

std::expected<bool, Error> parseTruth(std::string_view s) {
  if (s.empty() || s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True")
    return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False")
    return false;
  return std::unexpected(syntaxError("ParseBool", s));
}

std::expected<std::string, Error> unquoteString(std::string_view s0) {
  // Every failure reports the whole literal, quotes included.
  const auto bad = [&] { return std::unexpected(syntaxError("Unquote", s0)); };
  if (s0.size() < 2 || s0.front() != '"' || s0.back() != '"') return bad();
  std::string_view s = s0.substr(1, s0.size() - 2);
  std::string out;
  while (!s.empty()) {
    const char c = s[0];
    // An unescaped quote or a raw newline inside the quotes makes the literal malformed.
    if (c == '"' || c == '\n') return bad();
    if (c != '\\') {
      out += c;
      s.remove_prefix(1);
      continue;
    }
    // A backslash as the last character has nothing to escape.
    if (s.size() < 2) return bad();
    const char e = s[1];
    s.remove_prefix(2);
    switch (e) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'x':
      case 'u':
      case 'U': {
        const std::size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        if (s.size() < n) return bad();
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const int d = hexDigit(s[i]);
          if (d < 0) return bad();
          v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        s.remove_prefix(n);
        if (e == 'x') {
          out += static_cast<char>(v);
        } else {
          if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return bad();
          appendUtf8(out, v);
        }
        break;
      }
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        // An octal escape needs exactly three digits, the first already taken as e. For example,
        // \101 gives 'A' (65) and \400 (256) is refused.
        if (s.size() < 2) return bad();
        std::uint32_t v = static_cast<std::uint32_t>(e - '0');
        for (int i = 0; i < 2; ++i) {
          if (s[0] < '0' || s[0] > '7') return bad();
          v = (v << 3) | static_cast<std::uint32_t>(s[0] - '0');
          s.remove_prefix(1);
        }
        if (v > 255) return bad();
        out += static_cast<char>(v);
        break;
      }
      default:
        return bad();
    }
  }
  return out;
}

}  // namespace tessaly::run
