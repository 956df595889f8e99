/*
 * Each argument becomes an FmtArg that records its kind and its `%T` name, and `formatArgs` scans
 * the format once, handing each verb in turn to the next argument's `appendTo`. The hex helpers
 * write byte strings two digits per byte and integers without leading zeros.
 */
#include "base/format.h"

namespace tessaly {

namespace {
constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, std::string_view bytes) {
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

// Digits come out least significant first and are then copied in reverse: 0x1f0 fills buf with
// "0f1" and appends "1f0". The do-while writes "0" for zero, and 17 bytes hold the 16 digits of
// any 64-bit value.
void appendUnsignedHex(std::string& out, std::uint64_t v) {
  char buf[17];
  int n = 0;
  do {
    buf[n++] = kHex[v & 15];
    v >>= 4;
  } while (v);
  while (n) out += buf[--n];
}
}  // namespace

std::string hexLower(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  appendHex(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return out;
}

void FmtArg::appendTo(std::string& out, char verb) const {
  // `%T` takes precedence over the kind, so it prints the type name for every value.
  if (verb == 'T') {
    out += type_;
    return;
  }
  switch (kind_) {
    case Kind::String:
      // Only `%x` turns a string into hex; `%d` or any other verb prints the text unchanged.
      if (verb == 'x')
        appendHex(out, str_);
      else
        out += str_;
      return;
    case Kind::Bytes:
      // Bytes are hex under every verb.
      appendHex(out, str_);
      return;
    case Kind::Bool:
      out += u_ ? "true" : "false";
      return;
    case Kind::Signed:
      if (verb == 'x') {
        if (i_ < 0) {
          out += '-';
          // Negating in unsigned arithmetic gives the magnitude even for the most negative value,
          // which plain negation would overflow.
          appendUnsignedHex(out, 0 - static_cast<std::uint64_t>(i_));
        } else {
          appendUnsignedHex(out, static_cast<std::uint64_t>(i_));
        }
      } else {
        out += std::to_string(i_);
      }
      return;
    case Kind::Unsigned:
      if (verb == 'x')
        appendUnsignedHex(out, u_);
      else
        out += std::to_string(u_);
      return;
  }
}

std::string formatArgs(std::string_view fmt, std::span<const FmtArg> args) {
  // With no arguments, even "%%" stays as written.
  if (args.empty()) return std::string(fmt);
  std::string out;
  out.reserve(fmt.size() + 32 * args.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    // A "%" at the very end has no verb and is copied literally.
    if (c != '%' || i + 1 == fmt.size()) {
      out += c;
      continue;
    }
    char verb = fmt[++i];
    // "%%" consumes no argument.
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next < args.size()) {
      args[next++].appendTo(out, verb);
    } else {
      // A verb with no argument left prints a marker: format("%s %d", "a") gives "a %!d(MISSING)".
      out += "%!";
      out += verb;
      out += "(MISSING)";
    }
  }
  return out;
}

}  // namespace tessaly
