/*
 * Sets the order in which programs run within a round, samples the system load, and reduces each
 * series of measurements to the order statistics that the print functions show. Those functions
 * all go through SpreadOf, which throws on an empty series, so a figure needs at least one round.
 * PrintRatio and PrintLatency return the same verdict they print.
 */
#include "bench/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace dravex::bench {

// Needs a count of at least 1 and a turn below it. With 4 programs round 0 runs 0, 1, 3, 2 and
// round 1 runs 1, 2, 0, 3. With 3 programs round 0 runs 0, 1, 2 and round 3, the first of the
// backward block, runs 2, 1, 0.
std::size_t InTurn(int round, std::size_t turn, std::size_t count) {
  const auto r = static_cast<std::size_t>(round) % (2 * count);
  // With an odd count every second block of `count` rounds runs backwards: Williams' orders
  // alone are balanced only for an even count.
  const std::size_t t = count % 2 == 1 && r >= count ? count - 1 - turn : turn;
  // The first order is 0, 1, n-1, 2, n-2, ...; each round adds one to every program's number.
  const std::size_t first = t == 0 ? 0 : t % 2 == 1 ? (t + 1) / 2 : count - t / 2;
  return (first + r) % count;
}

double LoadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return -1;
  double load = -1;
  if (std::fscanf(file, "%lf", &load) != 1) load = -1;
  std::fclose(file);
  return load;
}

// A negative load reads as "unknown", which is also what the end shows until End has been called.
std::string LoadSpan::Text() const {
  auto text = [](double load) {
    if (load < 0) return std::string("unknown");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", load);
    return std::string(buffer);
  };
  return "load " + text(start_) + " to " + text(end_);
}

// Takes the series by value, so sorting leaves the caller's in round order, which Ratios needs to
// pair two series by index.
Spread SpreadOf(std::vector<double> series) {
  if (series.empty()) throw std::logic_error("a figure of no rounds");
  std::sort(series.begin(), series.end());
  const std::size_t n = series.size();
  Spread spread;
  spread.median = n % 2 ? series[n / 2] : (series[n / 2 - 1] + series[n / 2]) / 2;
  // Nearest rank: the ceil(0.9 n)-th smallest.
  const auto rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(n)));
  // The rank counts from 1: 12 rounds give ceil(10.8) = 11, the element at index 10. With fewer
  // than ten rounds the rank equals n, so the 90th percentile is the maximum.
  spread.p90 = series[std::max<std::size_t>(rank, 1) - 1];
  spread.min = series.front();
  spread.max = series.back();
  return spread;
}

std::vector<double> Ratios(const std::vector<double>& numerator,
                           const std::vector<double>& denominator) {
  // Series of different lengths cannot come from the same rounds, so they are refused before an
  // index could run past the shorter one.
  if (numerator.size() != denominator.size()) throw std::logic_error("unpaired series");
  std::vector<double> ratios(numerator.size());
  for (std::size_t i = 0; i < ratios.size(); ++i) ratios[i] = numerator[i] / denominator[i];
  return ratios;
}

const char* Verdict(bool pass) { return pass ? "PASS" : "MISS"; }

void PrintTimes(const std::string& label, const std::vector<double>& ms) {
  const Spread s = SpreadOf(ms);
  std::printf("  %-16s median %9.3f ms  p90 %9.3f ms  range %9.3f to %9.3f ms\n", label.c_str(),
              s.median, s.p90, s.min, s.max);
}

void PrintRatios(const std::string& label, const std::vector<double>& ratios,
                 const LoadSpan& load) {
  const Spread s = SpreadOf(ratios);
  std::printf("  %-16s median %.3f  p90 %.3f (no goal)  range %.3f to %.3f, %zu rounds, %s\n",
              label.c_str(), s.median, s.p90, s.min, s.max, ratios.size(), load.Text().c_str());
}

bool PrintRatio(const std::string& label, const std::vector<double>& ratios, double goal,
                const LoadSpan& load, bool strict) {
  const Spread s = SpreadOf(ratios);
  // Both statistics must meet the goal, and they are compared unrounded: a median of 1.0004
  // against a goal of 1.00 is a MISS although it prints as 1.000.
  const bool pass = strict ? s.median < goal && s.p90 < goal : s.median <= goal && s.p90 <= goal;
  std::printf(
      "  %-16s median %.3f  p90 %.3f (goal %s %.2f)  %s  range %.3f to %.3f, %zu rounds, %s\n",
      label.c_str(), s.median, s.p90, strict ? "<" : "<=", goal, Verdict(pass), s.min, s.max,
      ratios.size(), load.Text().c_str());
  return pass;
}

bool PrintLatency(const std::string& label, const std::vector<double>& ms, double median_goal,
                  double p90_goal, const LoadSpan& load) {
  const Spread s = SpreadOf(ms);
  // The median and the 90th percentile each have their own goal, and a value equal to its goal
  // passes. The line shows the goals in whole milliseconds, but the test uses them as given.
  const bool pass = s.median <= median_goal && s.p90 <= p90_goal;
  std::printf(
      "  %-16s median %.3f ms  p90 %.3f ms (goal <= %.0f, <= %.0f ms)  %s  range %.3f to %.3f "
      "ms, %zu saves, %s\n",
      label.c_str(), s.median, s.p90, median_goal, p90_goal, Verdict(pass), s.min, s.max, ms.size(),
      load.Text().c_str());
  return pass;
}

}  // namespace dravex::bench
