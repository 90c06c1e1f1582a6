// dravex-kit.exe watch under Wine, in a Wine prefix of the benchmark's own,
// saved to by writer.exe from the Windows side: Wine keeps its sharing rules
// among Windows programs only, so only a Windows writer is seen holding the
// template while it writes. The time from the writer's word that it closed
// the file to the watch's line of the cut is the probe's wait for the close
// and the cut itself.
#include "bench/wine_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace dravex::bench {
namespace {

namespace fs = std::filesystem;
using namespace dravex::test;
using Clock = std::chrono::steady_clock;

constexpr int kSaves = 20;
constexpr double kGoalMs = 200;
// A loaded machine's Wine now and then refuses to start a program that
// starts at the next try, as the tests under Wine find.
constexpr int kWineAttempts = 4;
// Hang guards only: each line comes within seconds; the first start of a
// new prefix sets it up, which takes longer.
constexpr std::chrono::minutes kLineGuard{2};
constexpr std::chrono::minutes kBootGuard{10};

const char* const kHeld = "t.bmp is held open by another program; waiting";

// Why the figure cannot be taken here, or "" when it can.
std::string Missing() {
  if (!std::string(DRAVEX_BENCH_WINE_MISSING).empty()) return DRAVEX_BENCH_WINE_MISSING;
  for (const char* program :
       {DRAVEX_BENCH_WIN_KIT_EXE, DRAVEX_BENCH_WIN_LAUNCHER, DRAVEX_BENCH_WIN_WRITER}) {
    if (!Exists(program)) return std::string(program) + " is not built";
  }
  return "";
}

ProcessOptions UnderWine(const fs::path& folder) {
  ProcessOptions options;
  options.cwd = folder.string();
  options.unfitted = true;  // the kit's lines as said, whatever their length
  options.environment = {{"WINEPREFIX", DRAVEX_BENCH_WINEPREFIX}, {"WINEDEBUG", "-all"}};
  return options;
}

// Runs a program of Wine's own (the server's commands) with no input or
// output, so that nothing Wine starts keeps a pipe of ours open.
void Quietly(const std::vector<std::string>& argv, const fs::path& folder) {
  ProcessOptions options = UnderWine(folder);
  options.stdin_null = true;
  options.stdout_mode = ProcessOptions::Stdout::kNull;
  options.stderr_into_out = true;
  RunProcess(argv, options);
}

// Sets the prefix up on its first use and has Wine start its services, by
// starting a program through the launcher, with no pipe of ours to inherit.
void Boot(const fs::path& folder) {
  fs::create_directories(DRAVEX_BENCH_WINEPREFIX);
  ProcessOptions options = UnderWine(folder);
  options.stdin_null = true;
  options.stdout_mode = ProcessOptions::Stdout::kNull;
  options.stderr_into_out = true;
  options.timeout = kBootGuard;
  options.environment.emplace_back("DRAVEX_CMDLINE", "dravex-kit.exe --version");
  int exit_code = -1;
  for (int attempt = 1; attempt <= kWineAttempts && exit_code != 0; ++attempt) {
    exit_code = RunProcess({DRAVEX_BENCH_WINE, "launch.exe"}, options).exit_code;
  }
  if (exit_code != 0) {
    throw std::runtime_error("dravex-kit.exe --version under Wine ended with exit code " +
                             std::to_string(exit_code));
  }
}

// Starts a program under Wine, tried again while it ends before its first
// line as a refused start does; the program, and that line in `first`.
std::unique_ptr<BackgroundProcess> Start(const std::vector<std::string>& argv,
                                         const ProcessOptions& options, std::string& first) {
  for (int attempt = 1; attempt <= kWineAttempts; ++attempt) {
    auto process = std::make_unique<BackgroundProcess>(argv, options);
    if (const std::optional<std::string> line = process->ReadLine(kLineGuard)) {
      first = *line;
      return process;
    }
  }
  throw std::runtime_error("Wine did not start " + argv.back() + " in " +
                           std::to_string(kWineAttempts) + " tries");
}

// The watch's next line, its time of day taken off.
std::string WatchLine(BackgroundProcess& watch) {
  const std::optional<std::string> line = watch.ReadLine(kLineGuard);
  if (!line) throw std::runtime_error("the watch wrote no line within two minutes");
  if (line->size() < 9 || (*line)[8] != ' ') {
    throw std::runtime_error("the watch wrote " + *line);
  }
  return line->substr(9);
}

// The line of the watch's next cut, past the word that the template is held,
// which a loaded machine's save may bring.
std::string CutLine(BackgroundProcess& watch) {
  for (;;) {
    const std::string line = WatchLine(watch);
    if (line != kHeld) return line;
  }
}

// The template with every pixel byte inverted: every piece differs.
Bytes Inverted(Bytes picture) {
  const std::size_t pixels = picture[10] | picture[11] << 8 | picture[12] << 16 |
                             static_cast<std::size_t>(picture[13]) << 24;
  for (std::size_t at = pixels; at < picture.size(); ++at) {
    picture[at] = static_cast<std::uint8_t>(~picture[at]);
  }
  return picture;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Measure(const std::string& tmpl, const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(DRAVEX_BENCH_WIN_KIT_EXE, folder / "dravex-kit.exe");
  fs::copy_file(DRAVEX_BENCH_WIN_LAUNCHER, folder / "launch.exe");
  fs::copy_file(DRAVEX_BENCH_WIN_WRITER, folder / "writer.exe");
  const Bytes straight = ReadFile(tmpl);
  WriteFile((folder / "t.bmp").string(), straight);
  WriteFile((folder / "straight.pic").string(), straight);
  WriteFile((folder / "inverted.pic").string(), Inverted(straight));
  Boot(folder);

  ProcessOptions watching = UnderWine(folder);
  watching.stdin_null = true;
  watching.read_output = true;
  watching.environment.emplace_back("DRAVEX_CMDLINE", "dravex-kit.exe watch t.bmp skin");
  std::string first;
  const std::unique_ptr<BackgroundProcess> watch =
      Start({DRAVEX_BENCH_WINE, "launch.exe"}, watching, first);
  if (first.rfind("watching t.bmp: ", 0) != 0) throw std::runtime_error("the watch began " + first);
  if (const std::string line = CutLine(*watch); line != "198 pieces written") {
    throw std::runtime_error("the watch's first cut: " + line);
  }

  ProcessOptions ordering = UnderWine(folder);
  ordering.write_input = true;
  ordering.read_output = true;
  const std::unique_ptr<BackgroundProcess> writer =
      Start({DRAVEX_BENCH_WINE, "writer.exe"}, ordering, first);
  if (first != "ready") throw std::runtime_error("writer.exe began " + first);

  std::vector<double> latency;
  for (int save = 1; save <= kSaves; ++save) {
    const std::string order =
        std::string("write ") + (save % 2 ? "inverted.pic" : "straight.pic") + " t.bmp";
    if (!writer->WriteLine(order)) throw std::runtime_error("writer.exe takes no orders");
    const std::optional<std::string> answer = writer->ReadLine(kLineGuard);
    const Clock::time_point closed = Clock::now();
    if (answer != "closed") {
      throw std::runtime_error(order + ": writer.exe answered " + answer.value_or("nothing"));
    }
    const std::string line = CutLine(*watch);
    latency.push_back(std::chrono::duration<double, std::milli>(Clock::now() - closed).count());
    if (line != "198 pieces written") throw std::runtime_error("save " + order + ": " + line);
  }
  writer->WriteLine("quit");

  const double median = Median(latency);
  std::printf("  close to its line median %7.3f ms  max %7.3f ms\n", median,
              *std::max_element(latency.begin(), latency.end()));
  std::printf("  median           %.3f ms (goal <= %.0f ms)  %s\n", median, kGoalMs,
              median <= kGoalMs ? "PASS" : "MISS");
}

}  // namespace

bool MeasureWineWatch(const std::string& tmpl, const fs::path& work) {
  std::printf("\n[watch under Wine, %d saves in place]\n", kSaves);
  const std::string missing = Missing();
  if (!missing.empty()) {
    std::printf("  skipped: %s\n", missing.c_str());
    return true;
  }
  const fs::path folder = work / "wine-watch";
  bool measured = true;
  try {
    Measure(tmpl, folder);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "run_bench: the watch under Wine: %s\n", error.what());
    measured = false;
  }
  // Every program of the bench's own prefix, the watch among them, ends
  // with its server.
  Quietly({DRAVEX_BENCH_WINESERVER, "-k"}, work);
  Quietly({DRAVEX_BENCH_WINESERVER, "-w"}, work);
  std::fflush(stdout);
  return measured;
}

}  // namespace dravex::bench
