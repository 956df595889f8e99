// A small, separate reader of signature packets and their ASCII armor, for
// checking what the signer writes byte by byte: it shares no code with the
// OpenPGP layer (RFC 4880 sections 4.2, 5.2.3, 6; RFC 9580 sections 4.2,
// 5.2.3, 6.1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sigtest {

struct Subpacket {
  int type = 0;
  bool critical = false;
  std::vector<std::uint8_t> body;
};

struct SigPacket {
  std::size_t size = 0;  // octets of the whole packet, header included
  int version = 0, sigType = -1, pubAlgo = 0, hashAlgo = 0;
  std::vector<Subpacket> hashed;
  std::size_t unhashedLen = 0;
  std::vector<std::uint8_t> salt;  // v6
  std::string error;               // empty when the packet read cleanly
};

// Reads one new-format signature packet (first octet 0xC2) at `data[off]`.
SigPacket readSigPacket(const std::vector<std::uint8_t>& data, std::size_t off);

// Every packet of a binary signature file, back to back.
std::vector<SigPacket> readSigPackets(const std::vector<std::uint8_t>& data);

struct Armored {
  std::vector<std::uint8_t> packet;
  bool hasCrc = false;
  std::string error;  // empty when the block has the expected layout and a correct CRC
};

// One armored block exactly as "-----BEGIN PGP SIGNATURE-----\n\n" + base64
// lines of at most 64 characters + optional "=CRC" line + the END line.
Armored readArmored(const std::string& block);

// Splits an .asc file into its blocks; `rest` receives whatever is not
// "block\n" repeated (it must stay empty).
std::vector<std::string> splitArmored(const std::string& text, std::string& rest);

std::uint32_t crc24(const std::vector<std::uint8_t>& data);

}  // namespace sigtest
