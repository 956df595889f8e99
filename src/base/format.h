// Message formatting with the verbs the log messages use.
//
//   %s  a string (an error as its text)
//   %d  a decimal integer
//   %v  any value in its plain form (string unchanged, number in decimal,
//       error as its text, bytes as hexadecimal)
//   %x  a byte string (or a string's bytes, or an integer) as lower-case hex
//   %T  the name of the value's kind
//   %%  a percent sign
//
// Messages are written so that a log line can be grepped back to the source:
// the format strings in the code are exactly the texts the log shows.
// A verb without an argument is written as "%!v(MISSING)"; surplus
// arguments are ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"

namespace tessaly {

class FmtArg {
 public:
  enum class Kind { String, Signed, Unsigned, Bytes, Bool };

  FmtArg(std::string_view s) : kind_(Kind::String), str_(s), type_("string") {}
  FmtArg(const std::string& s) : kind_(Kind::String), str_(s), type_("string") {}
  FmtArg(const char* s) : kind_(Kind::String), str_(s ? s : ""), type_("string") {}
  FmtArg(const Error& e) : kind_(Kind::String), str_(e.text()), type_("error") {}
  FmtArg(bool b) : kind_(Kind::Bool), u_(b), type_("bool") {}
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  FmtArg(T v) : type_(std::is_signed_v<T> ? "int" : "uint") {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      i_ = static_cast<std::int64_t>(v);
    } else {
      kind_ = Kind::Unsigned;
      u_ = static_cast<std::uint64_t>(v);
    }
  }
  FmtArg(std::span<const std::uint8_t> b)
      : kind_(Kind::Bytes), str_(reinterpret_cast<const char*>(b.data()), b.size()), type_("[]uint8") {}
  FmtArg(const std::vector<std::uint8_t>& b) : FmtArg(std::span<const std::uint8_t>(b)) {}

  // A value whose %T shows `typeName` and whose %v/%s shows `text`.
  static FmtArg typed(std::string_view text, std::string_view typeName) {
    FmtArg a(text);
    a.type_ = std::string(typeName);
    return a;
  }

  void appendTo(std::string& out, char verb) const;

 private:
  Kind kind_ = Kind::String;
  std::string str_;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  std::string type_;
};

// Formats `fmt` with `args`. With no arguments the text is returned verbatim.
std::string formatArgs(std::string_view fmt, std::span<const FmtArg> args);

template <class... A>
std::string format(std::string_view fmt, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return std::string(fmt);
  } else {
    const FmtArg list[] = {FmtArg(args)...};
    return formatArgs(fmt, list);
  }
}

// Lower-case hexadecimal of a byte string.
std::string hexLower(std::span<const std::uint8_t> bytes);

}  // namespace tessaly
