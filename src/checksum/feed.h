// Feeding one open file to several digests, reading it once.
//
// feedSerial reads piece by piece into the caller's buffer and hands each
// piece to every digest in turn: the way for the many small and middling
// files, which the pool spreads over the cores file by file.
//
// feedShared is for a large file hashed on its own: `workers` threads share
// a ring of pieces. Reading a free slot and feeding a read piece to a digest
// are the tasks; a worker takes the read when a slot is free, otherwise the
// digest furthest behind, one piece at a time, so that the slowest digest
// never holds a core alone while the others wait. Workers with nothing to do
// sleep on an atomic counter that every finished task advances (futex based
// std::atomic::wait), so the code takes no locks and never spins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"
#include "checksum/digest.h"

namespace tessaly::checksum {

// Both return the read error ("read PATH: ...") or no error at the end of the file.
// With `size`, the size the file had when it was opened, feedSerial takes
// a short read that reaches it for the end instead of asking once more
// (the caller checks afterwards that the file did not change).
Error feedSerial(int fd, const std::string& path, std::span<Digest* const> digests,
                 std::span<std::uint8_t> buffer, std::uint64_t size = UINT64_MAX);
Error feedShared(int fd, const std::string& path, std::span<Digest* const> digests,
                 std::size_t workers);

// Size of one piece read from a file.
inline constexpr std::size_t kPieceBytes = 256 * 1024;

}  // namespace tessaly::checksum
