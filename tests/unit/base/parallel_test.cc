/*
 * Checks that parallelFor runs the body exactly once for each index below n, on at most the given
 * number of threads, and never when n is 0.
 */
#include "base/parallel.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace tessaly {
namespace {

TEST(ParallelFor, EverySlotOnceWithBoundedThreads) {
  const std::size_t n = 10000;
  std::vector<int> hits(n, 0);
  std::vector<std::thread::id> who(n);
  parallelFor(n, [&](std::size_t i) {
    hits[i] += 1;
    who[i] = std::this_thread::get_id();
  }, 3);
  for (int h : hits) ASSERT_EQ(h, 1);
  EXPECT_LE(std::set<std::thread::id>(who.begin(), who.end()).size(), 3u);
  parallelFor(0, [&](std::size_t) { FAIL(); });
}

}  // namespace
}  // namespace tessaly
