// The manualSigner: signs with the one key a subkey identifier selected,
// always with SHA-512. Its log lines go to its owner's log. The operations
// other than Sign complete the handle only: each logs one debug line and
// does nothing else (secret material in particular is not cleared).
#include "sign/signing_handle.h"

#include <ostream>

#include "sign/sign.h"

namespace tessaly::sign {

std::expected<keyChoice, Error> manualSigner::choose(std::int64_t t) const {
  auto key = openpgp::chooseManualSigningKey(*gent, config.signingKeyId, t);
  if (!key) return std::unexpected(key.error());
  keyChoice c;
  c.key = std::move(*key);
  c.hash = config.defaultHash;
  return c;
}

void manualSigner::noteSign(std::uint64_t n, int code) const {
  signer->log->debug("manualSigner.Sign: Signing %d bytes with encoding %d.", n, code);
}

void manualSigner::noteSignError(std::uint64_t n, int code, const Error& err) const {
  if (code == 0)
    signer->log->error(
        "manualSigner.Sign: Received error creating detached armored signature for %d bytes: %v", n,
        err);
  else
    signer->log->error(
        "manualSigner.Sign: Received error creating detached binary signature for %d bytes: %v", n,
        err);
}

void manualSigner::ClearPrivateParams() const {
  signer->log->debug("manualSigner.ClearPrivateParams: NO-OP.");
}

std::pair<std::string, Error> manualSigner::SignCleartext(std::span<const std::uint8_t>) const {
  signer->log->debug("manualSigner.SignCleartext: NO-OP.");
  return {std::string(), Error()};
}

std::unique_ptr<manualSigner> manualSigner::SigningWriter(std::ostream&,
                                                          std::int8_t encoding) const {
  auto copy = std::make_unique<manualSigner>(*this);
  copy->enc = encoding;
  signer->log->debug("manualSigner.SigningWriter: Returned copy of myself with encoding %d.",
                     static_cast<int>(encoding));
  return copy;
}

std::pair<std::size_t, Error> manualSigner::Write(std::span<const std::uint8_t>) const {
  signer->log->debug("manualSigner.Write: NO-OP.");
  return {0, Error()};
}

Error manualSigner::Close() const {
  signer->log->debug("manualSigner.Close: NO-OP.");
  return Error();
}

}  // namespace tessaly::sign
