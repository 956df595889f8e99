// ASCII armor (RFC 9580 section 6; RFC 4880 section 6): base64, the CRC-24
// checksum, and the decoder of armor blocks. The public entry points
// (decodeArmor, looksArmored, armorSignature) are declared in openpgp.h.
#pragma once

#include <cstdint>
#include <string>

#include "openpgp/bytes.h"

namespace tessaly::openpgp {

// CRC-24 of RFC 9580 section 6.1: initial value 0xB704CE, generator 0x1864CFB.
std::uint32_t crc24(ByteView data);

// Standard base64 with "=" padding, no line breaks.
std::string base64Encode(ByteView data);

}  // namespace tessaly::openpgp
