// See sig_reader.h.
#include "sig_reader.h"

namespace sigtest {

namespace {

// Maps one character of the standard base64 alphabet to its 6-bit value, 0 to 63; any other
// character, including '=' and line breaks, gives -1, which makes the decoder reject it.
int b64val(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes whole 4-character groups and appends to out without clearing it; an empty string
// succeeds and adds nothing. '=' is accepted only in the third or fourth place of the final group,
// and once padding has started any later non-pad character fails, so "AB=C" is rejected. One '='
// drops the group's last octet and two drop the last two.
bool b64decode(const std::string& s, std::vector<std::uint8_t>& out) {
  if (s.size() % 4) return false;
  for (std::size_t i = 0; i < s.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = s[i + j];
      if (c == '=' && i + 4 == s.size() && j >= 2) {
        v[j] = 0;
        ++pad;
      } else if ((v[j] = b64val(c)) < 0 || pad) {
        return false;
      }
    }
    std::uint32_t w = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                      (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
    out.push_back(std::uint8_t(w >> 16));
    if (pad < 2) out.push_back(std::uint8_t(w >> 8));
    if (pad < 1) out.push_back(std::uint8_t(w));
  }
  return true;
}

}  // namespace

// Shifts each octet into the top of a 24-bit register one bit at a time; when a shift carries into
// bit 24 (0x1000000), the polynomial is XORed in, which also clears that bit, and the final mask
// keeps the low 24 bits.
std::uint32_t crc24(const std::vector<std::uint8_t>& data) {
  std::uint32_t crc = 0xB704CE;
  for (std::uint8_t b : data) {
    crc ^= std::uint32_t(b) << 16;
    for (int i = 0; i < 8; ++i) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

// Fills fields in reading order and stops at the first problem with error set, so callers must
// check error before trusting later fields. Each failing return uses the comma operator to set the
// message and then return p.
SigPacket readSigPacket(const std::vector<std::uint8_t>& d, std::size_t off) {
  SigPacket p;
  auto need = [&](std::size_t n) { return off + n <= d.size(); };
  if (!need(2) || d[off] != 0xC2) {
    p.error = "not a new-format signature packet";
    return p;
  }
  std::size_t hdr = 2, len = 0;
  std::uint8_t l0 = d[off + 1];
  // Two-octet lengths start at 192. For example, octets 0xC5 0x10 give ((197-192)<<8)+16+192 =
  // 1488 with a 3-octet header. A first octet of 255 introduces a four-octet big-endian length,
  // and first octets 224 to 254 are refused.
  if (l0 < 192) {
    len = l0;
  } else if (l0 < 224) {
    if (!need(3)) return p.error = "short length", p;
    len = ((std::size_t(l0) - 192) << 8) + d[off + 2] + 192;
    hdr = 3;
  } else if (l0 == 255) {
    if (!need(6)) return p.error = "short length", p;
    len = (std::size_t(d[off + 2]) << 24) | (std::size_t(d[off + 3]) << 16) |
          (std::size_t(d[off + 4]) << 8) | d[off + 5];
    hdr = 6;
  } else {
    return p.error = "partial length in a signature packet", p;
  }
  if (!need(hdr + len)) return p.error = "packet runs past the data", p;
  // size is set only once the whole packet is known to lie inside d, which readSigPackets relies
  // on to step to the next packet.
  p.size = hdr + len;
  std::size_t i = off + hdr;
  const std::size_t end = off + hdr + len;
  auto take = [&](std::size_t n) { return i + n <= end; };
  if (!take(4)) return p.error = "short body", p;
  p.version = d[i];
  p.sigType = d[i + 1];
  p.pubAlgo = d[i + 2];
  p.hashAlgo = d[i + 3];
  i += 4;
  const bool v6 = p.version == 6;
  // Reads n octets big-endian at i and advances i; every call follows a bounds check, either take
  // or a comparison against hend.
  auto count = [&](int n) {
    std::size_t v = 0;
    for (int k = 0; k < n; ++k) v = (v << 8) | d[i + k];
    i += n;
    return v;
  };
  // Version 6 uses four-octet counts for both subpacket areas, and other versions use two.
  const int cw = v6 ? 4 : 2;
  if (!take(cw)) return p.error = "short body", p;
  std::size_t hashedLen = count(cw);
  if (!take(hashedLen)) return p.error = "hashed area runs past the packet", p;
  const std::size_t hend = i + hashedLen;
  // Subpacket lengths use the same one-, two- and five-octet forms as the packet header, bounded
  // by hend. slen includes the type octet, so a zero length is rejected, and body keeps only the
  // octets after the type.
  while (i < hend) {
    std::size_t slen;
    std::uint8_t s0 = d[i];
    if (s0 < 192) {
      slen = s0;
      i += 1;
    } else if (s0 < 255) {
      if (i + 2 > hend) return p.error = "bad subpacket length", p;
      slen = ((std::size_t(s0) - 192) << 8) + d[i + 1] + 192;
      i += 2;
    } else {
      if (i + 5 > hend) return p.error = "bad subpacket length", p;
      ++i;
      slen = count(4);
    }
    if (slen == 0 || i + slen > hend) return p.error = "bad subpacket length", p;
    Subpacket sp;
    sp.critical = (d[i] & 0x80) != 0;
    sp.type = d[i] & 0x7F;
    sp.body.assign(d.begin() + long(i) + 1, d.begin() + long(i + slen));
    p.hashed.push_back(sp);
    i += slen;
  }
  if (!take(cw)) return p.error = "short body", p;
  p.unhashedLen = count(cw);
  if (!take(p.unhashedLen)) return p.error = "unhashed area runs past the packet", p;
  // The unhashed area is skipped with only its length kept, then the two-octet hash prefix is
  // skipped unread.
  i += p.unhashedLen;
  if (!take(2)) return p.error = "no hash prefix", p;
  i += 2;
  if (v6) {
    if (!take(1)) return p.error = "no salt length", p;
    std::size_t sl = d[i++];
    if (!take(sl)) return p.error = "short salt", p;
    p.salt.assign(d.begin() + long(i), d.begin() + long(i + sl));
    i += sl;
  }
  if (i >= end) p.error = "no signature material";
  return p;
}

std::vector<SigPacket> readSigPackets(const std::vector<std::uint8_t>& data) {
  std::vector<SigPacket> out;
  std::size_t off = 0;
  while (off < data.size()) {
    out.push_back(readSigPacket(data, off));
    // The packet that failed is still returned as the last element. A packet without an error has
    // a size of at least 2, so off always advances.
    if (!out.back().error.empty()) break;
    off += out.back().size;
  }
  return out;
}

// Splits on '\n' only, so a trailing newline leaves an empty last line that fails the frame check,
// and a '\r' makes lines mismatch.
Armored readArmored(const std::string& block) {
  Armored a;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    auto nl = block.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(block.substr(start));
      break;
    }
    lines.push_back(block.substr(start, nl - start));
    start = nl + 1;
  }
  if (lines.size() < 4 || lines[0] != "-----BEGIN PGP SIGNATURE-----" || !lines[1].empty() ||
      lines.back() != "-----END PGP SIGNATURE-----") {
    a.error = "armor frame";
    return a;
  }
  std::size_t last = lines.size() - 1;  // the END line
  std::string crcLine;
  // A checksum line is exactly '=' plus four base64 characters, which decode to the three CRC
  // octets, and it is kept out of the body lines.
  if (lines[last - 1].size() == 5 && lines[last - 1][0] == '=') {
    crcLine = lines[last - 1].substr(1);
    a.hasCrc = true;
    --last;
  }
  std::string b64;
  for (std::size_t k = 2; k < last; ++k) {
    const bool final = k + 1 == last;
    // Every body line except the last must be exactly 64 characters, and the last may be 1 to 64.
    if (lines[k].empty() || lines[k].size() > 64 || (!final && lines[k].size() != 64)) {
      a.error = "base64 line length";
      return a;
    }
    b64 += lines[k];
  }
  if (!b64decode(b64, a.packet)) {
    a.error = "base64";
    return a;
  }
  if (a.hasCrc) {
    std::vector<std::uint8_t> c;
    if (!b64decode(crcLine, c) || c.size() != 3 ||
        ((std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2]) != crc24(a.packet))
      a.error = "CRC-24";
  }
  return a;
}

// Cuts each block after its END line but drops that line's newline, so readArmored sees END as the
// last line; anything after the last END line goes to rest.
std::vector<std::string> splitArmored(const std::string& text, std::string& rest) {
  static const std::string kEnd = "-----END PGP SIGNATURE-----\n";
  std::vector<std::string> blocks;
  std::size_t at = 0;
  while (at < text.size()) {
    auto e = text.find(kEnd, at);
    if (e == std::string::npos) break;
    blocks.push_back(text.substr(at, e + kEnd.size() - 1 - at));
    at = e + kEnd.size();
  }
  rest = text.substr(at);
  return blocks;
}

}  // namespace sigtest
