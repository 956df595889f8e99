// Signature hashing of large artifacts done ahead, on the checksum stage's
// read of them.
//
// A large file is read once: while the checksum stage feeds its digests,
// the same pieces feed every key's signature hash contexts (one
// detachedPair per key, its key and hash chosen as the read starts), and
// the two stages' hashing shares the cores. The contexts of a file are kept
// only when the read ended without error and the file did not change; the
// signature stage then finishes them (each form taking its creation time
// then) instead of reading the file again. Only large files are offered, so
// what is kept stays a few hash contexts per large file.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "checksum/hash_engine.h"
#include "sign/detached.h"
#include "sign/sign.h"

namespace tessaly::sign {

class PreHashes final : public checksum::ReadTap {
 public:
  explicit PreHashes(const gpgSigners& signers) : signers_(signers) {}

  // One file's contexts, one per signer in signer order, over `size` bytes.
  struct Hashed {
    std::uint64_t size = 0;
    std::vector<detachedPair> pairs;
  };

  std::unique_ptr<checksum::Digest> open(const std::string& path, std::uint64_t size) override;

  // Takes the contexts of `path` out, if it was hashed ahead.
  std::optional<Hashed> take(const std::string& path);

 private:
  class Sink;
  void keep(const std::string& path, Hashed h);

  const gpgSigners& signers_;
  std::mutex mu_;
  std::unordered_map<std::string, Hashed> done_;
};

}  // namespace tessaly::sign
