// OpenPGP packet framing (RFC 9580 section 4.2): splits a byte string into
// packets, reading old-format and new-format headers with every length form
// (one-, two- and five-octet lengths, partial body lengths, and the old
// format's indeterminate length).
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "base/error.h"
#include "openpgp/bytes.h"

namespace tessaly::openpgp {

// RFC 9580 section 5 packet type IDs used in keys.
enum class Tag : std::uint8_t {
  Signature = 2,
  SecretKey = 5,
  PublicKey = 6,
  SecretSubkey = 7,
  Marker = 10,
  Trust = 12,
  UserId = 13,
  PublicSubkey = 14,
  UserAttribute = 17,
  Padding = 21,
};

struct Packet {
  std::uint8_t tag = 0;
  // The body. It views the input, except after partial body lengths, where
  // the pieces are joined into `joined` and the body views that.
  ByteView body;
  Bytes joined;
};

// Reads every packet of `data`. Fails on a truncated or malformed header,
// a length beyond the data, or a partial length where RFC 9580 forbids it.
std::expected<std::vector<Packet>, Error> readPackets(ByteView data);

}  // namespace tessaly::openpgp
