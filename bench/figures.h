// How the benchmark turns runs into figures and verdicts. A figure is measured in rounds: its
// programs run in turn within each round, so that a ratio is taken between runs a moment
// apart, and the machine's drift and load fall on both sides of it alike. A verdict is the
// median and the 90th percentile of a figure's rounds against its goal, printed with the load
// the machine had while it was measured; a maximum is printed, never judged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dravex::bench {

// Which of `count` programs runs `turn`-th in `round`, the orders of a balanced Latin square
// (Williams' design): over every 2 x `count` rounds each program runs in every place of a round
// equally often, and right after each other program equally often. A program may leave the
// system work to do (files to write back, pages to free) that slows the one after it; turning
// one order from round to round would have each program always follow the same one and pay
// for it alone.
std::size_t InTurn(int round, std::size_t turn, std::size_t count);

// The system's load average over the last minute (/proc/loadavg's first field); a negative
// value where it cannot be read.
double LoadAverage();

// The load average at a figure's start and, once End has been called, at its end.
class LoadSpan {
 public:
  LoadSpan() : start_(LoadAverage()) {}
  void End() { end_ = LoadAverage(); }
  // "load 2.24 to 2.50" (the one-minute average at the start and at the end).
  std::string Text() const;

 private:
  double start_, end_ = -1;
};

// A series' order statistics. The 90th percentile is the nearest rank: the value that 90 % of
// the series is at or below.
struct Spread {
  double median = 0, p90 = 0, min = 0, max = 0;
};
Spread SpreadOf(std::vector<double> series);

// The per-round ratios numerator[i] / denominator[i] of two series taken in the same rounds.
std::vector<double> Ratios(const std::vector<double>& numerator,
                           const std::vector<double>& denominator);

const char* Verdict(bool pass);

// Prints a series of times: "  LABEL  median 4.123 ms  p90 4.500 ms  range 3.900 to 6.000 ms".
void PrintTimes(const std::string& label, const std::vector<double>& ms);

// Prints a figure of paired ratios that has no goal: their median, 90th percentile and range.
void PrintRatios(const std::string& label, const std::vector<double>& ratios, const LoadSpan& load);

// Prints a figure of paired ratios and its verdict: the median and the 90th percentile of the
// per-round ratios, each at most `goal` (or below it where `strict`), and its range, with the
// load it was measured at. True when it passes.
bool PrintRatio(const std::string& label, const std::vector<double>& ratios, double goal,
                const LoadSpan& load, bool strict = false);

// Prints a figure of latencies and its verdict: a median at most `median_goal` and a 90th
// percentile at most `p90_goal` ms; the maximum is printed only. True when it passes.
bool PrintLatency(const std::string& label, const std::vector<double>& ms, double median_goal,
                  double p90_goal, const LoadSpan& load);

}  // namespace dravex::bench
