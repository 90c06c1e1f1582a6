// dravex-kit.exe watch under Wine, in a Wine prefix of the benchmark's own,
// saved to by writer.exe from the Windows side: Wine keeps its sharing rules
// among Windows programs only, so only a Windows writer is seen holding the
// template while it writes. The time from the writer's word that it closed
// the file to the watch's line of the cut is the probe's wait for the close
// and the cut itself: for a save that changes one piece, where the watch's
// own asking about the files it keeps is most of the time, and for one that
// changes all 198, in turn.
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

#include "app/layout.h"
#include "bench/figures.h"
#include "support/files.h"
#include "support/process.h"

namespace dravex::bench {
namespace {

namespace fs = std::filesystem;
using namespace dravex::test;
using Clock = std::chrono::steady_clock;

constexpr int kSaves = 20;  // of each kind
constexpr double kMedianGoalMs = 200, kP90GoalMs = 400;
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

// Where a bottom-up 24-bit template's pixels start.
std::size_t PixelsAt(const Bytes& picture) {
  return picture[10] | picture[11] << 8 | picture[12] << 16 |
         static_cast<std::size_t>(picture[13]) << 24;
}

// The template with every pixel byte inverted: every piece differs.
Bytes Inverted(Bytes picture) {
  for (std::size_t at = PixelsAt(picture); at < picture.size(); ++at) {
    picture[at] = static_cast<std::uint8_t>(~picture[at]);
  }
  return picture;
}

// The template with the pixels of its first piece inverted: that piece differs, and no other
// (the watch's line says so, else the figure is refused).
Bytes OnePieceInverted(Bytes picture) {
  const LayoutEntry& piece = SkinLayout[0];
  const std::size_t stride = (static_cast<std::size_t>(kTemplateWidth) * 3 + 3) & ~std::size_t{3};
  for (std::int32_t y = piece.Y; y < piece.Y + piece.Height; ++y) {
    const std::size_t row =
        PixelsAt(picture) + static_cast<std::size_t>(kTemplateHeight - 1 - y) * stride;
    for (std::size_t at = row + static_cast<std::size_t>(piece.X) * 3;
         at < row + static_cast<std::size_t>(piece.X + piece.Width) * 3; ++at) {
      picture[at] = static_cast<std::uint8_t>(~picture[at]);
    }
  }
  return picture;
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
  WriteFile((folder / "one-piece.pic").string(), OnePieceInverted(straight));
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

  // Each round four saves: one piece changed and changed back, then all of them twice.
  struct Order {
    const char* source;
    const char* line;  // the watch's line of its cut
  };
  constexpr Order kRound[] = {{"one-piece.pic", "1 piece written, 197 unchanged"},
                              {"straight.pic", "1 piece written, 197 unchanged"},
                              {"inverted.pic", "198 pieces written"},
                              {"straight.pic", "198 pieces written"}};
  std::vector<double> one, all;
  LoadSpan load;
  for (int save = 0; save < 2 * kSaves; ++save) {
    const Order& step = kRound[save % 4];
    const std::string order = std::string("write ") + step.source + " t.bmp";
    if (!writer->WriteLine(order)) throw std::runtime_error("writer.exe takes no orders");
    const std::optional<std::string> answer = writer->ReadLine(kLineGuard);
    const Clock::time_point closed = Clock::now();
    if (answer != "closed") {
      throw std::runtime_error(order + ": writer.exe answered " + answer.value_or("nothing"));
    }
    const std::string line = CutLine(*watch);
    (save % 4 < 2 ? one : all)
        .push_back(std::chrono::duration<double, std::milli>(Clock::now() - closed).count());
    if (line != step.line) throw std::runtime_error("save " + order + ": " + line);
  }
  load.End();
  writer->WriteLine("quit");

  PrintLatency("one piece", one, kMedianGoalMs, kP90GoalMs, load);
  PrintLatency("all 198", all, kMedianGoalMs, kP90GoalMs, load);
  PrintRatios("all / one", Ratios(all, one), load);
}

}  // namespace

bool MeasureWineWatch(const std::string& tmpl, const fs::path& work) {
  std::printf("\n[watch under Wine, %d saves in place of each kind]\n", kSaves);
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
