// See detached.h.
#include "sign/detached.h"

namespace tessaly::sign {

detachedPair::detachedPair(const SigningHandle& handle) : handle_(handle) {
  auto choice = handle_.choose(handle_.now());
  // On failure no hasher is started, so update ignores all bytes and both finishes report this
  // error.
  if (!choice) {
    err_ = choice.error();
    return;
  }
  choice_ = std::move(*choice);
  auto h = openpgp::DocumentHasher::start(choice_.key, choice_.hash);
  if (!h) {
    err_ = h.error();
    return;
  }
  binary_.emplace(std::move(*h));
  // Only version 6 gets a second context, because each of its signatures hashes its own salt
  // first.
  if (choice_.key.info().version == 6) {
    auto a = openpgp::DocumentHasher::start(choice_.key, choice_.hash);
    if (!a) {
      err_ = a.error();
      return;
    }
    armored_.emplace(std::move(*a));
  }
}

void detachedPair::update(std::span<const std::uint8_t> bytes) {
  if (err_) return;
  if (armored_) armored_->update(bytes);
  binary_->update(bytes);
}

std::expected<std::string, Error> detachedPair::finishArmored(std::uint64_t n) {
  // Logged before the stored error is checked, so a failed pair still records both attempts. 0
  // marks the armored form and 1 the binary form.
  handle_.noteSign(n, 0);
  auto fail = [&](const Error& e) -> std::expected<std::string, Error> {
    err_ = e;
    handle_.noteSignError(n, 0, e);
    return std::unexpected(e);
  };
  if (err_) return fail(err_);
  std::optional<openpgp::DocumentHasher> h;
  if (armored_) {
    h = std::move(armored_);
    armored_.reset();
  } else {
    // Version 4 finishes a clone and leaves binary_ intact for finishBinary, which is why the
    // armored form must finish first.
    auto copy = binary_->clone();
    if (!copy) return fail(copy.error());
    h.emplace(std::move(*copy));
  }
  // The creation time is read at finish and cut to 32 bits for the packet.
  auto packet = std::move(*h).finish(static_cast<std::uint32_t>(handle_.now()));
  if (!packet) return fail(packet.error());
  return openpgp::armorSignature(*packet, handle_.armorCrc(choice_.key.info()));
}

std::expected<std::string, Error> detachedPair::finishBinary(std::uint64_t n) {
  handle_.noteSign(n, 1);
  auto fail = [&](const Error& e) -> std::expected<std::string, Error> {
    err_ = e;
    handle_.noteSignError(n, 1, e);
    return std::unexpected(e);
  };
  if (err_) return fail(err_);
  // Consumes binary_; the packet bytes are then returned unchanged as a string.
  auto packet = std::move(*binary_).finish(static_cast<std::uint32_t>(handle_.now()));
  binary_.reset();
  if (!packet) return fail(packet.error());
  return std::string(packet->begin(), packet->end());
}

}  // namespace tessaly::sign
