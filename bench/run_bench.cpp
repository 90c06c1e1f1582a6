// Times dravex against the floor program (the least work a run cannot avoid) and measures its
// peak memory, for each kind of template in kKinds.
//
// Usage: run_bench DRAVEX FLOOR [--rounds N] [--kit DRAVEX_KIT [--polling-kit PATH]]
//
// Every time is measured in rounds (N, at least 20): within a round the programs compared run
// one after the other, in an order that changes from round to round, and a ratio is taken
// within each round (bench/figures.h). A goal on a ratio is met when both the median and the
// 90th percentile of the per-round ratios meet it; a goal on a latency names a median and a
// 90th percentile of its own. Each figure is printed with its range and the one-minute load average
// at its start and end; a maximum is printed, never judged.
//
// Goals: dravex's time within 1.2 x the floor's (each other BMP kind within 1.2 x the 24-bit
// one's); its peak RSS less the fixed footprint of the process (dravex run without arguments)
// within the template's 24-bit pixel bytes + 1 MiB. With the kit: check writing its page within
// 2 x check alone; check working out the pieces still to paint within 1.5 x check without it,
// timed in-process; the watch's time from a save (in place, or a new file renamed over the
// template) to its line within a median of 50 ms and a 90th percentile of 100 ms (each save
// paired with the floor's cut of the same picture, whose difference is printed as a figure),
// and in an idle minute at most 10 ms of processor time and 5 voluntary context switches; under
// Wine, where the cross build and Wine are there, the same from a Windows writer's close, for a
// save changing one piece and one changing all 198, within a median of 200 ms and a 90th
// percentile of 400 ms each. With --polling-kit (dravex_interrupted_run), the same watch where
// the system sends no notices: its time from a save to its line, and its processor time idle
// for a minute (figures, no goal).
// PNG templates that ImageMagick saves (RGB, 8 bits), a painted one of the template's size and a
// scan's grain over gradients of 10 times its width and height (about 70 % of its stored rows):
// dravex's time within 1.15 x the floor's and below both Pillow's and ImageMagick's cutting the
// same pieces, its net peak RSS within the 24-bit pixel bytes, two stored rows and 1 MiB.
// The author's working files of the painted picture (layered_templates.h): a PSD whose merged
// picture is PackBits, cut within 1.15 x the floor's reading of it; the same PSD with 100 MB of
// layers, within 1.05 x dravex's time without them; both within a net peak RSS of the 24-bit
// pixel bytes + 1 MiB; a Krita archive of ImageMagick's PNG of it, within 1.15 x the floor's
// reading of the zip's directory and inflating of that PNG into its PNG reading, its net peak
// RSS printed against its PNG's budget; beside them, the PSD's time against the 24-bit BMP's of
// the same picture (a figure, no goal), the reading's share apart from the writing's. Their runs
// are a few tens of milliseconds: a turn of them is the median of three runs in a row, and all
// of them write into one skin folder.
// Misses are printed, not fatal: the exit code is 1 only when a run fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/layout.h"
#include "bench/figures.h"
#include "bench/layered_templates.h"
#include "bench/wine_watch.h"
#include "bitmap/bitmap.h"
#include "kit/commands/commands.h"
#include "kit/render/guide.h"
#include "support/bmp_builder.h"
#include "support/files.h"
#include "support/png_builder.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using dravex::TBitmap;
using namespace dravex::test;
using namespace dravex::bench;

constexpr int kDefaultRounds = 41;
// Fewer rounds would leave a median and a 90th percentile that the next run does not repeat.
constexpr int kMinRounds = 20;
constexpr int kBaselineRuns = 5;
constexpr double kTimeGoal = 1.2;
constexpr double kPageGoal = 2.0;
constexpr double kPaintLeftGoal = 1.5;

// A template kind writes the benchmark picture in its own encoding. Every kind encodes the
// same picture, so every kind's skin must equal the floor's, which is cut from the 24-bit one.
struct TemplateKind {
  const char* name;  // printed, and names the files
  void (*write)(const TBitmap& picture, const std::string& path);
};

// The 8-bit value a 5-bit channel value scales to, as the reader scales it.
std::uint8_t Scale5(unsigned v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); }

// 64 colours whose channels are all 5-bit values scaled up, in horizontal runs of 8 pixels,
// so that the picture fits a palette, RLE8 and 5-5-5 bits without loss.
Rgb ColourOf(unsigned c) { return {Scale5(c * 7 % 32), Scale5(c / 32 * 31), Scale5(c % 32)}; }
unsigned IndexAt(int x, int y) { return static_cast<unsigned>(x / 8 + y / 4 * 3) % 64; }
Rgb PictureAt(int x, int y) { return ColourOf(IndexAt(x, y)); }

// A template-sized BMP file with a 40-byte info header, the full colour table for the bit count
// and the stored pixels.
Bytes BmpFile(int bits, std::uint32_t compression, const Bytes& table, const Bytes& pixels) {
  BmpFields f;
  f.width = dravex::kTemplateWidth;
  f.height = dravex::kTemplateHeight;
  f.bit_count = static_cast<std::uint16_t>(bits);
  f.compression = compression;
  f.size_image = static_cast<std::uint32_t>(pixels.size());
  f.colour_table = table;
  f.pixels = pixels;
  return BuildBmp(f);
}

// The 64 colours, then black.
Bytes Palette() {
  std::vector<Rgb> colours(256);
  for (unsigned c = 0; c < 64; ++c) colours[c] = ColourOf(c);
  return ColourTable(colours);
}

void Write24(const TBitmap& picture, const std::string& path) { picture.SaveToFile(path); }

void Write8(const TBitmap&, const std::string& path) {
  const Bytes pixels = IndexRows(dravex::kTemplateWidth, dravex::kTemplateHeight, 8, IndexAt);
  WriteFile(path, BmpFile(8, dravex::kCompressionRgb, Palette(), pixels));
}

// Runs of equal indices, an end of line after every row, an end of bitmap at the close.
void WriteRle8(const TBitmap&, const std::string& path) {
  const int w = dravex::kTemplateWidth, h = dravex::kTemplateHeight;
  Bytes codes;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w;) {
      const unsigned index = IndexAt(x, y);
      int run = 1;
      while (x + run < w && run < 255 && IndexAt(x + run, y) == index) ++run;
      codes.push_back(static_cast<std::uint8_t>(run));
      codes.push_back(static_cast<std::uint8_t>(index));
      x += run;
    }
    codes.push_back(0);
    codes.push_back(y == 0 ? 1 : 0);
  }
  WriteFile(path, BmpFile(8, dravex::kCompressionRle8, Palette(), codes));
}

void Write16(const TBitmap&, const std::string& path) {
  auto five = [](std::uint8_t value) {
    std::uint32_t v = 0;
    while (Scale5(v) != value) ++v;
    return v;
  };
  auto word = [&](int x, int y) {
    const Rgb c = PictureAt(x, y);
    return (five(c.r) << 10) | (five(c.g) << 5) | five(c.b);
  };
  const Bytes pixels = WordRows(dravex::kTemplateWidth, dravex::kTemplateHeight, 2, word);
  WriteFile(path, BmpFile(16, dravex::kCompressionRgb, {}, pixels));
}

// The 24-bit kind comes first: the others are measured against it.
constexpr TemplateKind kKinds[] = {
    {"24-bit", Write24},
    {"8-bit", Write8},
    {"RLE8", WriteRle8},
    {"16-bit", Write16},
};
constexpr std::size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

struct RunResult {
  double ms = 0;
  long peak_kib = 0;  // ru_maxrss: KiB on Linux
};

std::string work_folder;  // kept on failure, for a look at what the runs left
// The watches running now, killed on failure so that none goes on changing the work folder.
std::vector<int> running_watches;
// --polling-kit: a program that runs the watch as dravex-kit does and, with
// DRAVEX_NO_NOTICES=1, as where the system sends no word of saves (dravex_interrupted_run);
// empty: that watch is not measured. Beside the work folder, so that main's kit section stays
// as it is.
std::string polling_kit;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "run_bench: %s\n", what.c_str());
  for (const int pid : running_watches) kill(pid, SIGKILL);
  if (!work_folder.empty()) std::fprintf(stderr, "work folder kept: %s\n", work_folder.c_str());
  std::exit(1);
}

std::string DescribeExit(int exit_code) {
  if (exit_code >= 1000) return "killed by signal " + std::to_string(exit_code - 1000);
  return "exited " + std::to_string(exit_code);
}

// One run of `args`; dies unless it exits with `expected`.
RunResult Run(const std::vector<std::string>& args, int expected = 0) {
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const dravex::test::ProcessResult run = dravex::test::RunProcess(args);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (run.exit_code != expected) {
    std::string command;
    for (const std::string& a : args) command += " " + a;
    Die("expected exit " + std::to_string(expected) + ", " + DescribeExit(run.exit_code) + ":" +
        command);
  }
  return {(end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6,
          static_cast<long>(run.peak_bytes / 1024)};
}

// Guards the comparison: a floor that wrote other bytes would not be doing the same work.
void CheckSameSkin(const std::string& skin, const std::string& floor_skin) {
  for (const dravex::LayoutEntry& e : dravex::SkinLayout) {
    const std::string ours = PieceFile(skin, e.Name), floors = PieceFile(floor_skin, e.Name);
    if (!Exists(ours) || !Exists(floors) || ReadFile(ours) != ReadFile(floors)) {
      Die("dravex and floor differ in " + fs::path(ours).lexically_relative(skin).string());
    }
  }
}

// Runs `write` in a child process and dies with `what` unless it succeeds: a child's ru_maxrss
// counts the pages it inherits from this process, and the allocator may keep a picture's freed
// pages here, which would inflate the baseline.
void InChild(const std::function<void()>& write, const std::string& what) {
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    try {
      write();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("cannot write " + what);
  }
}

void WriteTemplates(const fs::path& work, const std::string& floor_template) {
  InChild(
      [&] {
        const TBitmap picture = Picture(dravex::kTemplateWidth, dravex::kTemplateHeight, PictureAt);
        picture.SaveToFile(floor_template);
        for (const TemplateKind& kind : kKinds) {
          kind.write(picture, (work / (std::string(kind.name) + ".bmp")).string());
        }
      },
      "the templates in " + work.string());
}

struct Options {
  int rounds = kDefaultRounds;
  std::string kit;  // empty: the kit is not measured
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  bool good = argc >= 3;
  for (int i = 3; good && i < argc; i += 2) {
    const std::string option = argv[i];
    good = i + 1 < argc;
    if (!good) break;
    if (option == "--rounds") {
      char* end = nullptr;
      const long rounds = std::strtol(argv[i + 1], &end, 10);
      good = *end == '\0' && rounds >= kMinRounds && rounds <= 100000;
      options.rounds = static_cast<int>(rounds);
    } else if (option == "--kit") {
      options.kit = fs::absolute(argv[i + 1]).string();
    } else if (option == "--polling-kit") {
      polling_kit = fs::absolute(argv[i + 1]).string();
    } else {
      good = false;
    }
  }
  if (good && (polling_kit.empty() || !options.kit.empty())) return options;
  std::fprintf(stderr,
               "Usage: run_bench DRAVEX FLOOR [--rounds N] [--kit DRAVEX_KIT [--polling-kit "
               "PATH]]\n(N from %d, %d without --rounds)\n",
               kMinRounds, kDefaultRounds);
  std::exit(1);
}

// check alone against check writing its page, on the 24-bit template, side by side: a new page
// (the old one removed before the run, untimed), as a command without --force writes it, and
// one written over the last with --force, which adds the system's dropping of the old file.
void MeasurePage(const std::string& kit, const std::string& tmpl, const fs::path& work,
                 int rounds) {
  const std::string page = (work / "page.html").string();
  std::vector<double> alone, fresh, replaced;
  LoadSpan load;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 3; ++turn) {
      switch (InTurn(round, static_cast<std::size_t>(turn), 3)) {
        case 0: alone.push_back(Run({kit, "check", tmpl}).ms); break;
        case 1:
          fs::remove(page);
          fresh.push_back(Run({kit, "check", tmpl, "--map", page}).ms);
          break;
        default: replaced.push_back(Run({kit, "check", tmpl, "--map", page, "--force"}).ms);
      }
    }
  }
  load.End();
  std::printf("\n[check page, %ju bytes]\n", static_cast<std::uintmax_t>(fs::file_size(page)));
  PrintTimes("check alone", alone);
  PrintTimes("new page", fresh);
  PrintTimes("page over old", replaced);
  PrintRatio("new / alone", Ratios(fresh, alone), kPageGoal, load);
  PrintRatios("over old / alone", Ratios(replaced, alone), load);
}

// check in this process with the pieces still to paint worked out and without, side by side, on
// the guide (every piece's pixels compared to the end) and on the benchmark picture (painted
// everywhere): the comparison's own cost, apart from starting a program. A check takes a
// fraction of a millisecond, so that one preempted call would be most of a turn: each turn times
// kChecksPerTurn calls in a row, and its time is their mean.
constexpr int kChecksPerTurn = 10;
void MeasurePaintLeft(const std::string& tmpl, const fs::path& work, int rounds) {
  const std::string guide = (work / "guide.bmp").string();
  dravex::kit::RenderGuide().SaveToFile(guide);
  std::printf("\n[check, the pieces still to paint worked out (in-process)]\n");
  for (const auto& [name, path] : {std::pair<const char*, std::string>{"guide", guide},
                                   std::pair<const char*, std::string>{"painted", tmpl}}) {
    std::vector<double> with, without;
    LoadSpan load;
    for (int round = 0; round < rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool paint = InTurn(round, static_cast<std::size_t>(turn), 2) == 0;
        const auto start = std::chrono::steady_clock::now();
        for (int call = 0; call < kChecksPerTurn; ++call) {
          std::ostringstream out, err;
          dravex::kit::Check(path, {}, out, err, paint);
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        (paint ? with : without).push_back(ms / kChecksPerTurn);
      }
    }
    load.End();
    PrintTimes(std::string(name) + " without", without);
    PrintTimes(std::string(name) + " with", with);
    PrintRatio(std::string(name) + " ratio", Ratios(with, without), kPaintLeftGoal, load);
  }
}

// Processor time (user and system) and voluntary context switches a process has used so far,
// summed over every thread it has now (/proc/PID/task/*/stat and status), so that none is
// missed in a thread of its own.
struct Usage {
  double cpu_ms = 0;
  long long switches = 0;
};

std::string ReadProcFile(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) Die("cannot read " + path.string());
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  std::fclose(file);
  if (text.empty()) Die("cannot read " + path.string());
  return text;
}

Usage UsageOf(int pid) {
  Usage usage;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
    const fs::path stat_path = task.path() / "stat";
    const std::string stat = ReadProcFile(stat_path);
    // Fields 14 and 15, counted after the command's closing parenthesis (field 2).
    const std::size_t at = stat.rfind(')');
    unsigned long long user = 0, system = 0;
    if (at == std::string::npos || at + 2 >= stat.size() ||
        std::sscanf(stat.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                    &user, &system) != 2) {
      Die("cannot read " + stat_path.string());
    }
    usage.cpu_ms +=
        static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const fs::path status_path = task.path() / "status";
    const std::string status = ReadProcFile(status_path);
    const std::string field = "\nvoluntary_ctxt_switches:";
    const std::size_t found = status.find(field);
    if (found == std::string::npos) Die("cannot read " + status_path.string());
    usage.switches += std::strtoll(status.c_str() + found + field.size(), nullptr, 10);
  }
  if (error) Die("cannot list " + tasks.string());
  return usage;
}

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

constexpr double kWatchMedianGoal = 50, kWatchP90Goal = 100;  // ms, save to its line
constexpr double kIdleCpuGoal = 10;                           // ms in the idle minute
constexpr long long kIdleSwitchGoal = 5;                      // voluntary, in the idle minute
constexpr std::chrono::minutes kGuard{1};

// A watch under measurement, on its own template in its own folder, so that no other watch's
// files wake it. Every line that is not the one cut of all the pieces a save asks for is kept
// for the report: a save cut twice, late, in part or not at all is told, not hidden in a figure.
class WatchRun {
 public:
  WatchRun(const std::string& program, const fs::path& folder, const Bytes& first,
           const std::vector<std::pair<std::string, std::string>>& environment)
      : template_(Prepare(folder, first)),
        process_({program, "watch", template_, (folder / "skin").string()},
                 OptionsWith(environment)) {
    running_watches.push_back(process_.Pid());
  }

  const std::string& Template() const { return template_; }
  int Pid() const { return process_.Pid(); }
  const std::vector<std::string>& OtherLines() const { return other_; }

  // Its start line, once its first cut has followed.
  std::string Start() {
    const std::optional<std::string> line = process_.ReadLine(kGuard);
    if (!line) Die("the watch did not start");
    CutLine("at the start");
    return *line;
  }

  // The next line that reports a cut, past the word of waiting; every other line on the way is
  // kept, as said `when`.
  std::string CutLine(const std::string& when) {
    for (;;) {
      const std::optional<std::string> line = process_.ReadLine(kGuard);
      if (!line) {
        if (const std::optional<int> exit_code = process_.Ended()) {
          Die("the watch " + DescribeExit(*exit_code));
        }
        Die("the watch wrote no line within a minute");
      }
      if (line->find(" written") != std::string::npos) return *line;
      Keep(when, *line);
    }
  }

  // Every line the watch writes within `ms` is kept: a second or late cut of the last save.
  void Hear(double ms, const std::string& when) {
    const double end = NowMs() + ms;
    for (;;) {
      // At least 2 ms: a shorter guard rounds down to none, and reads nothing from the pipe.
      const auto guard = std::chrono::milliseconds(std::max(2LL, std::llround(end - NowMs())));
      const std::optional<std::string> line = process_.ReadLine(guard);
      if (!line) return;
      Keep(when, *line);
    }
  }

  void Keep(const std::string& when, const std::string& line) {
    other_.push_back(when + ": " + line);
  }

  // Ends it with an interrupt, as Ctrl+C does, and waits for the end of its output.
  void Stop() {
    process_.Signal(SIGINT);
    while (process_.ReadLine(kGuard)) {
    }
    std::erase(running_watches, process_.Pid());
  }

 private:
  static std::string Prepare(const fs::path& folder, const Bytes& first) {
    fs::create_directories(folder);
    const std::string path = (folder / "watched.bmp").string();
    WriteFile(path, first);
    return path;
  }

  static ProcessOptions OptionsWith(
      const std::vector<std::pair<std::string, std::string>>& environment) {
    ProcessOptions options;
    options.stdin_null = true;
    options.read_output = true;
    options.unfitted = true;  // the kit's lines as said, whatever their length
    options.environment = environment;
    return options;
  }

  const std::string template_;
  BackgroundProcess process_;
  std::vector<std::string> other_;
};

enum class SaveStyle { kInPlace, kRenamed };

const char* StyleName(SaveStyle style) {
  return style == SaveStyle::kInPlace ? "in place" : "renamed over";
}

// Saves `bytes` as the template in the style; returns when the save's last call returned.
double Save(const std::string& path, const Bytes& bytes, SaveStyle style) {
  if (style == SaveStyle::kInPlace) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) Die("cannot open " + path);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) Die("cannot write " + path);
      done += static_cast<std::size_t>(wrote);
    }
    if (::close(fd) != 0) Die("cannot close " + path);
    return NowMs();
  }
  const std::string next = path + ".new";
  WriteFile(next, bytes);
  if (::rename(next.c_str(), path.c_str()) != 0) Die("cannot rename " + next);
  return NowMs();
}

// One save, timed from its last call to the watch's line of its cut.
double TimedSave(WatchRun& watch, const Bytes& picture, SaveStyle style, int save) {
  const std::string name = "save " + std::to_string(save) + ", " + StyleName(style);
  // The second before each save hears any second or late cut of the last one, which would
  // otherwise be timed as this one's; the rest puts the saves anywhere between two of a polling
  // watch's polls, as an author's fall.
  watch.Hear(1000 + save * 37 % 250, "before " + name);
  const double saved = Save(watch.Template(), picture, style);
  const std::string line = watch.CutLine(name);
  const double ms = NowMs() - saved;
  if (!line.ends_with(" " + std::to_string(std::size(dravex::SkinLayout)) + " pieces written")) {
    watch.Keep(name, line);
  }
  return ms;
}

void PrintIdle(const Usage& used, double seconds) {
  std::printf("  idle processor   %.1f ms in %.1f s", used.cpu_ms, seconds);
}

void PrintOtherLines(const WatchRun& watch) {
  if (watch.OtherLines().empty()) {
    std::printf("  other lines      none\n");
    return;
  }
  std::printf("  other lines      %zu:\n", watch.OtherLines().size());
  for (const std::string& line : watch.OtherLines()) std::printf("    %s\n", line.c_str());
}

// dravex-kit watch on the 24-bit template: the time from a save's end to the watch's line of its
// cut, for a save in place (the template opened, truncated, written and closed) and for a new
// file renamed over it, the styles in turn and two pictures in turn, so that every piece
// changes; each save paired with the floor's cut of the same template right after it, for the
// time the watch takes beyond the least a cut needs. Then the processor time and voluntary
// context switches of an idle minute. With --polling-kit, the same of the watch where the
// system sends no notices (renamed saves only).
void MeasureWatch(const std::string& kit, const std::string& floor, const std::string& tmpl,
                  const fs::path& work, int rounds) {
  const Bytes pictures[2] = {
      ReadFile(tmpl), Bmp24(dravex::kTemplateWidth, dravex::kTemplateHeight, [](int x, int y) {
        const Rgb c = PictureAt(x, y);
        return Rgb{c.b, c.r, c.g};
      })};
  const int saves = std::max(rounds / 2, 20);

  WatchRun watch(kit, work / "watch", pictures[0], {});
  watch.Start();
  // Outside the watch's folder, so that the floor's pieces wake no watch.
  const std::string floor_skin = (work / "watch-floor-skin").string();
  std::vector<double> in_place, renamed, in_place_beyond, renamed_beyond;
  LoadSpan load;
  // In turn, so that drift and cache effects fall on both styles alike.
  for (int save = 1; save <= 2 * saves; ++save) {
    const SaveStyle style = save % 2 == 1 ? SaveStyle::kInPlace : SaveStyle::kRenamed;
    const double ms = TimedSave(watch, pictures[save % 2], style, save);
    const double floor_ms = Run({floor, watch.Template(), floor_skin}).ms;
    (style == SaveStyle::kInPlace ? in_place : renamed).push_back(ms);
    (style == SaveStyle::kInPlace ? in_place_beyond : renamed_beyond).push_back(ms - floor_ms);
  }
  load.End();

  // Started only now, so that it polls during none of the other watch's saves.
  std::optional<WatchRun> polling;
  std::vector<double> polled;
  if (!polling_kit.empty()) {
    polling.emplace(polling_kit, work / "watch-polling", pictures[0],
                    std::vector<std::pair<std::string, std::string>>{{"DRAVEX_NO_NOTICES", "1"}});
    const std::string start = polling->Start();
    if (start.find("4 times a second") == std::string::npos) {
      Die("the watch without notices does not say that it polls: " + start);
    }
    for (int save = 1; save <= saves; ++save) {
      polled.push_back(TimedSave(*polling, pictures[save % 2], SaveStyle::kRenamed, save));
    }
  }

  // Both idle minutes at once: each watch is on a folder of its own, so neither hears of the
  // other, and an idle watch is asleep in the system. First a few seconds for any late line of
  // the last saves, which would not be idle.
  watch.Hear(3000, "after the last save");
  if (polling) polling->Hear(2, "after the last save");
  const Usage before = UsageOf(watch.Pid());
  const Usage polling_before = polling ? UsageOf(polling->Pid()) : Usage{};
  const double idle_start = NowMs();
  LoadSpan idle_load;
  ::sleep(60);
  idle_load.End();
  const Usage after = UsageOf(watch.Pid());
  const Usage polling_after = polling ? UsageOf(polling->Pid()) : Usage{};
  const double idle_s = (NowMs() - idle_start) / 1e3;
  watch.Hear(2, "in the idle minute");
  if (polling) polling->Hear(2, "in the idle minute");
  watch.Stop();
  if (polling) polling->Stop();

  const Usage idle{after.cpu_ms - before.cpu_ms, after.switches - before.switches};
  std::printf("\n[watch, %d saves of each style]\n", saves);
  PrintLatency("in place", in_place, kWatchMedianGoal, kWatchP90Goal, load);
  PrintLatency("renamed over", renamed, kWatchMedianGoal, kWatchP90Goal, load);
  PrintTimes("in place - floor", in_place_beyond);
  PrintTimes("renamed - floor", renamed_beyond);
  PrintIdle(idle, idle_s);
  std::printf(" (goal <= %.0f ms)  %s\n", kIdleCpuGoal, Verdict(idle.cpu_ms <= kIdleCpuGoal));
  std::printf("  idle switches    %lld voluntary (goal <= %lld)  %s\n", idle.switches,
              kIdleSwitchGoal, Verdict(idle.switches <= kIdleSwitchGoal));
  std::printf("  idle minute      %s\n", idle_load.Text().c_str());
  PrintOtherLines(watch);

  if (!polling) return;
  const Usage polling_idle{polling_after.cpu_ms - polling_before.cpu_ms,
                           polling_after.switches - polling_before.switches};
  std::printf("\n[watch without notices, polling, %d saves]\n", saves);
  PrintTimes(StyleName(SaveStyle::kRenamed), polled);
  PrintIdle(polling_idle, idle_s);
  std::printf("\n  idle switches    %lld voluntary\n", polling_idle.switches);
  PrintOtherLines(*polling);
}

// The PNG templates: dravex beside the floor (which reads in blocks, inflates, un-filters and
// writes, nothing more) and beside Pillow and ImageMagick cutting the same file into the same
// pieces, one process each, for a template-sized picture as an author paints one and a
// picture 10 times as wide and high of a scan's grain, whose image data is most of the work.
constexpr double kPngTimeGoal = 1.15;

// The PNG templates' picture, as an author paints one: the benchmark picture's blocks under a
// smooth light, down every 32 rows and across every 64 columns, with a brush grain on every
// other block. It has thousands of colours, so that ImageMagick saves it as RGB, where it
// would give the 64 colours of the BMP kinds a palette.
Rgb PaintedAt(int x, int y) {
  const Rgb base = PictureAt(x, y);
  const int light = y % 32 * 2 + x % 64 / 8;
  const int grain =
      IndexAt(x, y) % 2
          ? static_cast<int>(
                (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u) % 7)
          : 0;
  auto paint = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255, v * 3 / 4 + light + grain));
  };
  return {paint(base.r), paint(base.g), paint(base.b)};
}

constexpr int kLargeWidth = dravex::kTemplateWidth * 10,
              kLargeHeight = dravex::kTemplateHeight * 10;

// The large picture, as a scanned or photographed one: three gradients across it (red to the
// right, green downward, blue along the diagonal) under a grain of noise of 32 levels in every
// channel, so that ImageMagick's PNG of it is about 70 % of its stored rows, as a photograph's
// is. Flat areas or a tile compress to a few per cent, which inflate reads much faster than a
// photograph's data: the figure would not be a large template's.
Rgb ScanAt(int x, int y) {
  // A well-mixed hash of the pixel's place (Wellons' lowbias32): one byte of it a channel.
  std::uint32_t h = static_cast<std::uint32_t>(y) * kLargeWidth + static_cast<std::uint32_t>(x);
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  auto channel = [&](int gradient, int byte) {
    const int noise = static_cast<int>(h >> (8 * byte) & 31) - 16;
    return static_cast<std::uint8_t>(std::clamp(gradient + noise, 0, 255));
  };
  const int red = x * 255 / (kLargeWidth - 1), green = y * 255 / (kLargeHeight - 1);
  return {channel(red, 0), channel(green, 1), channel(255 - (red + green) / 2, 2)};
}

struct PngSize {
  int width, height;
  Rgb (*picture)(int x, int y);
};
constexpr PngSize kPngSizes[] = {{dravex::kTemplateWidth, dravex::kTemplateHeight, PaintedAt},
                                 {kLargeWidth, kLargeHeight, ScanAt}};

// An RGB PNG of the picture whose rows take the five filter types in turn, its image data
// split over many IDAT chunks: ImageMagick's adaptive choice leaves some filters out, and puts
// all the data in few chunks.
Bytes EveryFilterPng(int width, int height, const PixelFn& pixel) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  Bytes raw, above(row_bytes, 0), row(row_bytes);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      std::uint8_t* p = &row[static_cast<std::size_t>(x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
    const int filter = y % 5;
    raw.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= 3 ? row[i - 3] : 0, b = above[i], c = i >= 3 ? above[i - 3] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      raw.push_back(static_cast<std::uint8_t>(row[i] - predicted[filter]));
    }
    above.swap(row);
  }
  const Bytes packed = Deflated(raw);
  std::vector<PngChunk> chunks = {
      Ihdr(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8, 2)};
  constexpr std::size_t kIdatBytes = 5000;
  for (std::size_t at = 0; at < packed.size(); at += kIdatBytes) {
    const auto from = packed.begin() + static_cast<std::ptrdiff_t>(at);
    const std::size_t count = std::min(kIdatBytes, packed.size() - at);
    chunks.push_back({"IDAT", Bytes(from, from + static_cast<std::ptrdiff_t>(count))});
  }
  chunks.push_back({"IEND", {}});
  return BuildPng(chunks);
}

// Dies unless the PNG file is an RGB one of 8 bits, not interlaced, of the size: the figures are
// of that kind, which ImageMagick writes unless a picture fits a palette or grey.
void CheckRgbPng(const std::string& path, const PngSize& size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::uint8_t h[29] = {};
  const bool read = file != nullptr && std::fread(h, 1, sizeof h, file) == sizeof h;
  if (file != nullptr) std::fclose(file);
  auto be32 = [&](int at) {
    return static_cast<std::uint32_t>(h[at]) << 24 | static_cast<std::uint32_t>(h[at + 1]) << 16 |
           static_cast<std::uint32_t>(h[at + 2]) << 8 | h[at + 3];
  };
  if (!read || h[0] != 0x89 || std::memcmp(h + 12, "IHDR", 4) != 0) {
    Die(path + " is not a PNG file");
  }
  if (be32(16) != static_cast<std::uint32_t>(size.width) ||
      be32(20) != static_cast<std::uint32_t>(size.height) || h[24] != 8 || h[25] != 2 ||
      h[28] != 0) {
    Die(path + ": ImageMagick wrote " + std::to_string(be32(16)) + " x " +
        std::to_string(be32(20)) + ", bit depth " + std::to_string(h[24]) + ", colour type " +
        std::to_string(h[25]) + ", interlace " + std::to_string(h[28]) + "; the figures need " +
        std::to_string(size.width) + " x " + std::to_string(size.height) +
        ", 8 bits, RGB (colour type 2), not interlaced");
  }
}

// The layout as `dravex-kit pieces` prints it, which is what the competitors are given.
struct LayoutPiece {
  std::string file, folder;
  int x = 0, y = 0, width = 0, height = 0;
};

std::vector<LayoutPiece> LayoutOf(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the column names
  std::vector<LayoutPiece> layout;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    if (line.ends_with(',')) fields.emplace_back();
    if (fields.size() != 6)
      Die("the layout has a line of " + std::to_string(fields.size()) + " fields: " + line);
    layout.push_back({fields[0], fields[1], std::stoi(fields[2]), std::stoi(fields[3]),
                      std::stoi(fields[4]), std::stoi(fields[5])});
  }
  if (layout.size() != std::size(dravex::SkinLayout)) Die("the layout has no 198 pieces");
  return layout;
}

std::string PiecePath(const std::string& skin, const LayoutPiece& piece) {
  return (piece.folder.empty() ? fs::path(skin) : fs::path(skin) / piece.folder) / piece.file;
}

// A BMP file's pixel rows, bottom-up, when it is a 24-bit uncompressed one of the size; else
// why not.
std::optional<std::string> Rows24Of(const Bytes& bmp, int width, int height,
                                    std::vector<std::uint8_t>& rows) {
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bmp[at]) | static_cast<std::uint32_t>(bmp[at + 1]) << 8 |
           static_cast<std::uint32_t>(bmp[at + 2]) << 16 |
           static_cast<std::uint32_t>(bmp[at + 3]) << 24;
  };
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return "not a BMP file";
  const auto w = static_cast<std::int32_t>(u32(18)), h = static_cast<std::int32_t>(u32(22));
  const unsigned bits = bmp[28] | bmp[29] << 8;
  if (bits != 24 || u32(30) != 0) {
    return std::to_string(bits) + " bits, compression " + std::to_string(u32(30)) +
           ", not 24-bit uncompressed";
  }
  if (w != width || h != height) {
    return std::to_string(w) + " x " + std::to_string(h) + " pixels (bottom-up), not " +
           std::to_string(width) + " x " + std::to_string(height);
  }
  const std::size_t offset = u32(10), row_bytes = static_cast<std::size_t>(width) * 3;
  const std::size_t stride = (row_bytes + 3) & ~std::size_t{3};
  if (offset > bmp.size() || (bmp.size() - offset) / stride < static_cast<std::size_t>(height)) {
    return "fewer pixel bytes than its size";
  }
  rows.clear();
  for (int r = 0; r < height; ++r) {
    const auto at = bmp.begin() + static_cast<std::ptrdiff_t>(offset + r * stride);
    rows.insert(rows.end(), at, at + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return std::nullopt;
}

// A competitor's pieces against the floor's: each a 24-bit BMP of the piece's size with the
// same pixels. Their headers may differ (a resolution, a colour table's room).
void CheckCompetitorSkin(const std::string& who, const std::string& skin,
                         const std::string& floor_skin, const std::vector<LayoutPiece>& layout) {
  std::vector<std::uint8_t> theirs, floors;
  for (const LayoutPiece& piece : layout) {
    const std::string path = PiecePath(skin, piece);
    if (!Exists(path)) Die(who + " wrote no " + path);
    if (const auto why = Rows24Of(ReadFile(path), piece.width, piece.height, theirs)) {
      Die(who + " wrote " + path + ": " + *why);
    }
    if (const auto why =
            Rows24Of(ReadFile(PiecePath(floor_skin, piece)), piece.width, piece.height, floors)) {
      Die("the floor wrote " + PiecePath(floor_skin, piece) + ": " + *why);
    }
    if (theirs != floors) Die(who + " and the floor differ in the pixels of " + path);
  }
}

// In a child process, as WriteTemplates: the picture of the size as a 24-bit BMP, and, where
// `every_filter` is not empty, as the PNG with every filter.
void WritePngSource(const PngSize& size, const std::string& bmp, const std::string& every_filter) {
  InChild(
      [&] {
        Picture(size.width, size.height, size.picture).SaveToFile(bmp);
        if (!every_filter.empty()) {
          WriteFile(every_filter, EveryFilterPng(size.width, size.height, size.picture));
        }
      },
      bmp);
}

// A program of the comparison, the skin folder it writes, its runs' times and highest peak.
struct Contender {
  Contender(std::string name_, std::vector<std::string> args_, std::string skin_,
            bool competitor_ = false)
      : name(std::move(name_)),
        args(std::move(args_)),
        skin(std::move(skin_)),
        competitor(competitor_) {}

  std::string name;
  std::vector<std::string> args;
  std::string skin;
  bool competitor;  // Pillow or ImageMagick, which dravex is to be ahead of
  std::vector<double> ms;
  long peak_kib = 0;
};

// Every contender once a round, in turn, the order changing from round to round, as the BMP
// kinds. A turn is `runs` runs in a row and its time their median: a run of a few tens of
// milliseconds that the system preempts once takes several times as long, and a goal a few per
// cent above 1 would be judged by such runs.
void RunInRounds(std::vector<Contender>& contenders, int rounds, int runs = 1) {
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
      Contender& c = contenders[InTurn(round, turn, contenders.size())];
      std::vector<double> ms;
      for (int run = 0; run < runs; ++run) {
        const RunResult r = Run(c.args);
        ms.push_back(r.ms);
        c.peak_kib = std::max(c.peak_kib, r.peak_kib);
      }
      c.ms.push_back(SpreadOf(ms).median);
    }
  }
}

// dravex's first run on a PNG, PSD or KRA template: whether it cut it, and the floor's pieces;
// else it is left out of the figures with what it said.
bool DravexCuts(const std::string& dravex, const std::string& tmpl, const std::string& skin,
                const std::string& floor_skin, std::string& refusal) {
  const ProcessResult run = RunProcess({dravex, tmpl, skin});
  if (run.exit_code != 0) {
    // Its message: the last line it wrote, on either stream.
    std::string said = run.out + run.err;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    refusal = DescribeExit(run.exit_code) + ": " + said.substr(said.rfind('\n') + 1);
    return false;
  }
  CheckSameSkin(skin, floor_skin);
  return true;
}

// Returns false when dravex refused a PNG template, which the caller counts as a failed run.
bool MeasurePng(const std::string& dravex, const std::string& floor, const fs::path& work,
                int rounds, long baseline_kib) {
  std::printf("\n[PNG templates: dravex, the floor, Pillow and ImageMagick, %d rounds]\n", rounds);
  if (std::strlen(DRAVEX_BENCH_CONVERT) == 0) {
    std::printf(
        "  missing: ImageMagick's convert is not installed (Debian package imagemagick); "
        "it makes the PNG templates\n");
    return true;
  }
  const std::string convert = DRAVEX_BENCH_CONVERT;
  const fs::path folder = work / "png";
  fs::create_directories(folder);

  // The painted picture, cut by the BMP floor: the pieces every run on it below must give.
  const std::string painted_bmp = (folder / "painted.bmp").string();
  const std::string every_filter = (folder / "every-filter.png").string();
  WritePngSource(kPngSizes[0], painted_bmp, every_filter);
  const std::string painted_reference = (folder / "painted-reference-skin").string();
  Run({floor, painted_bmp, painted_reference});

  // The floor and dravex un-filter each filter type as the BMP floor reads the picture.
  Run({floor, every_filter, (folder / "every-filter-floor").string()});
  CheckSameSkin((folder / "every-filter-floor").string(), painted_reference);
  std::string refusal;
  bool reads_png = DravexCuts(dravex, every_filter, (folder / "every-filter-dravex").string(),
                              painted_reference, refusal);

  std::string csv;
  {
    std::ostringstream out;
    dravex::kit::Pieces(out);
    csv = out.str();
  }
  const std::string layout_csv = (folder / "pieces.csv").string();
  WriteFile(layout_csv, Bytes(csv.begin(), csv.end()));
  const std::vector<LayoutPiece> layout = LayoutOf(csv);

  std::string pillow_missing;
  if (std::strlen(DRAVEX_BENCH_PYTHON3) == 0) {
    pillow_missing = "python3 is not installed (Debian packages python3, python3-pil)";
  } else if (RunProcess({DRAVEX_BENCH_PYTHON3, "-c", "import PIL"}).exit_code != 0) {
    pillow_missing = "Pillow is not installed (Debian package python3-pil)";
  }

  for (const PngSize& size : kPngSizes) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string png = (folder / (name + ".png")).string();
    // ImageMagick's default PNG, as an author's `convert in.bmp out.png` saves it, and the
    // pieces the BMP floor cuts from the BMP it was made of.
    std::string source = painted_bmp, reference = painted_reference;
    if (size.picture != kPngSizes[0].picture) {
      source = (folder / (name + ".bmp")).string();
      reference = (folder / (name + "-reference-skin")).string();
      WritePngSource(size, source, "");
      Run({floor, source, reference});
    }
    Run({convert, source, png});
    CheckRgbPng(png, size);
    if (source != painted_bmp) fs::remove(source);  // a few hundred MB

    const std::string skin = (folder / (name + "-skin")).string();
    std::vector<Contender> contenders;
    const std::string floor_skin = skin + "-floor";
    contenders.emplace_back("floor", std::vector<std::string>{floor, png, floor_skin}, floor_skin);
    Run(contenders.back().args);
    CheckSameSkin(floor_skin, reference);
    const bool dravex_cuts =
        reads_png && DravexCuts(dravex, png, skin + "-dravex", reference, refusal);
    reads_png = reads_png && dravex_cuts;
    if (dravex_cuts) {
      contenders.emplace_back("dravex", std::vector<std::string>{dravex, png, skin + "-dravex"},
                              skin + "-dravex");
    }
    if (pillow_missing.empty()) {
      const std::string to = skin + "-pillow";
      contenders.push_back(
          {"Pillow", {DRAVEX_BENCH_PYTHON3, DRAVEX_BENCH_PIL_CUT, png, layout_csv, to}, to, true});
    }
    // One process: the template read once, then each piece cropped from it and written as a
    // 24-bit BMP (TrueColor, else a piece of few colours gets a palette).
    Contender magick{"ImageMagick", {convert, png, "-type", "TrueColor"}, skin + "-magick", true};
    for (const LayoutPiece& piece : layout) {
      const std::string to = PiecePath(magick.skin, piece);
      fs::create_directories(fs::path(to).parent_path());  // convert makes no folders
      const std::string geometry = std::to_string(piece.width) + "x" +
                                   std::to_string(piece.height) + "+" + std::to_string(piece.x) +
                                   "+" + std::to_string(piece.y);
      magick.args.insert(magick.args.end(), {"(", "+clone", "-crop", geometry, "+repage", "-write",
                                             "BMP3:" + to, "+delete", ")"});
    }
    magick.args.push_back("null:");
    contenders.push_back(magick);
    for (const Contender& c : contenders) {
      if (!c.competitor) continue;
      Run(c.args);
      CheckCompetitorSkin(c.name, c.skin, floor_skin, layout);
    }

    LoadSpan load;
    RunInRounds(contenders, rounds);
    load.End();

    // The stored rows: a filter byte and the RGB bytes of each row.
    const auto raw_bytes = static_cast<double>(size.height) * (1 + 3.0 * size.width);
    std::printf("\n[PNG %d x %d, RGB 8-bit, %ju bytes, %.1f %% of its stored rows]\n", size.width,
                size.height, static_cast<std::uintmax_t>(fs::file_size(png)),
                100.0 * static_cast<double>(fs::file_size(png)) / raw_bytes);
    if (!pillow_missing.empty()) {
      std::printf("  Pillow           missing: %s\n", pillow_missing.c_str());
    }
    for (const Contender& c : contenders) {
      PrintTimes(c.name, c.ms);
      std::printf("  %-16s peak RSS %ld KiB\n", c.name.c_str(), c.peak_kib);
    }
    if (!dravex_cuts) {
      std::printf("  dravex           refused the template (%s): no figures\n", refusal.c_str());
      continue;
    }
    const std::vector<double>& dravex_ms = contenders[1].ms;
    PrintRatio("vs floor", Ratios(dravex_ms, contenders[0].ms), kPngTimeGoal, load);
    for (const Contender& c : contenders) {
      if (c.competitor) PrintRatio("vs " + c.name, Ratios(dravex_ms, c.ms), 1, load, true);
    }
    // The picture's 24-bit rows, and two of the file's stored rows (filter byte and RGB), the
    // row being un-filtered and the one above it.
    const long pixel_bytes =
        static_cast<long>(dravex::RowStride(static_cast<std::uint64_t>(size.width), 24)) *
        size.height;
    const long stored_row = 1 + 3L * size.width;
    const long budget_kib = (pixel_bytes + 2 * stored_row + (1L << 20)) / 1024;
    const long net_kib = contenders[1].peak_kib - baseline_kib;
    std::printf("  peak RSS         %ld KiB, net %ld KiB\n", contenders[1].peak_kib, net_kib);
    std::printf(
        "  budget           %ld KiB (%ld 24-bit bytes + 2 stored rows of %ld + 1 MiB)  %s\n",
        budget_kib, pixel_bytes, stored_row, Verdict(net_kib <= budget_kib));
  }
  return reads_png;
}

// The author's working files, of the PNG templates' painted picture: dravex on a PSD whose
// merged picture is PackBits beside the floor reading it (psd_floor.h), on the same PSD with
// 100 MB of layers beside it without them, and on a Krita archive holding ImageMagick's PNG
// of the picture beside the floor inflating that entry into its PNG reading (archive_floor.h).
constexpr double kPsdTimeGoal = 1.15, kLayersTimeGoal = 1.05, kArchiveTimeGoal = 1.15;
constexpr std::uint64_t kLayerBytes = 100'000'000;
// Each turn's time is the median of this many runs (RunInRounds): the 1.05 goal is a difference
// of under 2 ms.
constexpr int kRunsPerTurn = 3;

void PrintPeak(const Contender& c, long baseline_kib, long budget_kib, const std::string& budget) {
  const long net_kib = c.peak_kib - baseline_kib;
  std::printf("  %-16s peak RSS %ld KiB, net %ld KiB; budget %ld KiB (%s)  %s\n", c.name.c_str(),
              c.peak_kib, net_kib, budget_kib, budget.c_str(), Verdict(net_kib <= budget_kib));
}

// Returns false when dravex refused one of the files, which the caller counts as a failed run.
bool MeasureLayered(const std::string& dravex, const std::string& floor, const fs::path& work,
                    int rounds, long baseline_kib) {
  std::printf(
      "\n[working files: PSD, PSD with layers, KRA; %d rounds, a turn the median of %d runs]\n",
      rounds, kRunsPerTurn);
  const fs::path folder = work / "layered";
  fs::create_directories(folder);
  const int width = dravex::kTemplateWidth, height = dravex::kTemplateHeight;
  const std::string bmp = (folder / "painted.bmp").string();
  const std::string psd = (folder / "painted.psd").string();
  const std::string layered = (folder / "layered.psd").string();
  const std::string tiny = (folder / "tiny.psd").string();
  InChild(
      [&] {
        Picture(width, height, PaintedAt).SaveToFile(bmp);
        WriteFile(psd, PackBitsPsd(width, height, PaintedAt, 0));
        WriteFile(layered, PackBitsPsd(width, height, PaintedAt, kLayerBytes));
        WriteFile(tiny, PackBitsPsd(1, 1, PaintedAt, 0));
      },
      "the PSD templates in " + folder.string());
  const std::string reference = (folder / "reference-skin").string();
  Run({floor, bmp, reference});

  // The Krita archive's merged picture is ImageMagick's PNG, as the PNG figures' is.
  std::string kra;
  if (std::strlen(DRAVEX_BENCH_CONVERT) == 0) {
    std::printf(
        "  KRA              missing: ImageMagick's convert is not installed (Debian package "
        "imagemagick); it makes the archive's PNG\n");
  } else {
    const std::string png = (folder / "merged.png").string();
    Run({DRAVEX_BENCH_CONVERT, bmp, png});
    CheckRgbPng(png, kPngSizes[0]);
    kra = (folder / "painted.kra").string();
    InChild([&] { WriteFile(kra, KritaArchive(ReadFile(png), width, height, PaintedAt)); }, kra);
  }

  struct File {
    const char* kind;
    std::string path;
    bool has_floor;
  };
  // The 24-bit BMP of the same picture too, for the reading's share of a PSD's time apart from
  // the writing's: dravex's 24-bit cut is itself some per cent above its floor.
  std::vector<File> files = {{"BMP", bmp, false}, {"PSD", psd, true}, {"layered", layered, false}};
  if (!kra.empty()) files.push_back({"KRA", kra, true});

  // Each file's floor and dravex, where it cuts the file into the reference's pieces.
  std::vector<Contender> contenders;
  std::vector<std::string> refusals;
  auto find = [&](const std::string& name) -> const Contender* {
    for (const Contender& c : contenders) {
      if (c.name == name) return &c;
    }
    return nullptr;
  };
  for (const File& file : files) {
    const std::string skin = (folder / (std::string(file.kind) + "-skin")).string();
    if (file.has_floor) {
      contenders.emplace_back(std::string("floor ") + file.kind,
                              std::vector<std::string>{floor, file.path, skin + "-floor"},
                              skin + "-floor");
      Run(contenders.back().args);
      CheckSameSkin(skin + "-floor", reference);
    }
    std::string refusal;
    if (DravexCuts(dravex, file.path, skin + "-dravex", reference, refusal)) {
      contenders.emplace_back(std::string("dravex ") + file.kind,
                              std::vector<std::string>{dravex, file.path, skin + "-dravex"},
                              skin + "-dravex");
    } else {
      refusals.push_back(std::string(file.kind) + " (" + refusal + ")");
    }
  }
  // Timed, every one writes into the same skin folder, each run replacing the pieces the last one
  // wrote: a folder's own recent past (how much of what was last written there is still to go to
  // the disk when a piece is renamed over it) was seen to cost a run up to 25 % here, more than
  // the goals' margins, and would fall on one contender and not another.
  const std::string timed_skin = (folder / "timed-skin").string();
  for (Contender& c : contenders) c.args.back() = timed_skin;
  if (!contenders.empty()) Run(contenders.front().args);
  // The fixed footprint once more, on a 1 x 1 PSD, which dravex refuses as smaller than the
  // template after reading it: printed beside the footprint of a run without arguments, which
  // the budgets are judged by, as every other figure's.
  long tiny_kib = 0;
  for (int i = 0; i < kBaselineRuns; ++i) {
    const long peak = Run({dravex, tiny, (folder / "tiny-skin").string()}, 1).peak_kib;
    tiny_kib = i == 0 ? peak : std::min(tiny_kib, peak);
  }

  LoadSpan load;
  RunInRounds(contenders, rounds, kRunsPerTurn);
  load.End();

  for (const File& file : files) {
    std::printf("  %-16s %ju bytes\n", file.kind,
                static_cast<std::uintmax_t>(fs::file_size(file.path)));
  }
  for (const Contender& c : contenders) PrintTimes(c.name, c.ms);
  for (const std::string& refusal : refusals) {
    std::printf("  dravex refused   %s: no figures of it\n", refusal.c_str());
  }
  const Contender* const dravex_psd = find("dravex PSD");
  const Contender* const dravex_layered = find("dravex layered");
  const Contender* const dravex_kra = find("dravex KRA");
  if (dravex_psd != nullptr) {
    PrintRatio("PSD vs floor", Ratios(dravex_psd->ms, find("floor PSD")->ms), kPsdTimeGoal, load);
  }
  if (const Contender* const dravex_bmp = find("dravex BMP");
      dravex_bmp != nullptr && dravex_psd != nullptr) {
    PrintRatios("PSD vs BMP", Ratios(dravex_psd->ms, dravex_bmp->ms), load);
  }
  if (dravex_psd != nullptr && dravex_layered != nullptr) {
    PrintRatio("layers vs none", Ratios(dravex_layered->ms, dravex_psd->ms), kLayersTimeGoal, load);
  }
  if (dravex_kra != nullptr) {
    PrintRatio("KRA vs floor", Ratios(dravex_kra->ms, find("floor KRA")->ms), kArchiveTimeGoal,
               load);
  }

  const long pixel_bytes =
      static_cast<long>(dravex::RowStride(static_cast<std::uint64_t>(width), 24)) * height;
  const long stored_row = 1 + 3L * width;
  std::printf("  baseline RSS     %ld KiB without arguments; %ld KiB on a 1 x 1 PSD\n",
              baseline_kib, tiny_kib);
  for (const Contender* c : {dravex_psd, dravex_layered}) {
    if (c != nullptr) {
      PrintPeak(*c, baseline_kib, (pixel_bytes + (1L << 20)) / 1024,
                std::to_string(pixel_bytes) + " 24-bit bytes + 1 MiB");
    }
  }
  // The archive's PNG is read as a PNG template is: its budget.
  if (dravex_kra != nullptr) {
    PrintPeak(*dravex_kra, baseline_kib, (pixel_bytes + 2 * stored_row + (1L << 20)) / 1024,
              "as its PNG's");
  }
  return refusals.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const int rounds = options.rounds;
  const std::string dravex = fs::absolute(argv[1]).string();
  const std::string floor = fs::absolute(argv[2]).string();

  std::string pattern = (fs::temp_directory_path() / "dravex-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Die("cannot create a work folder");
  const fs::path work = pattern;
  work_folder = pattern;

  const std::string floor_template = (work / "floor-template.bmp").string();
  WriteTemplates(work, floor_template);

  // The fixed footprint: the runtime, libraries and usage text, without any image.
  long baseline_kib = 0;
  for (int i = 0; i < kBaselineRuns; ++i) {
    const long peak = Run({dravex}, 1).peak_kib;
    baseline_kib = i == 0 ? peak : std::min(baseline_kib, peak);
  }

  // Every timed run replaces the files of an existing skin folder.
  const std::string floor_skin = (work / "floor-skin").string();
  Run({floor, floor_template, floor_skin});

  const long pixel_bytes =
      static_cast<long>(dravex::RowStride(dravex::kTemplateWidth, 24)) * dravex::kTemplateHeight;

  std::printf("dravex vs floor, %d rounds, template %d x %d\n", rounds, dravex::kTemplateWidth,
              dravex::kTemplateHeight);
  struct Series {
    std::string tmpl, skin;
    std::vector<double> ms;
    long peak_kib = 0;
  };
  std::vector<Series> series(kKindCount);
  for (std::size_t k = 0; k < kKindCount; ++k) {
    const std::string name = kKinds[k].name;
    series[k].tmpl = (work / (name + ".bmp")).string();
    series[k].skin = (work / (name + "-skin")).string();
    Run({dravex, series[k].tmpl, series[k].skin});
    CheckSameSkin(series[k].skin, floor_skin);
  }

  // All runs side by side: each round runs the floor and every kind once, the order changing
  // from round to round, so that drift and cache effects fall on all of them alike, and each
  // kind's ratio is taken within its round.
  std::vector<double> floor_ms;
  long floor_peak_kib = 0;
  LoadSpan load;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn <= kKindCount; ++turn) {
      const std::size_t slot = InTurn(round, turn, kKindCount + 1);
      if (slot == kKindCount) {
        const RunResult r = Run({floor, floor_template, floor_skin});
        floor_ms.push_back(r.ms);
        floor_peak_kib = std::max(floor_peak_kib, r.peak_kib);
      } else {
        const RunResult r = Run({dravex, series[slot].tmpl, series[slot].skin});
        series[slot].ms.push_back(r.ms);
        series[slot].peak_kib = std::max(series[slot].peak_kib, r.peak_kib);
      }
    }
  }
  load.End();

  std::printf("\n");
  PrintTimes("floor", floor_ms);
  std::printf("  floor            peak RSS %ld KiB\n", floor_peak_kib);
  std::printf("  baseline RSS     %ld KiB (dravex without arguments, lowest of %d runs)\n",
              baseline_kib, kBaselineRuns);
  for (std::size_t k = 0; k < kKindCount; ++k) {
    const TemplateKind& kind = kKinds[k];
    const Series& s = series[k];
    std::printf("\n[%s]\n", kind.name);
    PrintTimes("dravex", s.ms);
    if (k == 0) {
      PrintRatio("vs floor", Ratios(s.ms, floor_ms), kTimeGoal, load);
    } else {
      PrintRatio("vs 24-bit run", Ratios(s.ms, series[0].ms), kTimeGoal, load);
    }
    // The loader turns every kind into 24-bit rows as it reads them, so no kind holds more
    // than the 24-bit picture.
    const long budget_kib = (pixel_bytes + (1L << 20)) / 1024;
    const long net_kib = s.peak_kib - baseline_kib;
    std::printf("  peak RSS         %ld KiB, net %ld KiB\n", s.peak_kib, net_kib);
    std::printf("  budget           %ld KiB (%ld 24-bit bytes + 1 MiB)  %s\n", budget_kib,
                pixel_bytes, Verdict(net_kib <= budget_kib));
  }

  const bool png_cut = MeasurePng(dravex, floor, work, rounds, baseline_kib);
  const bool layered_cut = MeasureLayered(dravex, floor, work, rounds, baseline_kib);

  if (!options.kit.empty()) {
    MeasurePage(options.kit, series[0].tmpl, work, rounds);
    MeasurePaintLeft(series[0].tmpl, work, rounds);
    MeasureWatch(options.kit, floor, series[0].tmpl, work, rounds);
    if (!dravex::bench::MeasureWineWatch(series[0].tmpl, work)) Die("the watch under Wine failed");
  }

  if (!png_cut) Die("dravex refused a PNG template");
  if (!layered_cut) Die("dravex refused a PSD or KRA template");
  fs::remove_all(work);
  return 0;
}
