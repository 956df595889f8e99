// A bounded parallel loop: `parallelFor(n, body)` runs body(i) for every i in
// [0, n) on a pool of at most `workers` threads (default: the machine's
// cores), each thread taking the next index from one atomic counter. Every
// iteration writes only its own result slot, so the loop needs no locks; the
// call returns when all iterations have finished. With one worker, or one
// item, it runs on the calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tessaly {

inline std::size_t hardwareWorkers() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

template <class Body>
void parallelFor(std::size_t n, Body&& body, std::size_t workers = hardwareWorkers()) {
  if (n == 0) return;
  workers = std::max<std::size_t>(1, std::min(workers, n));
  if (workers == 1) {
    for (std::size_t i = 0; i < n; ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) body(i);
  };
  std::vector<std::jthread> pool;
  pool.reserve(workers - 1);
  for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(run);
  run();
}

}  // namespace tessaly
