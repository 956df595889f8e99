// libFuzzer target for the OpenPGP layer's reading of key files: the
// standard read (armor detection, armor, packets, transferable keys with
// self-signature verification), the second read (armor decoding, one key
// from packets), and for every key read the signing-key and hash choice and
// one signature. Hostile key files are normal input for tessaly, so any
// crash, leak, sanitizer report or runaway allocation here is a bug.
#include <cstddef>
#include <cstdint>
#include <span>

#include "openpgp/openpgp.h"

namespace op = tessaly::openpgp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  constexpr std::int64_t kNow = 1800000000;  // a fixed time keeps runs reproducible
  const std::uint8_t doc[] = {'t', 'e', 's', 's', 'a', 'l', 'y'};

  if (auto certs = op::readKeys(in)) {
    for (const auto& cert : *certs) {
      (void)cert->anySecretProtected();
      for (const auto& sub : cert->subkeys()) (void)op::fingerprintHex(sub);
      if (auto key = op::chooseStandardSigningKey(*cert, kNow)) {
        auto hash = op::chooseStandardHash(*cert, *key, kNow);
        if (auto sig = op::signDocument(*key, hash, doc, 1700000000))
          (void)op::armorSignature(*sig, true);
      }
      for (const auto& sub : cert->subkeys()) {
        if (auto key = op::chooseManualSigningKey(*cert, sub.keyId, kNow))
          (void)op::signDocument(*key, op::kManualHash, doc, 1700000000);
      }
    }
  }

  auto block = op::decodeArmor(in);
  if (block) {
    (void)op::readKey(block->data);
  } else if (block.error().is(op::ErrArmorNotFound)) {
    (void)op::readKey(in);
  }
  return 0;
}
