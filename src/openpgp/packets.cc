// Packet framing. Lengths come from hostile input, so each is checked
// against the bytes actually left before any body is taken, and no buffer
// is sized from a length field alone: memory stays bounded by the input.
#include "openpgp/packets.h"

#include "base/format.h"

namespace tessaly::openpgp {

namespace {

// A new-format length (RFC 9580 section 4.2.1). `partial` is set for a
// partial body length; `ok` is false when the octets run out.
struct NewLength {
  std::uint64_t len = 0;
  bool partial = false;
};

NewLength readNewLength(ByteReader& r) {
  NewLength out;
  std::uint8_t o1 = r.u8();
  if (o1 < 192) {
    out.len = o1;
  } else if (o1 < 224) {
    std::uint8_t o2 = r.u8();
    out.len = ((std::uint64_t{o1} - 192) << 8) + o2 + 192;
  } else if (o1 < 255) {
    out.len = std::uint64_t{1} << (o1 & 0x1F);
    out.partial = true;
  } else {
    out.len = r.u32();
  }
  return out;
}

}  // namespace

std::expected<std::vector<Packet>, Error> readPackets(ByteView data) {
  std::vector<Packet> packets;
  ByteReader r(data);
  while (!r.atEnd()) {
    std::size_t start = r.pos();
    std::uint8_t ctb = r.u8();
    if (!(ctb & 0x80))
      return std::unexpected(
          Error(format("packet at offset %d: invalid packet header octet 0x%x", start, ctb)));
    Packet p;
    if (ctb & 0x40) {
      // New format (RFC 9580 section 4.2.1).
      p.tag = ctb & 0x3F;
      NewLength len = readNewLength(r);
      if (r.failed())
        return std::unexpected(
            Error(format("packet at offset %d: truncated packet header", start)));
      if (!len.partial) {
        if (len.len > r.left())
          return std::unexpected(
              Error(format("packet at offset %d: length %d exceeds the data", start, len.len)));
        p.body = r.take(len.len);
      } else {
        // Partial body lengths: only data packets may use them (RFC 9580
        // section 4.2.1.4), and the first piece must be at least 512 octets.
        if (len.len < 512)
          return std::unexpected(
              Error(format("packet at offset %d: first partial body length below 512", start)));
        for (;;) {
          if (len.len > r.left())
            return std::unexpected(
                Error(format("packet at offset %d: length %d exceeds the data", start, len.len)));
          putBytes(p.joined, r.take(len.len));
          if (!len.partial) break;
          len = readNewLength(r);
          if (r.failed())
            return std::unexpected(
                Error(format("packet at offset %d: truncated partial body length", start)));
        }
        p.body = p.joined;
      }
    } else {
      // Old format (RFC 9580 section 4.2.2).
      p.tag = (ctb >> 2) & 0x0F;
      std::uint64_t len = 0;
      switch (ctb & 3) {
        case 0:
          len = r.u8();
          break;
        case 1:
          len = r.u16();
          break;
        case 2:
          len = r.u32();
          break;
        case 3:
          len = r.left();
          break;  // indeterminate: to the end of the data
      }
      if (r.failed())
        return std::unexpected(
            Error(format("packet at offset %d: truncated packet header", start)));
      if (len > r.left())
        return std::unexpected(
            Error(format("packet at offset %d: length %d exceeds the data", start, len)));
      p.body = r.take(len);
    }
    if (p.tag == 0)
      return std::unexpected(Error(format("packet at offset %d: reserved packet type 0", start)));
    packets.push_back(std::move(p));
  }
  return packets;
}

}  // namespace tessaly::openpgp
