// See prehash.h.
#include "sign/prehash.h"

namespace tessaly::sign {

// Feeds one file's pieces to every key's contexts; finish() hands them to
// the store.
class PreHashes::Sink final : public checksum::Digest {
 public:
  Sink(PreHashes& store, const std::string& path, std::uint64_t size)
      : store_(store), path_(path) {
    hashed_.size = size;
    hashed_.pairs.reserve(store.signers_.size());
    // There is one pair per signer, in signer order, and genSigFile matches them to its signers by
    // index.
    for (const auto& s : store.signers_) hashed_.pairs.emplace_back(*s->signer);
  }

  void update(const std::uint8_t* data, std::size_t n) override {
    const std::span<const std::uint8_t> piece(data, n);
    for (detachedPair& p : hashed_.pairs)
      if (p.hashing()) p.update(piece);
  }

  bool finish(std::uint8_t*) override {
    // The digest output buffer is left untouched, and the contexts move into the store under
    // keep's lock.
    store_.keep(path_, std::move(hashed_));
    return true;
  }

 private:
  PreHashes& store_;
  std::string path_;
  Hashed hashed_;
};

std::unique_ptr<checksum::Digest> PreHashes::open(const std::string& path, std::uint64_t size) {
  // With no signers there is nothing to feed, so no sink is returned.
  if (signers_.empty()) return nullptr;
  return std::make_unique<Sink>(*this, path, size);
}

void PreHashes::keep(const std::string& path, Hashed h) {
  std::lock_guard lock(mu_);
  // A later read of the same path replaces the contexts kept earlier.
  done_.insert_or_assign(path, std::move(h));
}

std::optional<PreHashes::Hashed> PreHashes::take(const std::string& path) {
  std::lock_guard lock(mu_);
  auto it = done_.find(path);
  if (it == done_.end()) return std::nullopt;
  std::optional<Hashed> h(std::move(it->second));
  // The entry is erased when taken, so a second take of the same path gives nullopt.
  done_.erase(it);
  return h;
}

}  // namespace tessaly::sign
