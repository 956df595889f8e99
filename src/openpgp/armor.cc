// ASCII armor: decoding of the first armor block of a key file and the
// encoding of signature packets.
//
// Decoding follows RFC 9580 section 6.2: an armor header line
// "-----BEGIN <type>-----", armor headers "Key: Value" up to an empty line,
// base64 lines, an optional checksum line "=XXXX" and the tail line
// "-----END <type>-----". RFC 9580 section 6.1 makes the checksum optional;
// when one is present we check it and refuse a mismatch, as GnuPG does,
// because a damaged key file should fail loudly rather than parse into
// something else. Lines may end in CR LF and carry trailing blanks.
// Encoding writes no armor headers and 64 characters per line, with the
// checksum line only when asked (RFC 9580 leaves it out for version 6).
#include "openpgp/armor.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "openpgp/openpgp.h"

namespace tessaly::openpgp {

const Error ErrArmorNotFound("armor: no armor header line found");

std::uint32_t crc24(ByteView data) {
  std::uint32_t crc = 0xB704CE;
  for (std::uint8_t b : data) {
    crc ^= std::uint32_t{b} << 16;
    for (int i = 0; i < 8; ++i) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decodeTable() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kDecode = decodeTable();

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Decodes base64 text (whitespace already removed); false on a bad character
// or bad padding.
bool base64Decode(std::string_view text, Bytes& out) {
  if (text.size() % 4 != 0) return false;
  out.reserve(out.size() + text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int pad = 0;
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      char c = text[i + j];
      if (c == '=') {
        // Padding only in the last group, only in its last two places.
        if (i + 4 != text.size() || j < 2) return false;
        ++pad;
        v <<= 6;
        continue;
      }
      if (pad) return false;
      std::int8_t d = kDecode[static_cast<unsigned char>(c)];
      if (d < 0) return false;
      v = (v << 6) | static_cast<std::uint32_t>(d);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

// Splits text into lines at LF, keeping each line without its LF.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";

}  // namespace

std::string base64Encode(ByteView data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t v =
        (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (std::size_t rest = data.size() - i) {
    std::uint32_t v = std::uint32_t{data[i]} << 16;
    if (rest == 2) v |= std::uint32_t{data[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool looksArmored(std::span<const std::uint8_t> data) {
  constexpr std::string_view kMark = "-----BEGIN PGP";
  std::string_view head(reinterpret_cast<const char*>(data.data()),
                        std::min<std::size_t>(data.size(), 142));
  return head.find(kMark) != std::string_view::npos;
}

std::expected<ArmorBlock, Error> decodeArmor(std::span<const std::uint8_t> data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  LineReader lines(text);
  std::string_view line;
  ArmorBlock block;

  // The armor header line: the first line that starts with "-----BEGIN ".
  bool found = false;
  while (lines.next(line)) {
    line = trimRight(line);
    if (line.starts_with(kBegin) && line.size() > kBegin.size() + kDashes.size() &&
        line.ends_with(kDashes)) {
      block.type =
          std::string(line.substr(kBegin.size(), line.size() - kBegin.size() - kDashes.size()));
      found = true;
      break;
    }
  }
  if (!found) return std::unexpected(ErrArmorNotFound);

  // Armor headers up to the first empty line.
  for (;;) {
    if (!lines.next(line)) return std::unexpected(Error("armor: truncated armor headers"));
    line = trimRight(line);
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      // Some writers leave out the empty line; a base64 line then starts
      // the body. RFC 9580 requires the empty line, so refuse.
      return std::unexpected(Error("armor: malformed armor header line"));
    }
    if (block.headers.size() >= 64) return std::unexpected(Error("armor: too many armor headers"));
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    block.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }

  // Body, checksum, tail.
  std::string body;
  std::string_view checksum;
  bool ended = false;
  const std::string tail = "-----END " + block.type + "-----";
  while (lines.next(line)) {
    line = trimRight(line);
    if (line.starts_with("-----")) {
      if (line != tail)
        return std::unexpected(Error("armor: armor tail line does not match its header line"));
      ended = true;
      break;
    }
    if (!checksum.empty()) return std::unexpected(Error("armor: data after the armor checksum"));
    if (line.empty()) continue;
    if (line[0] == '=' && line.size() == 5) {
      checksum = line.substr(1);
      continue;
    }
    for (char c : line)
      if (c != ' ' && c != '\t') body += c;
  }
  if (!ended) return std::unexpected(Error("armor: missing armor tail line"));
  if (!base64Decode(body, block.data)) return std::unexpected(Error("armor: invalid base64 data"));
  if (!checksum.empty()) {
    Bytes crc;
    if (!base64Decode(checksum, crc) || crc.size() != 3)
      return std::unexpected(Error("armor: invalid armor checksum line"));
    std::uint32_t want = (std::uint32_t{crc[0]} << 16) | (std::uint32_t{crc[1]} << 8) | crc[2];
    if (want != crc24(block.data)) return std::unexpected(Error("armor: armor checksum mismatch"));
  }
  return block;
}

std::string armorSignature(std::span<const std::uint8_t> packet, bool withCrc) {
  std::string b64 = base64Encode(packet);
  std::string out = "-----BEGIN PGP SIGNATURE-----\n\n";
  for (std::size_t i = 0; i < b64.size(); i += 64) {
    out.append(b64, i, 64);
    out += '\n';
  }
  if (withCrc) {
    std::uint32_t c = crc24(packet);
    const std::uint8_t crc[3] = {static_cast<std::uint8_t>(c >> 16),
                                 static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
    out += '=';
    out += base64Encode(crc);
    out += '\n';
  }
  out += "-----END PGP SIGNATURE-----";
  return out;
}

}  // namespace tessaly::openpgp
