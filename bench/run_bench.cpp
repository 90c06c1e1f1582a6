// Times dravex against the floor program (the least work a run cannot avoid) and measures its
// peak memory, for each kind of template in kKinds.
//
// Usage: run_bench DRAVEX FLOOR [--rounds N] [--kit DRAVEX_KIT]
//
// Goals: dravex's median wall time within 1.2 x the floor's; its peak RSS less the fixed
// footprint of the process (dravex run without arguments) within the template's 24-bit pixel
// bytes + 1 MiB. With the kit: check writing its page within 2 x check alone; and the watch's
// time from a save to its line, and its processor time idle for a minute (figures, no goal).
// Misses are printed, not fatal: the exit code is 1 only when a run fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/layout.h"
#include "bench/wine_watch.h"
#include "bitmap/bitmap.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using dravex::TBitmap;
using namespace dravex::test;

constexpr int kDefaultRounds = 41;
constexpr int kBaselineRuns = 5;
constexpr double kTimeGoal = 1.2;
constexpr double kPageGoal = 2.0;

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

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "run_bench: %s\n", what.c_str());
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

const char* Verdict(bool pass) { return pass ? "PASS" : "MISS"; }

// In a child process: a child's ru_maxrss counts the pages it inherits from this process, and
// the allocator may keep the picture's freed pages here, which would inflate the baseline.
void WriteTemplates(const fs::path& work, const std::string& floor_template) {
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    try {
      const TBitmap picture = Picture(dravex::kTemplateWidth, dravex::kTemplateHeight, PictureAt);
      picture.SaveToFile(floor_template);
      for (const TemplateKind& kind : kKinds) {
        kind.write(picture, (work / (std::string(kind.name) + ".bmp")).string());
      }
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("cannot write the templates in " + work.string());
  }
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
      good = *end == '\0' && rounds >= 1 && rounds <= 100000;
      options.rounds = static_cast<int>(rounds);
    } else if (option == "--kit") {
      options.kit = fs::absolute(argv[i + 1]).string();
    } else {
      good = false;
    }
  }
  if (good) return options;
  std::fprintf(stderr, "Usage: run_bench DRAVEX FLOOR [--rounds N] [--kit DRAVEX_KIT]\n");
  std::exit(1);
}

// check alone against check writing its page, on the 24-bit template, side by side: a new page
// (the old one removed before the run, untimed), as a command without --force writes it, and
// one written over the last with --force, which adds the system's dropping of the old file.
void MeasurePage(const std::string& kit, const std::string& tmpl, const fs::path& work,
                 int rounds) {
  const std::string page = (work / "page.html").string();
  std::vector<double> alone, fresh, replaced;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 3; ++turn) {
      switch ((turn + round) % 3) {
        case 0: alone.push_back(Run({kit, "check", tmpl}).ms); break;
        case 1:
          fs::remove(page);
          fresh.push_back(Run({kit, "check", tmpl, "--map", page}).ms);
          break;
        default: replaced.push_back(Run({kit, "check", tmpl, "--map", page, "--force"}).ms);
      }
    }
  }
  const double ratio = Median(fresh) / Median(alone);
  std::printf("\n[check page, %ju bytes]\n", static_cast<std::uintmax_t>(fs::file_size(page)));
  std::printf("  check alone      median %7.3f ms  min %7.3f ms\n", Median(alone), Min(alone));
  std::printf("  new page         median %7.3f ms  min %7.3f ms\n", Median(fresh), Min(fresh));
  std::printf("  page over old    median %7.3f ms  min %7.3f ms  (%.3f x check alone)\n",
              Median(replaced), Min(replaced), Median(replaced) / Median(alone));
  std::printf("  vs check alone   %.3f (goal <= %.1f)  %s\n", ratio, kPageGoal,
              Verdict(ratio <= kPageGoal));
}

// Processor time (user and system) the process has used so far, from /proc/PID/stat.
double CpuMs(int pid) {
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (stat == nullptr) Die("cannot read the watch's /proc stat");
  char text[1024] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  // Fields 14 and 15, counted after the command's closing parenthesis (field 2).
  const char* at = std::strrchr(text, ')');
  if (got == 0 || at == nullptr) Die("cannot read the watch's /proc stat");
  unsigned long long user = 0, system = 0;
  if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                  &system) != 2) {
    Die("cannot read the watch's /proc stat");
  }
  return static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// dravex-kit watch on the 24-bit template: the time from a save's end (a new file renamed over
// the template, two pictures in turn, so that every piece changes) to the watch's line of its
// cut, and the processor time an idle watch takes in a minute.
void MeasureWatch(const std::string& kit, const std::string& tmpl, const fs::path& work,
                  int rounds) {
  const std::string watched = (work / "watched.bmp").string(),
                    skin = (work / "watch-skin").string();
  const Bytes pictures[2] = {
      ReadFile(tmpl), Bmp24(dravex::kTemplateWidth, dravex::kTemplateHeight, [](int x, int y) {
        const Rgb c = PictureAt(x, y);
        return Rgb{c.b, c.r, c.g};
      })};
  WriteFile(watched, pictures[0]);
  ProcessOptions options;
  options.stdin_null = true;
  options.read_output = true;
  BackgroundProcess watch({kit, "watch", watched, skin}, options);
  constexpr std::chrono::minutes kGuard{1};
  // The next line that reports a cut, past the word of waiting.
  auto cut_line = [&] {
    for (;;) {
      const std::optional<std::string> line = watch.ReadLine(kGuard);
      if (!line) Die("the watch wrote no line within a minute");
      if (line->find(" written") != std::string::npos) return *line;
    }
  };
  if (!watch.ReadLine(kGuard)) Die("the watch did not start");
  cut_line();
  const int saves = std::min(rounds, 20);
  std::vector<double> latency;
  for (int save = 1; save <= saves; ++save) {
    // Saves fall anywhere between two of the watch's polls, as an author's do.
    ::usleep(static_cast<useconds_t>(save * 37 % 250 * 1000));
    const std::string next = (work / "watched.new").string();
    WriteFile(next, pictures[save % 2]);
    fs::rename(next, watched);
    const double saved = NowMs();
    const std::string line = cut_line();
    latency.push_back(NowMs() - saved);
    if (line.find(" 198 pieces written") == std::string::npos) Die("the watch wrote " + line);
  }
  const double before = CpuMs(watch.Pid());
  const double idle_start = NowMs();
  ::sleep(60);
  const double idle_cpu = CpuMs(watch.Pid()) - before;
  const double idle_s = (NowMs() - idle_start) / 1e3;
  watch.Signal(SIGINT);
  while (watch.ReadLine(kGuard)) {
  }
  std::printf("\n[watch, %d saves]\n", saves);
  std::printf("  save to its line median %7.3f ms  min %7.3f ms  max %7.3f ms\n", Median(latency),
              Min(latency), *std::max_element(latency.begin(), latency.end()));
  std::printf("  idle processor   %.1f ms in %.1f s\n", idle_cpu, idle_s);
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

  // All runs side by side: each round runs the floor and every kind once, the order rotating
  // from round to round, so that drift and cache effects fall on all of them alike.
  std::vector<double> floor_ms;
  long floor_peak_kib = 0;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn <= kKindCount; ++turn) {
      const std::size_t slot = (turn + static_cast<std::size_t>(round)) % (kKindCount + 1);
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

  std::printf("\n  floor            median %7.3f ms  min %7.3f ms  peak RSS %ld KiB\n",
              Median(floor_ms), Min(floor_ms), floor_peak_kib);
  std::printf("  baseline RSS     %ld KiB (dravex without arguments, lowest of %d runs)\n",
              baseline_kib, kBaselineRuns);
  const double median24 = Median(series[0].ms);
  for (std::size_t k = 0; k < kKindCount; ++k) {
    const TemplateKind& kind = kKinds[k];
    const Series& s = series[k];
    const double median = Median(s.ms);
    std::printf("\n[%s]\n", kind.name);
    std::printf("  dravex           median %7.3f ms  min %7.3f ms\n", median, Min(s.ms));
    if (k == 0) {
      const double ratio = median / Median(floor_ms);
      std::printf("  vs floor         %.3f (goal <= %.1f)  %s\n", ratio, kTimeGoal,
                  Verdict(ratio <= kTimeGoal));
    } else {
      const double ratio = median / median24;
      std::printf("  vs 24-bit run    %.3f (goal <= %.1f)  %s\n", ratio, kTimeGoal,
                  Verdict(ratio <= kTimeGoal));
    }
    // The loader turns every kind into 24-bit rows as it reads them, so no kind holds more
    // than the 24-bit picture.
    const long budget_kib = (pixel_bytes + (1L << 20)) / 1024;
    const long net_kib = s.peak_kib - baseline_kib;
    std::printf("  peak RSS         %ld KiB, net %ld KiB\n", s.peak_kib, net_kib);
    std::printf("  budget           %ld KiB (%ld 24-bit bytes + 1 MiB)  %s\n", budget_kib,
                pixel_bytes, Verdict(net_kib <= budget_kib));
  }

  if (!options.kit.empty()) {
    MeasurePage(options.kit, series[0].tmpl, work, rounds);
    MeasureWatch(options.kit, series[0].tmpl, work, rounds);
    if (!dravex::bench::MeasureWineWatch(series[0].tmpl, work)) Die("the watch under Wine failed");
  }

  fs::remove_all(work);
  return 0;
}
