// Times dravex against the floor program (the least work a run cannot avoid) and measures its
// peak memory, for each kind of template in kKinds.
//
// Usage: run_bench DRAVEX FLOOR [--rounds N]
//
// Goals: dravex's median wall time within 1.2 x the floor's; its peak RSS less the fixed
// footprint of the process (dravex run without arguments) within the template's 24-bit pixel
// bytes + 1 MiB. Misses are printed, not fatal: the exit code is 1 only when a run fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/layout.h"
#include "bitmap/bitmap.h"

namespace {

namespace fs = std::filesystem;
using dravex::TBitmap;

constexpr int kDefaultRounds = 41;
constexpr int kBaselineRuns = 5;
constexpr double kTimeGoal = 1.2;

// A template kind writes the benchmark picture in its own encoding. Every kind encodes the
// same picture, so every kind's skin must equal the floor's, which is cut from the 24-bit one.
struct TemplateKind {
  const char* name;  // printed, and names the files
  void (*write)(const TBitmap& picture, const std::string& path);
};

void Write24(const TBitmap& picture, const std::string& path) { picture.SaveToFile(path); }

constexpr TemplateKind kKinds[] = {
    {"24-bit", Write24},
};

// Horizontal runs of 8 pixels in 64 colours whose channels are multiples of 8, so that the
// picture fits a palette, RLE8 and 5-5-5 bits without loss.
TBitmap MakePicture() {
  TBitmap picture;
  picture.SetPixelFormat(dravex::TPixelFormat::pf24bit);
  picture.SetWidth(dravex::kTemplateWidth);
  picture.SetHeight(dravex::kTemplateHeight);
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      const unsigned colour = static_cast<unsigned>(x / 8 + y / 4 * 3) % 64;
      row[3 * x + 0] = static_cast<std::uint8_t>(colour * 8 % 256);
      row[3 * x + 1] = static_cast<std::uint8_t>(colour * 40 % 256);
      row[3 * x + 2] = static_cast<std::uint8_t>(colour * 104 % 256);
    }
  }
  return picture;
}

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

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// One run of `args`, output to /dev/null; dies unless it exits with `expected`.
RunResult Run(const std::vector<std::string>& args, int expected = 0) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Die("wait4 failed");
  clock_gettime(CLOCK_MONOTONIC, &end);

  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    std::string command;
    for (const std::string& a : args) command += " " + a;
    Die("expected exit " + std::to_string(expected) + ", " + DescribeStatus(status) + ":" +
        command);
  }
  return {(end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6,
          usage.ru_maxrss};
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Guards the comparison: a floor that wrote other bytes would not be doing the same work.
void CheckSameSkin(const fs::path& skin, const fs::path& floor_skin) {
  for (const dravex::LayoutEntry& e : dravex::SkinLayout) {
    std::string name = std::string(e.Name) + ".bmp";
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string ours = ReadAll(skin / name);
    if (ours.empty() || ours != ReadAll(floor_skin / name)) {
      Die("dravex and floor differ in " + name);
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
      const TBitmap picture = MakePicture();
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

int ParseRounds(int argc, char** argv) {
  if (argc == 3) return kDefaultRounds;
  if (argc == 5 && std::string(argv[3]) == "--rounds") {
    char* end = nullptr;
    const long rounds = std::strtol(argv[4], &end, 10);
    if (*end == '\0' && rounds >= 1 && rounds <= 100000) return static_cast<int>(rounds);
  }
  std::fprintf(stderr, "Usage: run_bench DRAVEX FLOOR [--rounds N]\n");
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = ParseRounds(argc, argv);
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

  const long pixel_bytes = static_cast<long>(dravex::RowStride(dravex::kTemplateWidth, 24)) *
                           dravex::kTemplateHeight;
  const long budget_kib = (pixel_bytes + (1L << 20)) / 1024;

  std::printf("dravex vs floor, %d rounds, template %d x %d\n", rounds, dravex::kTemplateWidth,
              dravex::kTemplateHeight);
  for (const TemplateKind& kind : kKinds) {
    const std::string name = kind.name;
    const std::string tmpl = (work / (name + ".bmp")).string();
    const std::string skin = (work / (name + "-skin")).string();
    Run({dravex, tmpl, skin});
    CheckSameSkin(skin, floor_skin);

    std::vector<double> dravex_ms, floor_ms;
    long peak_kib = 0, floor_peak_kib = 0;
    for (int round = 0; round < rounds; ++round) {
      // Alternating which goes first evens out drift and cache effects between the two.
      for (int turn = 0; turn < 2; ++turn) {
        if ((round + turn) % 2 == 0) {
          const RunResult r = Run({dravex, tmpl, skin});
          dravex_ms.push_back(r.ms);
          peak_kib = std::max(peak_kib, r.peak_kib);
        } else {
          const RunResult r = Run({floor, floor_template, floor_skin});
          floor_ms.push_back(r.ms);
          floor_peak_kib = std::max(floor_peak_kib, r.peak_kib);
        }
      }
    }

    const double ratio = Median(dravex_ms) / Median(floor_ms);
    const long net_kib = peak_kib - baseline_kib;
    std::printf("\n[%s]\n", kind.name);
    std::printf("  wall time        median      min\n");
    std::printf("  dravex         %7.3f ms %7.3f ms\n", Median(dravex_ms), Min(dravex_ms));
    std::printf("  floor          %7.3f ms %7.3f ms\n", Median(floor_ms), Min(floor_ms));
    std::printf("  ratio of medians  %.3f (goal <= %.1f)  %s\n", ratio, kTimeGoal,
                Verdict(ratio <= kTimeGoal));
    std::printf("  peak RSS dravex   %ld KiB (highest of %d runs; floor %ld KiB)\n", peak_kib,
                rounds, floor_peak_kib);
    std::printf("  baseline RSS      %ld KiB (dravex without arguments, lowest of %d runs)\n",
                baseline_kib, kBaselineRuns);
    std::printf("  net               %ld KiB\n", net_kib);
    std::printf("  budget            %ld KiB (%ld pixel bytes + 1 MiB)  %s\n", budget_kib,
                pixel_bytes, Verdict(net_kib <= budget_kib));
  }

  fs::remove_all(work);
  return 0;
}
