// How every benchmark states a figure on a shared, busy machine: ours and the
// baseline run alternately, each pair gives one ratio, and the figure is the
// median of the pairs with its spread (the largest less the smallest value),
// so a load that comes and goes touches both sides alike and one slow run
// does not decide the result.
#pragma once

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Timed pairs behind every figure (after one untimed warm-up of each side).
inline constexpr int kFigureRuns = 5;

struct TFigureRuns {
  std::vector<double> values;

  double Median() const {
    if (values.empty()) return 0;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double Spread() const {
    if (values.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return *hi - *lo;
  }
};

// Ratios ours/baseline of `runs` alternating pairs; each callable returns the
// seconds (or any time unit, the same for both) of one run. `warmUp` runs each
// side once untimed first. The order inside a pair alternates too.
inline TFigureRuns AlternateRatios(const std::function<double()>& ours, const std::function<double()>& baseline,
                                   int runs = kFigureRuns, bool warmUp = true) {
  if (warmUp) {
    ours();
    baseline();
  }
  TFigureRuns ratios;
  for (int i = 0; i < std::max(runs, kFigureRuns); ++i) {
    double a = 0, b = 0;
    if (i % 2 == 0) {
      a = ours();
      b = baseline();
    } else {
      b = baseline();
      a = ours();
    }
    ratios.values.push_back(b > 0 ? a / b : 0);
  }
  return ratios;
}

// Values of `runs` runs of one measurement (no baseline).
inline TFigureRuns RepeatRuns(const std::function<double()>& run, int runs = kFigureRuns, bool warmUp = true) {
  if (warmUp) run();
  TFigureRuns values;
  for (int i = 0; i < std::max(runs, kFigureRuns); ++i) values.values.push_back(run());
  return values;
}

// A number with a decimal point whatever the locale (Qt programs take the
// user's, where printf may write a comma).
inline std::string FigureText(double value, int decimals) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return end.ec == std::errc() ? std::string(buffer, end.ptr) : std::string("0");
}

// "name: median" for the results, "name_spread: spread" beside it, and the
// single values as a comment line.
inline void PrintFigure(const char* name, const TFigureRuns& runs, int decimals = 3) {
  std::string all;
  for (double v : runs.values) all += " " + FigureText(v, decimals);
  std::printf("# %s runs:%s\n", name, all.c_str());
  std::printf("%s: %s\n", name, FigureText(runs.Median(), decimals).c_str());
  std::printf("%s_spread: %s\n", name, FigureText(runs.Spread(), decimals).c_str());
  std::fflush(stdout);
}

// Wall-clock milliseconds of one call.
template <typename F>
double MillisOf(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
