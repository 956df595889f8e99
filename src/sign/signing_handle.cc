// The parts every signing handle shares: one whole signature of a byte
// string, and the standard signer's choice of key and hash.
#include "sign/signing_handle.h"

namespace tessaly::sign {

std::int64_t SigningHandle::now() const { return static_cast<std::int64_t>(std::time(nullptr)); }

void SigningHandle::noteSign(std::uint64_t, int) const {}

void SigningHandle::noteSignError(std::uint64_t, int, const Error&) const {}

int SigningHandle::normalizeEncoding(std::int8_t enc) {
  auto code = static_cast<std::uint8_t>(enc);
  // The code is read as unsigned, so -1 becomes 255 and maps to 1; 0, 1 and 2 pass through
  // unchanged, and Sign treats 2 like 1 since only 0 means armored.
  return code > 2 ? 1 : code;
}

std::expected<std::string, Error> SigningHandle::Sign(std::span<const std::uint8_t> b,
                                                      std::int8_t enc) const {
  const int code = normalizeEncoding(enc);
  noteSign(b.size(), code);
  auto fail = [&](const Error& e) -> std::expected<std::string, Error> {
    noteSignError(b.size(), code, e);
    return std::unexpected(e);
  };
  // One clock reading serves both the key choice and the signature's creation time, so the key is
  // chosen for the moment it signs.
  const std::int64_t t = now();
  auto choice = choose(t);
  if (!choice) return fail(choice.error());
  auto packet = openpgp::signDocument(choice->key, choice->hash, b, static_cast<std::uint32_t>(t));
  if (!packet) return fail(packet.error());
  // Whether the armor carries a CRC line is decided by the handle for the key actually chosen.
  if (code == 0) return openpgp::armorSignature(*packet, armorCrc(choice->key.info()));
  return std::string(packet->begin(), packet->end());
}

std::expected<keyChoice, Error> standardSigner::choose(std::int64_t t) const {
  auto key = openpgp::chooseStandardSigningKey(*cert_, t);
  if (!key) return std::unexpected(key.error());
  keyChoice c;
  // The hash is chosen after the key because the choice depends on that key.
  c.hash = openpgp::chooseStandardHash(*cert_, *key, t);
  c.key = std::move(*key);
  return c;
}

}  // namespace tessaly::sign
