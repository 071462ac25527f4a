// What the benchmarks share: the size of the register they measure, how
// often a figure is taken, and the clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

// Product rows of the measured register (about the largest customer's).
inline constexpr std::size_t kBenchRows = 100000;
// Timed runs of a figure; the fastest counts.
inline constexpr int kBenchRepeats = 3;

// Wall-clock seconds of one run.
inline double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall-clock seconds of the fastest of n runs.
inline double BestSeconds(int n, const std::function<void()>& run) {
  double best = 1e9;
  for (int i = 0; i < n; ++i) best = std::min(best, Seconds(run));
  return best;
}
