// Checksum computation for every file and every requested algorithm at once.
//
// Each file is opened and read once, and every requested digest is fed from
// the same buffer. Files are spread over a bounded pool (one worker per
// core, each with one open file and one 256 KiB buffer). A large file is
// then hashed on its own with all workers: one reads it into a small ring of
// pieces while the others feed the pieces to the digests, each worker taking
// whichever digest is furthest behind, so the digests of one file use every
// core. Open files stay at one per worker; memory at a few MiB.
//
// The outcome is what hashing each file once per algorithm would give: a
// file that cannot be opened or read fails every algorithm that hashes it
// with the same error, and the log shows, per generator and file, the lines
// of genHash and genHashWriter. Files whose name begins with "CHECKSUMS."
// are not hashed at all. A file whose size or modification time moved while
// it was read fails with "read PATH: file changed while it was read": its
// digests would describe bytes that never were the file as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_state.h"
#include "checksum/catalogue.h"
#include "checksum/digest.h"

namespace tessaly::checksum {

// Another reader of the bytes of every large file: the signature stage
// hashes large artifacts from the checksum stage's one read of them instead
// of reading them a second time, and the hashing of both stages then shares
// the cores. `open` gives a sink for a file of `size` bytes (or null for
// none); it is fed exactly like a digest, and its finish() is called, with
// a null output, only when the file was read to its end without error and
// did not change while it was read.
class ReadTap {
 public:
  virtual ~ReadTap() = default;
  virtual std::unique_ptr<Digest> open(const std::string& path, std::uint64_t size) = 0;
};

// Files from this size on are hashed one at a time with all workers (and
// offered to the ReadTap).
inline constexpr std::int64_t kLargeFileBytes = 16 * 1024 * 1024;

class HashTable {
 public:
  // Digest of file `file` under generator `hasher` (empty span when the file
  // was skipped or failed).
  std::span<const std::uint8_t> digest(std::size_t file, std::size_t hasher) const;
  bool skipped(std::size_t file) const { return skipped_[file] != 0; }
  const Error& fileError(std::size_t file) const { return errors_[file]; }
  // The file as it was hashed (meaningful only when it was hashed without error).
  const FileState& state(std::size_t file) const { return states_[file]; }

 private:
  friend HashTable genAllHashes(const hashGenerators&, const std::vector<std::string>&, ReadTap*);
  std::vector<std::size_t> offsetOfHasher_;  // byte offset of each generator's digest in a row
  std::vector<std::size_t> sizeOfHasher_;
  std::size_t rowBytes_ = 0;
  std::vector<std::uint8_t> digests_;        // one row per file
  std::vector<Error> errors_;
  std::vector<FileState> states_;
  std::vector<char> skipped_;
};

HashTable genAllHashes(const hashGenerators& hashers, const std::vector<std::string>& files,
                       ReadTap* tap = nullptr);

// True for a path whose last component begins with "CHECKSUMS.".
bool isChecksumFile(const std::string& path);

}  // namespace tessaly::checksum
