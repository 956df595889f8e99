// Serial and shared feeding of digests; see feed.h.
#include "checksum/feed.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include "base/parallel.h"

namespace tessaly::checksum {

namespace {

// Reads up to n bytes; fewer only at the end of the file. -1 with errno set on error.
ssize_t readPiece(int fd, std::uint8_t* p, std::size_t n) {
  // The loop keeps reading until n bytes or the end, retrying on EINTR, so every ring piece is
  // full except the last.
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// The reader stops once it is this many pieces ahead of the slowest digest.
constexpr std::size_t kRingSlots = 32;  // 8 MiB in flight for one large file

}  // namespace

Error feedSerial(int fd, const std::string& path, std::span<Digest* const> digests,
                 std::span<std::uint8_t> buffer, std::uint64_t size) {
  for (std::uint64_t total = 0;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::sys("read", path, errno);
    }
    if (n == 0) return Error();
    for (Digest* d : digests) d->update(buffer.data(), static_cast<std::size_t>(n));
    total += static_cast<std::uint64_t>(n);
    // Only a short read can end the loop early. For a 300 KiB file with a 256 KiB buffer, the
    // second read returns 44 KiB, total reaches size, and the loop stops. With the default size
    // this never holds, so the loop waits for a read of 0. A file of exactly 256 KiB still costs
    // one more read.
    if (static_cast<std::size_t>(n) < buffer.size() && total >= size) return Error();
  }
}

Error feedShared(int fd, const std::string& path, std::span<Digest* const> digests,
                 std::size_t workers) {
  const std::size_t nd = digests.size();
  // With no digests or a single worker, the ring would add cost and nothing else.
  if (nd == 0 || workers <= 1) {
    std::vector<std::uint8_t> buffer(kPieceBytes);
    return feedSerial(fd, path, digests, buffer);
  }
  std::vector<std::uint8_t> ring(kRingSlots * kPieceBytes);
  std::vector<std::size_t> lens(kRingSlots);
  std::atomic<std::uint64_t> filled{0};  // pieces read so far; written by the reader only
  std::atomic<bool> eof{false};          // set once, after the last piece (or a read error)
  std::atomic<bool> readerBusy{false};
  // Only the reader writes this, while it holds readerBusy; it is read after parallelFor has
  // returned.
  int readErrno = 0;
  auto consumed = std::make_unique<std::atomic<std::uint64_t>[]>(nd);
  auto busy = std::make_unique<std::atomic<bool>[]>(nd);
  for (std::size_t d = 0; d < nd; ++d) {
    consumed[d].store(0);
    busy[d].store(false);
  }
  std::atomic<std::uint32_t> epoch{0};

  // The count of the slowest digest: a slot may be overwritten only when filled minus this is
  // below kRingSlots.
  auto minConsumed = [&] {
    std::uint64_t m = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t d = 0; d < nd; ++d) m = std::min(m, consumed[d].load(std::memory_order_acquire));
    return m;
  };

  auto tryRead = [&]() -> bool {
    if (eof.load(std::memory_order_acquire)) return false;
    // The exchange lets one worker read at a time; the others return at once instead of waiting.
    if (readerBusy.exchange(true, std::memory_order_acquire)) return false;
    bool did = false;
    std::uint64_t f = filled.load(std::memory_order_relaxed);
    // eof is checked again because another reader may have set it before the claim. With filled=40
    // and the slowest at 8 the ring is full (32), so nothing is read.
    if (!eof.load(std::memory_order_acquire) && f - minConsumed() < kRingSlots) {
      std::size_t slot = f % kRingSlots;
      ssize_t n = readPiece(fd, ring.data() + slot * kPieceBytes, kPieceBytes);
      if (n < 0) {
        readErrno = errno;
        eof.store(true, std::memory_order_release);
      } else if (n == 0) {
        eof.store(true, std::memory_order_release);
      } else {
        lens[slot] = static_cast<std::size_t>(n);
        filled.store(f + 1, std::memory_order_release);
      }
      // An end or error also counts as work, so the epoch advances and sleepers wake to see eof.
      did = true;
    }
    readerBusy.store(false, std::memory_order_release);
    return did;
  };

  auto tryDigest = [&]() -> bool {
    const std::uint64_t f = filled.load(std::memory_order_acquire);
    std::size_t best = nd;
    // Starting at f limits the choice to digests with pieces left. The strict < gives a tie to the
    // lower index, the slower digest in the plan's order.
    std::uint64_t bestAt = f;
    for (std::size_t d = 0; d < nd; ++d) {
      if (busy[d].load(std::memory_order_relaxed)) continue;
      std::uint64_t c = consumed[d].load(std::memory_order_acquire);
      if (c < bestAt) {
        best = d;
        bestAt = c;
      }
    }
    // Another worker may have claimed this digest since the scan; the worker then gives up this
    // round.
    if (best == nd || busy[best].exchange(true, std::memory_order_acquire)) return false;
    bool did = false;
    // consumed is read again after the claim, because the scan's value may be stale.
    std::uint64_t c = consumed[best].load(std::memory_order_acquire);
    if (c < filled.load(std::memory_order_acquire)) {
      std::size_t slot = c % kRingSlots;
      digests[best]->update(ring.data() + slot * kPieceBytes, lens[slot]);
      // The release store publishes that the slot is free, which the reader's acquire load in
      // minConsumed sees.
      consumed[best].store(c + 1, std::memory_order_release);
      did = true;
    }
    busy[best].store(false, std::memory_order_release);
    return did;
  };

  auto worker = [&](std::size_t) {
    for (;;) {
      // epoch is read before the tasks are tried, so a task finished in between changes it and the
      // wait below returns at once; no wake-up is lost.
      std::uint32_t seen = epoch.load(std::memory_order_acquire);
      // Reading first keeps the ring full; then one piece of one digest.
      bool did = tryRead();
      did = tryDigest() || did;
      if (did) {
        epoch.fetch_add(1, std::memory_order_acq_rel);
        epoch.notify_all();
        continue;
      }
      // A worker exits only when reading has ended and every digest has taken every filled piece.
      if (eof.load(std::memory_order_acquire) &&
          minConsumed() == filled.load(std::memory_order_acquire))
        return;
      epoch.wait(seen, std::memory_order_acquire);
    }
  };
  parallelFor(workers, worker, workers);
  // The error is reported only after all workers have stopped.
  if (readErrno != 0) return Error::sys("read", path, readErrno);
  return Error();
}

}  // namespace tessaly::checksum
