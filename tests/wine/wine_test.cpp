// dravex.exe, cross-built for Windows, run under Wine: the command line as
// Windows hands it over, the console, the files and folders of a Windows
// system. Each case starts the exe through a small launcher with an exact
// command line, as a Windows shell would.
#include <signal.h>
#include <sys/stat.h>

#include <locale.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "app/layout.h"
#include "support/console_lines.h"
#include "support/png_file.h"
#include "tests/test_support.h"
#include "tests/wine/terminal.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

// Why the cases cannot run here, or "" when they can.
std::string MissingForWine() {
  if (!DRAVEX_HAVE_WINDOWS_BUILD) {
    return "dravex.exe is not built here: that needs the mingw-w64 cross compiler "
           "(Debian package g++-mingw-w64-x86-64) and DRAVEX_CROSS_BUILD_WINDOWS on";
  }
  if (std::string(DRAVEX_WINE).empty()) return "wine is not installed (Debian package wine)";
  return "";
}

// Runs a program with no input and its output to /dev/null, with these
// variables set; how it ended.
ProcessResult Quietly(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  ProcessOptions options;
  options.stdin_null = true;
  options.stdout_mode = ProcessOptions::Stdout::kNull;
  options.stderr_into_out = true;
  options.environment = environment;
  return RunProcess(argv, options);
}

const std::string kWestern = "en_US.UTF-8";
const std::string kKorean = "ko_KR.UTF-8";
// ANSI code page 1252 as en_US, console (OEM) code page 850 where en_US's is 437.
const std::string kBrazilian = "pt_BR.UTF-8";

bool HaveLocale(const std::string& name) {
  const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
  if (locale == nullptr) return false;
  freelocale(locale);
  return true;
}

// The names in a folder, as the Linux side sees them (UTF-8), less the file
// the launcher keeps Wine's own complaints in.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names = test::Listing(folder);
  names.erase("stderr.txt");
  return names;
}

// The Wine session the cases share: one prefix, one persistent wine server.
// A CTest fixture starts it before the first case and stops it after the
// last (WinePrefix.Start and WinePrefix.Stop); the cases only use it.

// How often a start that Wine itself refuses is tried: on a loaded machine
// Wine now and then fails to create a process that starts at the next try.
// A wrong result of the exe is never tried again.
constexpr int kWineAttempts = 4;

void UseTheSession() {
  setenv("WINEPREFIX", DRAVEX_WINEPREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
}

// The path under Wine's drive Z:, which is the Linux root.
std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

// Whether Wine refused to start what the launcher was told to: the launcher
// never ran (Wine's loader failed on it, so it made no mark), or it could
// not create the process (122) or the process ended in Wine's loader (124),
// or, started on a terminal, it found no console to hand over (126): Wine
// makes one for a program on a terminal by starting a program of its own,
// which a loaded machine refuses as it does any other.
bool WineRefused(int exit_code, bool marked) {
  return !marked || exit_code == 122 || exit_code == 124 || exit_code == 126;
}

// Runs `run` (a start of launch.exe that makes the mark file it is given)
// until Wine does not refuse it, at most kWineAttempts times; `refused` says
// whether the last try was refused too.
template <typename Start>
auto UntilWineStartsIt(const std::string& what, bool& refused, Start run) {
  TempDir marks;
  const std::string mark = marks / "started";
  for (int attempt = 1;; ++attempt) {
    fs::remove(mark);
    const auto result = run(WindowsPath(mark));
    refused = WineRefused(result.exit_code, Exists(mark));
    if (!refused || attempt == kWineAttempts) return result;
    std::cerr << "[wine] Wine refused to start " << what << " (exit code " << result.exit_code
              << "), try " << attempt + 1 << " of " << kWineAttempts << "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(500 * attempt));
  }
}

// Makes the prefix if it is missing and starts the persistent wine server
// if none runs for it, then has Wine boot the prefix: the first program of
// a session waits until Wine's boot has set the prefix up and started its
// services, so once the launcher has started dravex.exe the session is
// ready. Booting through a program rather than wineboot itself starts
// Wine's service manager exactly once; a second one, which "wine wineboot
// -i" would add, keeps stopping and restarting services under the cases.
// The services keep the standard handles they inherit, so the boot's
// program gets /dev/null, never a test's pipe. "" or why it failed.
std::string StartTheSession() {
  UseTheSession();
  fs::create_directories(DRAVEX_WINEPREFIX);
  // Returns once the server listens; exit status 2 when one runs already.
  Quietly({DRAVEX_WINESERVER, "-p"});
  // The exe's path in quotes, appended: g++ 12 warns, wrongly, on a literal
  // put before a temporary string.
  std::string usage = "\"";
  usage += WindowsPath(DRAVEX_WIN_EXE) + "\"";
  bool refused = false;
  const ProcessResult boot = UntilWineStartsIt(usage, refused, [&](const std::string& mark) {
    return Quietly({DRAVEX_WINE, DRAVEX_WIN_LAUNCHER},
                   {{"DRAVEX_CMDLINE", usage}, {"DRAVEX_STARTED", mark}});
  });
  if (refused) {
    return "Wine could not start " + usage + " in " + std::to_string(kWineAttempts) +
           " tries (exit code " + std::to_string(boot.exit_code) + ")";
  }
  if (boot.exit_code != 1) {
    return "dravex.exe without arguments ended with exit code " + std::to_string(boot.exit_code) +
           ", not 1";
  }
  return "";
}

// Ends every program of the session and the server, and waits until the
// server is gone.
void StopTheSession() {
  UseTheSession();
  Quietly({DRAVEX_WINESERVER, "-k"});
  Quietly({DRAVEX_WINESERVER, "-w"});
}

// Skipped only without Wine or the cross build: a prefix that does not
// start fails, since CTest runs the fixture's cases after a skipped start
// as after a passed one.
TEST(WinePrefix, Start) {
  const std::string missing = MissingForWine();
  if (!missing.empty()) GTEST_SKIP() << "Windows tests skipped: " << missing;
  const std::string failure = StartTheSession();
  ASSERT_EQ(failure, "");
}

TEST(WinePrefix, Stop) {
  const std::string missing = MissingForWine();
  if (!missing.empty()) GTEST_SKIP() << "Windows tests skipped: " << missing;
  StopTheSession();
}

// Waits up to a minute for a helper program told to end, kills it past
// that with a failure saying `late`, and gives its exit code.
std::optional<int> EndOf(std::unique_ptr<BackgroundProcess>& process, const std::string& late) {
  std::optional<int> code;
  for (int waited = 0; waited < 6000 && !(code = process->Ended()); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!code) {
    ADD_FAILURE() << late;
    code = process->Kill();
  }
  process.reset();
  return code;
}

// holder.exe beside a case's runs, under the same wine server, in the case's
// folder: it holds files open as a virus scanner does (holder.cpp). The
// constructor returns once it watches or holds; Stop() ends it.
class Holder {
 public:
  Holder(const std::string& dir, const std::vector<std::string>& orders) : dir_(dir) {
    // Wine refused the start when the holder ended before it was ready
    // without a verdict of its own (2, 3): tried again, as a launch is.
    for (int attempt = 1;; ++attempt) {
      const std::optional<int> ended = Start(orders);
      if (!ended) return;
      if (*ended == 2 || *ended == 3) {
        ADD_FAILURE() << "holder ended before it was ready: " << Said();
        return;
      }
      if (attempt == kWineAttempts) break;
      std::cerr << "[wine] Wine refused to start holder.exe, try " << attempt + 1 << " of "
                << kWineAttempts << "\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(500 * attempt));
    }
    ADD_FAILURE() << "Wine could not start holder.exe in " << kWineAttempts
                  << " tries (this is Wine's failure, not the holder's): " << Said();
  }
  ~Holder() { Stop(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Tells it to stop and waits for it; what it said.
  std::string Stop() {
    if (!process_) return Said();
    WriteFile(dir_ + "/holder.stop", {});
    const std::optional<int> code = EndOf(process_, "holder did not stop within a minute");
    EXPECT_EQ(*code, 0) << "holder: " << Said();
    return Said();
  }

 private:
  // Starts it; none once it watches or holds, or its exit code when it
  // ended before.
  std::optional<int> Start(const std::vector<std::string>& orders) {
    fs::remove(dir_ + "/holder.ready");
    fs::remove(dir_ + "/holder.stop");
    std::vector<std::string> argv{DRAVEX_WINE, "holder.exe", "holder.ready", "holder.stop"};
    argv.insert(argv.end(), orders.begin(), orders.end());
    ProcessOptions options;
    options.cwd = dir_;
    options.stdin_null = true;
    options.stdout_mode = ProcessOptions::Stdout::kFile;
    options.stdout_file = dir_ + "/holder.log";
    process_ = std::make_unique<BackgroundProcess>(argv, options);
    // A hang guard only: Wine starts a program in well under a second.
    for (int waited = 0; waited < 6000 && !Exists(dir_ + "/holder.ready"); ++waited) {
      if (const std::optional<int> code = process_->Ended()) {
        process_.reset();
        return code;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(Exists(dir_ + "/holder.ready")) << "holder not ready after a minute";
    return std::nullopt;
  }

  std::string Said() const {
    if (!Exists(dir_ + "/holder.log")) return "";
    const Bytes log = ReadFile(dir_ + "/holder.log");
    return std::string(log.begin(), log.end());
  }

  std::string dir_;
  std::unique_ptr<BackgroundProcess> process_;
};

// Where a run's standard output and standard error go.
struct Streams {
  ProcessOptions::Stdout out = ProcessOptions::Stdout::kPipe;
  ProcessOptions::Stderr err = ProcessOptions::Stderr::kPipe;
};

// The variable that StartInBackground sets to the case's folder, which the
// launcher and the program it starts inherit.
constexpr const char* kStartedIn = "DRAVEX_STARTED_IN";

// A hang guard only, for a line of a program under Wine: each comes within
// seconds.
constexpr std::chrono::minutes kLineGuard{2};

// writer.exe beside a case's runs, under the same wine server, in the case's
// folder: it saves files at the case's orders as a paint program does, from
// the Windows side (writer.cpp). The constructor returns once it takes
// orders.
class Writer {
 public:
  explicit Writer(const std::string& dir) {
    // Wine refused the start when the writer's output ended before its
    // first line: tried again, as a launch is.
    for (int attempt = 1;; ++attempt) {
      if (Start(dir)) return;
      if (attempt == kWineAttempts) break;
      std::cerr << "[wine] Wine refused to start writer.exe, try " << attempt + 1 << " of "
                << kWineAttempts << "\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(500 * attempt));
    }
    ADD_FAILURE() << "Wine could not start writer.exe in " << kWineAttempts
                  << " tries (this is Wine's failure, not the writer's)";
  }
  ~Writer() { Quit(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Gives it one order; its answer, once the order is carried out.
  std::string Order(const std::string& order) {
    if (!process_ || !process_->WriteLine(order)) return "(writer not running)";
    return process_->ReadLine(kLineGuard).value_or("(no answer)");
  }

  // Tells it to quit and waits for its end, which must be a clean one.
  void Quit() {
    if (!process_) return;
    process_->WriteLine("quit");
    const std::optional<int> code = EndOf(process_, "writer did not quit within a minute");
    EXPECT_EQ(*code, 0) << "writer's exit code";
  }

 private:
  // Starts it; whether it said it takes orders.
  bool Start(const std::string& dir) {
    ProcessOptions options;
    options.cwd = dir;
    options.write_input = true;
    options.read_output = true;
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{DRAVEX_WINE, "writer.exe"}, options);
    const std::optional<std::string> first = process_->ReadLine(kLineGuard);
    if (first == "ready") return true;
    if (first) ADD_FAILURE() << "writer.exe began with " << *first;
    process_.reset();
    return false;
  }

  std::unique_ptr<BackgroundProcess> process_;
};

class WineTool : public ::testing::Test {
 protected:
  // The session the fixture started; run by hand, without CTest, the suite
  // starts one itself, and stops it at the end. Starting a running session
  // again only checks that Wine starts the launcher.
  static void SetUpTestSuite() {
    if (!MissingForWine().empty()) return;
    session_failure_ = StartTheSession();
  }
  static void TearDownTestSuite() {
    if (MissingForWine().empty() && std::getenv("DRAVEX_WINE_FIXTURE") == nullptr) {
      StopTheSession();
    }
  }

  void SetUp() override {
    const std::string missing = MissingForWine();
    if (!missing.empty()) GTEST_SKIP() << "Windows tests skipped: " << missing;
    ASSERT_EQ(session_failure_, "");
    fs::copy_file(DRAVEX_WIN_EXE, dir_ / "dravex.exe");
    fs::copy_file(DRAVEX_WIN_LAUNCHER, dir_ / "launch.exe");
  }

  // Copies the Windows program into the test's folder, as dravex.exe is.
  void Copy(const char* program, const char* name) { fs::copy_file(program, dir_ / name); }

  // Starts `command_line` exactly as given (UTF-8 here, UTF-16 for the exe),
  // from the test's folder, under the Western code page unless a locale is
  // named; standard input is never a console: the file `input`, or nothing.
  // Wine gives a program started without a terminal no console at all; with
  // `hidden_console` the launcher gives it one of its own, without a window,
  // as a command prompt's, while its output still goes to the test.
  // Standard output and standard error go to the result unless `streams`
  // sends them elsewhere.
  ProcessResult Run(const std::string& command_line, const std::string& hold_open = "",
                    const std::string& locale = "", bool hidden_console = false,
                    const std::string& input = "", const Streams& streams = {}) {
    ProcessOptions options;
    options.unfitted = true;  // the kit's lines as said
    options.cwd = dir_.path();
    options.stdin_null = input.empty();
    options.stdout_mode = streams.out;
    options.stderr_mode = streams.err;
    options.timeout = std::chrono::minutes(2);  // a hang guard only: nothing may wait
    options.environment = {{"DRAVEX_CMDLINE", command_line}};
    // Wine takes the ANSI code page from the locale: 1252 for en_US, 949 for
    // ko_KR; a UTF-8 locale also hands the environment over intact.
    if (!locale.empty() || HaveLocale(kWestern)) {
      options.environment.emplace_back("LC_ALL", locale.empty() ? kWestern : locale);
    }
    if (!hold_open.empty()) options.environment.emplace_back("DRAVEX_HOLD_OPEN", hold_open);
    if (hidden_console) options.environment.emplace_back("DRAVEX_CONSOLE", "hidden");
    bool refused = false;
    const auto start = [&](const std::string& mark) {
      ProcessOptions marked = options;
      marked.environment.emplace_back("DRAVEX_STARTED", mark);
      if (input.empty()) return RunProcess({DRAVEX_WINE, "launch.exe"}, marked);
      return RunProcess({"/bin/sh", "-c", "exec \"$0\" launch.exe < \"$1\"", DRAVEX_WINE, input},
                        marked);
    };
    const ProcessResult run = UntilWineStartsIt(command_line, refused, start);
    if (!run.err.empty()) std::cerr << "[wine] " << run.err;  // Wine's own complaints
    if (refused) {
      ADD_FAILURE() << "Wine could not start " << command_line << " in " << kWineAttempts
                    << " tries (this is Wine's failure, not the exe's): exit code " << run.exit_code
                    << "\n"
                    << run.err;
    }
    return run;
  }

  // Starts `command_line` through the launcher in the background, from the
  // test's folder with `options` (and its standard error in stderr.txt
  // there), and waits with `started` for the program's first sign of life: a
  // line it writes, a file it makes. A start without that sign that Wine
  // refused is tried again, as Run's are; what `started` waited for is the
  // caller's to check.
  std::unique_ptr<BackgroundProcess> StartInBackground(
      const std::string& command_line, ProcessOptions options,
      const std::function<bool(BackgroundProcess&)>& started) {
    options.unfitted = true;  // the kit's lines as said
    options.cwd = dir_.path();
    options.stdin_null = true;
    options.environment.emplace_back("DRAVEX_CMDLINE", command_line);
    // The case's folder, by which WineProcessOf knows the program's process.
    options.environment.emplace_back(kStartedIn, dir_.path());
    const std::string err = dir_ / "stderr.txt";
    std::unique_ptr<BackgroundProcess> process;
    bool refused = false;
    const ProcessResult start =
        UntilWineStartsIt(command_line, refused, [&](const std::string& mark) {
          ProcessOptions marked = options;
          marked.environment.emplace_back("DRAVEX_STARTED", mark);
          process = std::make_unique<BackgroundProcess>(
              std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" launch.exe 2>\"$1\"",
                                       DRAVEX_WINE, err},
              marked);
          ProcessResult result;
          result.exit_code = 0;
          if (started(*process)) return result;
          // A hang guard only: without its sign the program has ended or is ending.
          std::optional<int> code;
          for (int waited = 0; waited < 12000 && !(code = process->Ended()); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          result.exit_code = code.value_or(-1);
          result.timed_out = !code;
          if (Exists(err)) {
            const Bytes said = ReadFile(err);
            result.err.assign(said.begin(), said.end());
          }
          if (!result.err.empty()) std::cerr << "[wine] " << result.err;  // Wine's own complaints
          return result;
        });
    if (refused) {
      ADD_FAILURE() << "Wine could not start " << command_line << " in " << kWineAttempts
                    << " tries (this is Wine's failure, not the exe's): exit code "
                    << start.exit_code << "\n"
                    << start.err;
    } else if (start.timed_out) {
      ADD_FAILURE() << command_line << " gave no sign of life and did not end";
    } else if (start.exit_code != 0) {
      ADD_FAILURE() << command_line << " ended with exit code " << start.exit_code
                    << " before its first sign of life\n"
                    << start.err;
    }
    return process;
  }

  std::string MakeTemplate(const std::string& name) {
    WriteFile(dir_ / name, Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
    return name;
  }

  // The BMP `bmp` in the test's folder saved beside it as the PNG `png` by
  // ImageMagick, as a paint program saves one; "" or why no PNG can be
  // made here. With `critical_only` the chunks that ImageMagick adds of its
  // own (gamma, background, time...), which its versions choose
  // differently, are taken out again: check then says the same of it on
  // every machine.
  std::string MakePng(const std::string& bmp, const std::string& png, bool critical_only = false) {
    if (std::string(DRAVEX_CONVERT).empty()) {
      return "ImageMagick's convert not found: no PNG template can be made (Debian package "
             "imagemagick)";
    }
    const ProcessResult run = RunProcess({DRAVEX_CONVERT, dir_ / bmp, dir_ / png});
    const Bytes made = Exists(dir_ / png) ? ReadFile(dir_ / png) : Bytes{};
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::string failed = "ImageMagick's convert made no PNG of " + bmp + " here: ";
    if (run.exit_code != 0 || made.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), made.begin())) {
      return failed + run.out + run.err;
    }
    if (!critical_only) return "";
    // Each chunk: its length (4 bytes, big-endian), type (4), data, CRC (4);
    // a critical one's type begins with a capital.
    Bytes kept(signature);
    for (std::size_t at = signature.size(); at < made.size();) {
      if (made.size() - at < 12) return failed + "a chunk is cut short";
      const std::size_t length = std::size_t{made[at]} << 24 | std::size_t{made[at + 1]} << 16 |
                                 std::size_t{made[at + 2]} << 8 | made[at + 3];
      if (length > made.size() - at - 12) return failed + "a chunk is cut short";
      const auto end = made.begin() + static_cast<std::ptrdiff_t>(at + 12 + length);
      if ((made[at + 4] & 0x20) == 0) kept.insert(kept.end(), made.begin() + at, end);
      at += 12 + length;
    }
    WriteFile(dir_ / png, kept);
    return "";
  }

  // All 198 pieces in `skin` (a folder below the test's folder), exact.
  void ExpectSkin(const std::string& skin) {
    for (const LayoutEntry& e : SkinLayout) {
      const std::string file = PieceFile(dir_ / skin, e.Name);
      ASSERT_TRUE(Exists(file)) << file;
      ASSERT_EQ(ReadFile(file), ExpectedCutout(PositionColour, e.X, e.Y, e.Width, e.Height))
          << file;
    }
  }

  // Every piece in `skin` with the same bytes as `old`.
  void WriteOldSkin(const std::string& skin, const Bytes& old) {
    fs::create_directories(dir_ / (skin + "/basic_interface"));
    for (const LayoutEntry& e : SkinLayout) WriteFile(PieceFile(dir_ / skin, e.Name), old);
  }

  // The Linux tool's cut of the template, in a folder of its own.
  std::string LinuxCut(const std::string& template_name) {
    const ProcessResult run = RunProcess({DRAVEX_EXE, dir_ / template_name, dir_ / "linux-cut"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return dir_ / "linux-cut";
  }

  // Every piece of `skin` as the Linux tool cuts the template (in the test's
  // folder) as it is now.
  void ExpectSkinAsLinuxCuts(const std::string& skin, const std::string& template_name) {
    fs::remove_all(dir_ / "linux-cut");
    const std::string linux_cut = LinuxCut(template_name);
    for (const LayoutEntry& e : SkinLayout) {
      ASSERT_EQ(ReadFile(PieceFile(dir_ / skin, e.Name)), ReadFile(PieceFile(linux_cut, e.Name)))
          << e.Name;
    }
  }

  // dravex-kit.exe (copied in already) watching the template (made
  // already, t.bmp unless named) into skin, once it has said that it
  // watches and cut the template.
  std::unique_ptr<BackgroundProcess> StartWatch(const std::string& name = "t.bmp") {
    ProcessOptions options;
    options.read_output = true;
    std::optional<std::string> first;
    std::unique_ptr<BackgroundProcess> watch = StartInBackground(
        "dravex-kit.exe watch " + name + " skin", options, [&](BackgroundProcess& w) {
          first = w.ReadLine(kLineGuard);
          return first.has_value();
        });
    EXPECT_EQ(first, "watching " + name + ": each save is cut into skin; Ctrl+C ends the watch");
    EXPECT_EQ(WatchLine(*watch), "198 pieces written");
    return watch;
  }

  // The watch's next line with its time of day checked and taken off;
  // "(no line)" when none comes.
  static std::string WatchLine(BackgroundProcess& watch) {
    const std::optional<std::string> line = watch.ReadLine(kLineGuard);
    if (!line) return "(no line)";
    const bool timed = line->size() > 9 && (*line)[2] == ':' && (*line)[5] == ':' &&
                       (*line)[8] == ' ' &&
                       line->find_first_not_of("0123456789:") == std::string::size_type{8};
    EXPECT_TRUE(timed) << *line;
    return timed ? line->substr(9) : *line;
  }

  // The watch's next line past the word that the template (t.bmp unless
  // named) is held, which a save that a loaded machine keeps from its end
  // for seconds brings.
  static std::string WatchLinePastHolding(BackgroundProcess& watch,
                                          const std::string& name = "t.bmp") {
    for (;;) {
      const std::string line = WatchLine(watch);
      if (line != HeldLine(name)) return line;
    }
  }

  // The watch's word that the template is held.
  static std::string HeldLine(const std::string& name = "t.bmp") {
    return name + " is held open by another program; waiting";
  }

  // The 198 pieces' names and the subfolder, and nothing else: no temporary
  // stayed behind.
  void ExpectOnlyThePieces(const std::string& skin) {
    const fs::path folder = dir_ / skin;
    std::set<std::string> expected{"basic_interface"}, names;
    for (const LayoutEntry& e : SkinLayout) {
      expected.insert(fs::path(PieceFile(folder, e.Name)).lexically_relative(folder).string());
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.insert(entry.path().lexically_relative(folder).string());
    }
    EXPECT_EQ(names, expected);
  }

  void ExpectReport(const ProcessResult& run, const std::string& kind, const std::string& message,
                    const std::string& module = "dravex.exe") {
    test::ExpectReport(run, kind, message, module);
  }

  TempDir dir_;
  static inline std::string session_failure_;
};

TEST_F(WineTool, UsageTextAndExitCodes) {
  for (const char* line : {"dravex.exe", "dravex.exe only-one.bmp", "dravex.exe \"\" t.bmp",
                           "dravex.exe t.bmp \"\"", "dravex.exe \"\"\"\" t.bmp \""}) {
    const ProcessResult run = Run(line);
    EXPECT_EQ(run.exit_code, 1) << line;
    EXPECT_EQ(run.out, kExpectedUsageText) << line;
  }
  // Nothing was made: the folder holds what the test put there.
  EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"dravex.exe", "launch.exe"}));
}

// What Wine cannot start is tried again and then reported as Wine's
// failure, apart from what the exe did.
TEST_F(WineTool, StartsWineRefusesAreReportedAsWines) {
  ::testing::TestPartResultArray failures;
  ProcessResult run;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    run = Run("missing.exe t.bmp skin");
  }
  EXPECT_EQ(run.exit_code, 122);
  EXPECT_NE(run.err.find("launch: cannot start missing.exe t.bmp skin"), std::string::npos)
      << run.err;
  ASSERT_EQ(failures.size(), 1);
  const std::string message = failures.GetTestPartResult(0).message();
  EXPECT_NE(message.find("Wine could not start missing.exe t.bmp skin in " +
                         std::to_string(kWineAttempts) + " tries"),
            std::string::npos)
      << message;
  EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"dravex.exe", "launch.exe"}));
}

TEST_F(WineTool, CompleteRunWithRelativePaths) {
  MakeTemplate("t.bmp");
  const ProcessResult run = Run("dravex.exe t.bmp skin extra arguments");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  ExpectSkin("skin");
  EXPECT_EQ(ReadFile(dir_ / "skin/btn_resize.bmp"),
            ReadFile(dir_ / "skin/basic_interface/dialog_resize.bmp"));
}

TEST_F(WineTool, QuotedBlanksEmptyPairsAndTrailingBackslashes) {
  MakeTemplate("my template.bmp");
  fs::create_directory(dir_ / "my skins");
  struct Case {
    std::string line, skin;
  };
  const Case cases[] = {
      {"\"dravex.exe\" \"my template.bmp\" \"my skins\\one\"", "my skins/one"},
      // An empty pair where an argument would begin is no argument.
      {"dravex.exe \"\" \"my template.bmp\" \"\" two", "two"},
      // A trailing backslash names the same folder; inside quotes it escapes
      // nothing.
      {"dravex.exe \"my template.bmp\" three\\", "three"},
      {"dravex.exe \"my template.bmp\" \"my skins\\four\\\"", "my skins/four"},
      {"dravex.exe my\" \"template.bmp\t\tfive", "five"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Run(c.line);
    EXPECT_EQ(run.exit_code, 0) << c.line << "\n" << run.out;
    ExpectSkin(c.skin);
  }
}

TEST_F(WineTool, TemplateThatCannotBeOpened) {
  MakeTemplate("t.bmp");
  // Held open for writing by another program: readers only may share it.
  ExpectReport(Run("dravex.exe t.bmp skin", "t.bmp"), "EFOpenError", "Cannot open file t.bmp.");
  ExpectReport(Run("dravex.exe missing.bmp skin"), "EFOpenError", "Cannot open file missing.bmp.");
  fs::create_directory(dir_ / "folder");
  ExpectReport(Run("dravex.exe folder skin"), "EFOpenError", "Cannot open file folder.");
  EXPECT_FALSE(Exists(dir_ / "skin"));
}

TEST_F(WineTool, ReportNamesTheExeAsItIsCalled) {
  fs::copy_file(dir_ / "dravex.exe", dir_ / "skincut.exe");
  ExpectReport(Run("skincut.exe missing.bmp skin"), "EFOpenError", "Cannot open file missing.bmp.",
               "skincut.exe");
  EXPECT_EQ(Run("skincut.exe").out, kExpectedUsageText);
}

TEST_F(WineTool, ReadOnlyPieceInTheSubfolder) {
  MakeTemplate("t.bmp");
  fs::create_directories(dir_ / "skin/basic_interface");
  const std::string file = dir_ / "skin/basic_interface/arw_up.bmp";
  const Bytes old(77, 0x5A);
  WriteFile(file, old);
  chmod(file.c_str(), 0444);  // Wine shows a file without write bits as read-only
  ExpectReport(Run("dravex.exe t.bmp skin"), "EFCreateError",
               "Cannot create file basic_interface\\arw_up.bmp.");
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_TRUE(Exists(dir_ / "skin/win_msgbox.bmp"));  // entry 74, written before it
}

// The letters of the file's attributes as Windows' attrib shows them ("A",
// "AH"...), asked through Wine; "?" when attrib does not answer.
std::string AttributeLetters(const std::string& path) {
  const std::string windows = WindowsPath(path);
  for (int attempt = 1; attempt <= kWineAttempts; ++attempt) {
    ProcessOptions options;
    options.stdin_null = true;
    const ProcessResult run = RunProcess({DRAVEX_WINE, "attrib", windows}, options);
    const std::size_t at = run.out.find(windows);
    if (run.exit_code == 0 && at != std::string::npos) {
      std::string letters;
      for (const char c : run.out.substr(0, at)) {
        if (c != ' ') letters += c;
      }
      return letters;
    }
  }
  return "?";
}

// Sets the file's hidden attribute through Wine's attrib; whether it ran.
bool Hide(const std::string& path) {
  for (int attempt = 1; attempt <= kWineAttempts; ++attempt) {
    if (Quietly({DRAVEX_WINE, "attrib", "+h", WindowsPath(path)}).exit_code == 0) return true;
  }
  return false;
}

// A piece that the cut replaces keeps its hidden attribute, and one that was
// not hidden does not become so.
TEST_F(WineTool, ReplacedPieceKeepsItsHiddenAttribute) {
  MakeTemplate("t.bmp");
  fs::create_directories(dir_ / "skin/basic_interface");
  const std::string hidden = dir_ / "skin/btn_cancel.bmp", shown = dir_ / "skin/btn_ok.bmp";
  WriteFile(hidden, Bytes(77, 0x5A));
  WriteFile(shown, Bytes(77, 0x5A));
  ASSERT_TRUE(Hide(hidden)) << "attrib +h did not run";
  const std::string before = AttributeLetters(hidden);
  ASSERT_NE(before, "?") << "attrib did not answer";
  // Wine keeps the attribute of a name without a leading full stop in an
  // extended attribute, which not every file system holds.
  if (before.find('H') == std::string::npos) {
    GTEST_SKIP() << "Wine keeps no hidden attribute on this file system (attrib shows " << before
                 << ")";
  }
  const ProcessResult run = Run("dravex.exe t.bmp skin");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  ExpectSkin("skin");
  EXPECT_EQ(AttributeLetters(hidden), before);
  EXPECT_EQ(AttributeLetters(shown).find('H'), std::string::npos);
}

// The Windows calls beneath the save: refused at once when a folder holds
// the name, refused at the rename when another program holds the file open;
// either way no temporary file stays behind.
TEST_F(WineTool, PieceThatCannotBeReplacedLeavesTheFolderAsItWas) {
  MakeTemplate("t.bmp");
  fs::create_directories(dir_ / "in-the-way/basic_interface");
  fs::create_directories(dir_ / "in-the-way/btn_back.bmp");
  ExpectReport(Run("dravex.exe t.bmp in-the-way"), "EFCreateError",
               "Cannot create file btn_back.bmp.");

  fs::create_directories(dir_ / "held/basic_interface");
  const Bytes old(66, 0x3C);
  WriteFile(dir_ / "held/btn_back.bmp", old);
  ExpectReport(Run("dravex.exe t.bmp held", "held\\btn_back.bmp"), "EFCreateError",
               "Cannot create file btn_back.bmp.");
  EXPECT_EQ(ReadFile(dir_ / "held/btn_back.bmp"), old);

  for (const char* skin : {"in-the-way", "held"}) {
    EXPECT_EQ(Listing(dir_ / skin), (std::set<std::string>{"basic_interface", "btn_back.bmp"}))
        << skin;
  }
}

TEST_F(WineTool, UnusableSkinFolderWritesNothing) {
  MakeTemplate("t.bmp");
  WriteFile(dir_ / "file", {});
  for (const char* skin : {"missing\\skin", "file"}) {
    const ProcessResult run = Run(std::string("dravex.exe t.bmp ") + skin);
    EXPECT_EQ(run.exit_code, 1) << skin;
    EXPECT_EQ(run.out.find("Exception EOSError in module dravex.exe at "), 0u) << run.out;
    EXPECT_NE(run.out.find("\nSystem Error.  Code: "), std::string::npos) << run.out;
  }
  EXPECT_FALSE(Exists(dir_ / "missing"));
}

// The kit's three commands through dravex-kit.exe: a guide that dravex.exe
// cuts completely, packed back into the same template byte for byte, and
// checked; a name in another language among them.
TEST_F(WineTool, KitCommands) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const std::string guide = HaveLocale(kWestern) ? "안내 guide.bmp" : "guide.bmp";
  ASSERT_EQ(Run("dravex-kit.exe guide \"" + guide + "\"").exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / guide), ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));

  const ProcessResult cut = Run("dravex.exe \"" + guide + "\" skin");
  ASSERT_EQ(cut.exit_code, 0) << cut.out;
  for (const LayoutEntry& e : SkinLayout) ASSERT_TRUE(Exists(PieceFile(dir_ / "skin", e.Name)));

  const ProcessResult pack = Run("dravex-kit.exe pack skin packed.bmp");
  EXPECT_EQ(pack.exit_code, 0) << pack.out;
  EXPECT_EQ(ReadFile(dir_ / "packed.bmp"), ReadFile(dir_ / guide));

  const ProcessResult check = Run("dravex-kit.exe check \"" + guide + "\"");
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_NE(check.out.find(std::string(kExpectedWholeCutVerdict)), std::string::npos) << check.out;
  WriteFile(dir_ / "short.bmp", Bmp24(kTemplateWidth, 100, PositionColour));
  const ProcessResult short_check = Run("dravex-kit.exe check short.bmp");
  EXPECT_EQ(short_check.exit_code, 1) << short_check.out;
  EXPECT_NE(short_check.out.find("dravex would stop at entry 1, btn_back.bmp"), std::string::npos)
      << short_check.out;
}

// dravex-kit.exe's PNG pictures: the guide's pixels, whatever the name's
// letter case; the overlay the Linux kit writes, pixel and alpha; an
// overlay to a BMP's name refused, and nothing written.
TEST_F(WineTool, KitWritesPngPictures) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  ASSERT_EQ(Run("dravex-kit.exe guide g.PNG").exit_code, 0);
  const PngFile guide = DecodePng(ReadFile(dir_ / "g.PNG"));
  EXPECT_EQ(guide.fault, "");
  EXPECT_EQ(guide.colour_type, 2);
  TBitmap expected;
  expected.LoadFromFile(DRAVEX_SOURCE_DIR "/examples/template.bmp");
  Bytes rgb;
  for (int y = 0; y < expected.Height(); ++y) {
    for (int x = 0; x < expected.Width(); ++x) {
      const Colour c = PixelAt(expected, x, y);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  EXPECT_TRUE(guide.pixels == rgb) << "the guide's pixels differ";

  ASSERT_EQ(Run("dravex-kit.exe guide --overlay o.png").exit_code, 0);
  ASSERT_EQ(RunProcess({DRAVEX_KIT_EXE, "guide", "--overlay", dir_ / "linux.png"}).exit_code, 0);
  const PngFile overlay = DecodePng(ReadFile(dir_ / "o.png"));
  const PngFile linux_overlay = DecodePng(ReadFile(dir_ / "linux.png"));
  EXPECT_EQ(overlay.fault, "");
  EXPECT_EQ(overlay.colour_type, 6);
  EXPECT_TRUE(overlay.pixels == linux_overlay.pixels) << "the overlay's pixels differ";

  const ProcessResult refused = Run("dravex-kit.exe guide --overlay o.bmp");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "dravex-kit guide: o.bmp does not end in .png: --overlay writes a PNG picture, for its "
            "transparency, which a BMP has not; nothing written\r\n");
  EXPECT_FALSE(Exists(dir_ / "o.bmp"));
}

// dravex-kit.exe pieces writes the layout in LF line ends, as on every
// system, where the kit's other texts end their lines in CR LF.
TEST_F(WineTool, KitPiecesInLfLineEnds) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const ProcessResult run = Run("dravex-kit.exe pieces");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  ExpectLayoutCsv(run.out);
  const ProcessResult help = Run("dravex-kit.exe pieces --help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.find("Usage: dravex-kit pieces\r\n\r\n"), 0u) << help.out;
}

// dravex-kit.exe's text that cannot be written: standard output on a full
// disk ends it with exit status 1 and one line on standard error saying so,
// standard output whose reader has gone with 1 and nothing said, a watch
// at its first line, after its first cut; a command with nothing to say is
// not failed.
TEST_F(WineTool, KitTextThatCannotBeWrittenEndsWithOne) {
  using Out = ProcessOptions::Stdout;
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const std::string start = "dravex-kit: standard output could not be written: ";
  const ProcessResult full = Run("dravex-kit.exe pieces", "", "", false, "", {Out::kFull});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.err.find(start), 0u) << full.err;
  EXPECT_EQ(full.err.find("\r\n"), full.err.size() - 2) << full.err;
  const ProcessResult gone = Run("dravex-kit.exe pieces", "", "", false, "", {Out::kReaderGone});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.err, "");
  MakeTemplate("t.bmp");
  const ProcessResult watch =
      Run("dravex-kit.exe watch t.bmp skin", "", "", false, "", {Out::kReaderGone});
  EXPECT_EQ(watch.exit_code, 1);
  EXPECT_EQ(watch.err, "");
  ExpectSkin("skin");
  const ProcessResult guide = Run("dravex-kit.exe guide g.bmp", "", "", false, "", {Out::kFull});
  EXPECT_EQ(guide.exit_code, 0) << guide.err;
  EXPECT_EQ(ReadFile(dir_ / "g.bmp"), ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));
}

// dravex-kit.exe --version names the commit it was built from, as the
// Linux build of the same tree does.
TEST_F(WineTool, KitVersionNamesTheCommit) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const ProcessResult run = Run("dravex-kit.exe --version");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string(kExpectedKitVersionStart) + DRAVEX_SOURCE_COMMIT ")\r\n");
}

// A report's location is turned into the raising function and source line
// with the debug file from the release's debug zip, unpacked, and the link-time image base,
// as the README tells a maintainer.
TEST_F(WineTool, LocationNamesTheRaisingFunctionAndSourceLine) {
  if (std::string(DRAVEX_MINGW_ADDR2LINE).empty()) {
    GTEST_SKIP()
        << "x86_64-w64-mingw32-addr2line not found (Debian package binutils-mingw-w64-x86-64)";
  }
  ASSERT_TRUE(Exists(DRAVEX_WIN_DEBUG_ZIP)) << DRAVEX_WIN_DEBUG_ZIP;
  fs::create_directory(dir_ / "unpacked");
  const std::string unpack = "cd '" + (dir_ / "unpacked") + "' && '" DRAVEX_CMAKE "' -E tar xf '" +
                             std::string(DRAVEX_WIN_DEBUG_ZIP) + "'";
  ASSERT_EQ(std::system(unpack.c_str()), 0);
  const std::string debug = dir_ / "unpacked/dravex-" DRAVEX_PROJECT_VERSION "/dravex.exe.debug";
  ASSERT_TRUE(Exists(debug)) << debug;
  // The image base the README adds: PE32+ optional header, ImageBase at 24.
  const Bytes image = ReadFile(DRAVEX_WIN_EXE);
  const std::size_t pe = image[0x3C] | image[0x3D] << 8;
  std::uint64_t base = 0;
  for (int i = 7; i >= 0; --i) base = base << 8 | image[pe + 24 + 24 + static_cast<std::size_t>(i)];
  EXPECT_EQ(base, 0x140000000u);

  // Each kind of report names the function that raised it (a function GCC
  // folds into an identical one has no debug information of its own in a PE
  // file) and its source file.
  for (const RaisingTemplate& t : WriteRaisingTemplates(dir_.path())) {
    SCOPED_TRACE(t.name);
    const ProcessResult run = Run("dravex.exe " + t.name + " skin-" + t.name);
    const std::optional<Report> report = ParseReport(run.out);
    ASSERT_TRUE(report) << run.out;
    const std::uint64_t address = 0x140000000u + std::stoull(report->location, nullptr, 16);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(address));
    // Appended: g++ 12 warns, wrongly, on a literal put before a temporary string.
    std::string command = "'";
    command.append(DRAVEX_MINGW_ADDR2LINE).append("' -f -C -e '").append(debug).append("' ");
    command.append(hex).append(" > '").append(dir_ / "line.txt").append("'");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes bytes = ReadFile(dir_ / "line.txt");
    ExpectResolvesTo(std::string(bytes.begin(), bytes.end()), t);
  }
}

// Names in any language, under a Western and a Korean ANSI code page: each
// run goes into exactly the folder named, nothing is renamed on the way.
TEST_F(WineTool, NamesInAnyLanguage) {
  for (const std::string& locale : {kWestern, kKorean}) {
    if (!HaveLocale(locale))
      GTEST_SKIP() << "locale " << locale << " is not generated here (Debian package locales)";
  }
  struct Names {
    std::string template_name, skin;
  };
  const Names names[] = {
      {"modèle é.bmp", "skin é ü"},
      {"템플릿.bmp", "스킨 폴더"},
  };
  for (const std::string& locale : {kWestern, kKorean}) {
    for (const Names& n : names) {
      SCOPED_TRACE(locale + " " + n.skin);
      MakeTemplate(n.template_name);
      const ProcessResult run =
          Run("dravex.exe \"" + n.template_name + "\" \"" + n.skin + "\"", "", locale);
      EXPECT_EQ(run.exit_code, 0) << run.out;
      EXPECT_EQ(run.out, "");
      ExpectSkin(n.skin);
      fs::remove_all(dir_ / n.skin);
      fs::remove(dir_ / n.template_name);
      EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"dravex.exe", "launch.exe"}));
    }
  }
}

// Redirected from a program with no console, the report is in the ANSI code
// page, "?" for what it lacks.
TEST_F(WineTool, ReportOfAMissingNonAsciiTemplateInTheAnsiCodePage) {
  struct Case {
    std::string locale, name, message;
  };
  const Case cases[] = {
      {kWestern, "nofile é.bmp", "Cannot open file nofile \xE9.bmp."},
      {kWestern, "없음.bmp", "Cannot open file ??.bmp."},
      {kKorean, "없음.bmp", "Cannot open file \xBE\xF8\xC0\xBD.bmp."},
      {kKorean, "nofile é.bmp", "Cannot open file nofile ?.bmp."},
  };
  for (const Case& c : cases) {
    if (!HaveLocale(c.locale))
      GTEST_SKIP() << "locale " << c.locale << " is not generated here (Debian package locales)";
    SCOPED_TRACE(c.locale + " " + c.name);
    ExpectReport(Run("dravex.exe \"" + c.name + "\" skin", "", c.locale), "EFOpenError", c.message);
  }
  EXPECT_FALSE(Exists(dir_ / "skin"));
}

// Redirected from a program with a console, the text is in that console's
// output code page, the one cmd's type and more read it in: 850 under pt_BR,
// 437 under en_US, both with ANSI code page 1252. "ç" is 0x87 in both; "ã"
// is 0xC6 in 850 and missing from 437, so there it is a "?", as any
// character a code page lacks is.
TEST_F(WineTool, RedirectedTextInTheConsolesCodePage) {
  for (const std::string& locale : {kWestern, kBrazilian}) {
    if (!HaveLocale(locale))
      GTEST_SKIP() << "locale " << locale << " is not generated here (Debian package locales)";
  }
  struct Case {
    std::string locale;
    bool hidden_console;
    std::string shown;  // "pele ação" as the bytes read back
  };
  const Case cases[] = {
      {kBrazilian, true, "pele a\x87\xC6o"},
      {kWestern, true, "pele a\x87?o"},
      {kBrazilian, false, "pele a\xE7\xE3o"},  // no console: ANSI 1252
      {kWestern, false, "pele a\xE7\xE3o"},
  };
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + (c.hidden_console ? " with a console" : " without a console"));
    fs::remove(dir_ / "pele ação.bmp");
    ExpectReport(Run("dravex.exe \"pele ação.bmp\" skin", "", c.locale, c.hidden_console),
                 "EFOpenError", "Cannot open file " + c.shown + ".bmp.");
    // The kit's messages go the same way: here its refusal to write over a file.
    WriteFile(dir_ / "pele ação.bmp", Bytes(58, 0x77));
    const ProcessResult kit =
        Run("dravex-kit.exe guide \"pele ação.bmp\"", "", c.locale, c.hidden_console);
    EXPECT_EQ(kit.exit_code, 1);
    EXPECT_EQ(kit.err, "dravex-kit guide: " + c.shown + ".bmp" +
                           std::string(kExpectedExistsRefusal) + "\r\n");
    EXPECT_EQ(kit.out, "");
  }
  EXPECT_FALSE(Exists(dir_ / "skin"));
}

// A user's own redirection, in a command prompt: the file holds the report
// in the console's code page, "?" for what 850 lacks, and every name as
// typed, in UTF-8, after chcp 65001.
TEST_F(WineTool, ReportRedirectedToAFileInACommandPrompt) {
  if (!HaveLocale(kBrazilian))
    GTEST_SKIP() << "locale " << kBrazilian << " is not generated here (Debian package locales)";
  struct Case {
    std::string before, shown;
  };
  const Case cases[] = {
      {"", "pele a\x87\xC6o ??.bmp"},
      {"chcp 65001 > nul & ", "pele ação 없음.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    fs::remove(dir_ / "report.txt");
    const ProcessResult run =
        Run("cmd.exe /c \"" + c.before + "dravex.exe \"pele ação 없음.bmp\" skin > report.txt\"",
            "", kBrazilian, true);
    EXPECT_EQ(run.out, "");
    ProcessResult in_the_file = run;
    const Bytes report = ReadFile(dir_ / "report.txt");
    in_the_file.out.assign(report.begin(), report.end());
    ExpectReport(in_the_file, "EFOpenError", "Cannot open file " + c.shown + ".");
  }
}

// Output redirected, no console input: the usage text and a report end the
// run at once, with nothing more written and nothing waited for, also from a
// console that is the program's alone, which a report to it would hold open.
TEST_F(WineTool, RedirectedRunsNeverWait) {
  for (const bool hidden_console : {false, true}) {
    SCOPED_TRACE(hidden_console ? "with a console of its own" : "without a console");
    const ProcessResult usage = Run("dravex.exe", "", "", hidden_console);
    EXPECT_FALSE(usage.timed_out);
    EXPECT_EQ(usage.exit_code, 1);
    EXPECT_EQ(usage.out, kExpectedUsageText);
    const ProcessResult report = Run("dravex.exe missing.bmp skin", "", "", hidden_console);
    EXPECT_FALSE(report.timed_out);
    ExpectReport(report, "EFOpenError", "Cannot open file missing.bmp.");
    EXPECT_EQ(report.out.find("Press Enter"), std::string::npos);
  }
}

// A scanner that looks at every new or changed file of the skin for 30 ms,
// one after another, sharing it with readers only. The old skin appears
// while it watches, as a cut leaves it, so the scanner still has those files
// to look at when the re-cut begins: the re-cut overtakes it, and from then
// on meets every piece held, each until the scanner's look is over.
TEST_F(WineTool, RecutWhileAScannerLooksAtEveryNewFile) {
  Copy(DRAVEX_WIN_HOLDER, "holder.exe");
  MakeTemplate("t.bmp");
  fs::create_directories(dir_ / "skin/basic_interface");
  Holder holder(dir_.path(), {"watch", "30", "skin", "skin\\basic_interface"});
  WriteOldSkin("skin", Bytes(58, 0x77));
  const ProcessResult run = Run("dravex.exe t.bmp skin");
  std::cerr << "[holder] " << holder.Stop();
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, "");
  const std::string linux_cut = LinuxCut("t.bmp");
  for (const LayoutEntry& e : SkinLayout) {
    EXPECT_EQ(ReadFile(PieceFile(dir_ / "skin", e.Name)), ReadFile(PieceFile(linux_cut, e.Name)))
        << e.Name;
  }
  ExpectOnlyThePieces("skin");
}

// A program that keeps one piece open for the whole run: the save's patience
// runs out at that piece and the run stops there, with the report of a file
// that cannot be created; the pieces before it are new, the rest as they were.
TEST_F(WineTool, PieceHeldOpenForTheWholeRun) {
  Copy(DRAVEX_WIN_HOLDER, "holder.exe");
  MakeTemplate("t.bmp");
  const Bytes old(58, 0x77);
  WriteOldSkin("skin", old);
  Holder holder(dir_.path(), {"hold", "skin\\scroll0bar_mid.bmp"});
  ExpectReport(Run("dravex.exe t.bmp skin"), "EFCreateError",
               "Cannot create file scroll0bar_mid.bmp.");
  std::cerr << "[holder] " << holder.Stop();
  const std::string linux_cut = LinuxCut("t.bmp");
  bool before = true;  // the pieces before the held one are written
  for (const LayoutEntry& e : SkinLayout) {
    if (std::string(e.Name) == "scroll0bar_mid") before = false;
    EXPECT_EQ(ReadFile(PieceFile(dir_ / "skin", e.Name)),
              before ? ReadFile(PieceFile(linux_cut, e.Name)) : old)
        << e.Name;
  }
  ExpectOnlyThePieces("skin");
}

// The Linux process that runs a Windows program that StartInBackground
// started in `folder`: Wine shows the program's command line as the
// process's own, and hands the launcher's environment on to the program's
// process, where it stays as it began. Not its working directory: Wine moves
// that for moments while it reads a folder (a name's long or short form, a
// file's lookup), so that a look at the wrong moment finds the process
// elsewhere.
std::optional<int> WineProcessOf(const std::string& exe_name, const std::string& folder) {
  const std::string mark = std::string(kStartedIn) + "=" + folder;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string pid = entry->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry->path() / "cmdline");
    std::string line;
    std::getline(cmdline, line, '\0');
    if (line != exe_name && line.rfind(exe_name + " ", 0) != 0) continue;
    std::ifstream environment(entry->path() / "environ");
    for (std::string variable; std::getline(environment, variable, '\0');) {
      if (variable == mark) return std::stoi(pid);
    }
  }
  return std::nullopt;
}

// Ctrl+C in the middle of a save, as Wine delivers it (SIGINT to the exe's
// process): the temporary goes, the piece being written and those after it
// stay as they were, the pieces before it are new, and the exe ends with
// STATUS_CONTROL_C_EXIT. The cut is dravex.exe's own with its save's write
// traced (interrupted_run.cpp): it waits at the write into its 100th
// temporary, with the temporary beside the piece, until the signal ends it.
TEST_F(WineTool, CtrlCInTheMiddleOfASaveLeavesNoTemporary) {
  Copy(DRAVEX_WIN_INTERRUPTED_RUN, "interrupted_run.exe");
  MakeTemplate("t.bmp");
  const Bytes old(58, 0x77);
  WriteOldSkin("skin", old);
  const std::string mark = dir_ / "stopped", status = dir_ / "status.txt";
  ProcessOptions options;
  options.environment = {{"DRAVEX_STOP_AT", "100"},
                         {"DRAVEX_STOP_MARK", WindowsPath(mark)},
                         {"DRAVEX_STATUS", WindowsPath(status)}};
  const std::unique_ptr<BackgroundProcess> started =
      StartInBackground("interrupted_run.exe t.bmp skin", options, [&](BackgroundProcess& run) {
        // Hang guards only: the cut comes to its 100th piece within a second or two.
        for (int waited = 0; waited < 12000 && !Exists(mark) && !run.Ended(); ++waited) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Exists(mark);
      });
  BackgroundProcess& run = *started;
  ASSERT_TRUE(Exists(mark)) << "the cut did not stop at its 100th piece";
  const std::optional<int> pid = WineProcessOf("interrupted_run.exe", dir_.path());
  ASSERT_TRUE(pid) << "no Linux process runs interrupted_run.exe";
  EXPECT_EQ(Temporaries(dir_ / "skin").size(), 1u) << "the stopped save's temporary";
  kill(*pid, SIGINT);
  std::optional<int> code;
  for (int waited = 0; waited < 12000 && !(code = run.Ended()); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!code) ADD_FAILURE() << "the interrupted cut did not end within two minutes";
  if (!code) code = run.Kill();

  EXPECT_EQ(Temporaries(dir_ / "skin"), std::set<std::string>{});
  const std::string linux_cut = LinuxCut("t.bmp");
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    EXPECT_EQ(ReadFile(PieceFile(dir_ / "skin", e.Name)),
              i < 99 ? ReadFile(PieceFile(linux_cut, e.Name)) : old)
        << e.Name;
  }
  // Linux sees the low byte of the status; the launcher wrote it whole.
  EXPECT_EQ(*code, 0x3A);
  const Bytes whole = ReadFile(status);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), "C000013A");
}

// Ends the watch running in `folder` with Ctrl+C as Wine delivers it
// (SIGINT to the exe's process), reading its lines to their end; its exit
// code.
int EndWatchWithCtrlC(BackgroundProcess& watch, const std::string& folder) {
  const std::optional<int> pid = WineProcessOf("dravex-kit.exe", folder);
  if (!pid) {
    ADD_FAILURE() << "no Linux process runs dravex-kit.exe";
    return watch.Kill();
  }
  kill(*pid, SIGINT);
  while (watch.ReadLine(kLineGuard)) {
  }
  std::optional<int> code;
  for (int waited = 0; waited < 12000 && !(code = watch.Ended()); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!code) ADD_FAILURE() << "the watch did not end within two minutes of Ctrl+C";
  return code ? *code : watch.Kill();
}

// dravex-kit.exe watch: the first cut, one save (a new file renamed over the
// template) seen and cut, then Ctrl+C as Wine delivers it (SIGINT to the
// exe's process) ends it with status 0, no temporary left. Every wait is for
// a line of the watch, read from a pipe through the launcher.
TEST_F(WineTool, WatchCutsASaveAndEndsAtCtrlC) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  MakeTemplate("t.bmp");
  const std::string status = dir_ / "status.txt";
  ProcessOptions options;
  options.read_output = true;
  options.environment = {{"DRAVEX_STATUS", WindowsPath(status)}};
  std::optional<std::string> first;
  const std::unique_ptr<BackgroundProcess> started =
      StartInBackground("dravex-kit.exe watch t.bmp skin", options, [&](BackgroundProcess& watch) {
        first = watch.ReadLine(kLineGuard);
        return first.has_value();
      });
  BackgroundProcess& watch = *started;
  EXPECT_EQ(first, "watching t.bmp: each save is cut into skin; Ctrl+C ends the watch");
  std::optional<std::string> line = watch.ReadLine(kLineGuard);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->substr(8), " 198 pieces written");
  const std::string linux_cut = LinuxCut("t.bmp");
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_EQ(ReadFile(PieceFile(dir_ / "skin", e.Name)), ReadFile(PieceFile(linux_cut, e.Name)))
        << e.Name;
  }

  // The same picture upside down: every piece changes.
  const Bytes turned = Bmp24(kTemplateWidth, kTemplateHeight, [](int x, int y) {
    return PositionColour(x, kTemplateHeight - 1 - y);
  });
  WriteFile(dir_ / "t.new", turned);
  ASSERT_EQ(std::rename((dir_ / "t.new").c_str(), (dir_ / "t.bmp").c_str()), 0);
  do {
    line = watch.ReadLine(kLineGuard);
  } while (line && line->find(" waiting for ") != std::string::npos);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->substr(8), " 198 pieces written");
  fs::remove_all(dir_ / "linux-cut");
  LinuxCut("t.bmp");
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_EQ(ReadFile(PieceFile(dir_ / "skin", e.Name)), ReadFile(PieceFile(linux_cut, e.Name)))
        << e.Name;
  }

  EXPECT_EQ(EndWatchWithCtrlC(watch, dir_.path()), 0);
  const Bytes whole = ReadFile(status);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), "00000000");
  EXPECT_EQ(Temporaries(dir_ / "skin"), std::set<std::string>{});
}

// The template upside down: every piece differs from the template's own.
Rgb Turned(int x, int y) { return PositionColour(x, kTemplateHeight - 1 - y); }

// Each way a Windows program saves (writer.exe): in place, opened, emptied,
// written and closed under the template's own name, or written beside it
// and moved over it. Each save gives exactly one cut, of the complete new
// picture, once the writer is done with the file; saves one after another,
// each other than the last, so that a second cut of a save would show as
// the line of a cut that changed nothing where the next save's is due. The
// mark that no second cut of the last save is still to come: a save of the
// same pixels, whose line must be the very next.
TEST_F(WineTool, WatchCutsEachSaveOnce) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Copy(DRAVEX_WIN_WRITER, "writer.exe");
  MakeTemplate("t.bmp");
  const char* const pictures[] = {"turned.pic", "straight.pic"};
  WriteFile(dir_ / pictures[0], Bmp24(kTemplateWidth, kTemplateHeight, Turned));
  WriteFile(dir_ / pictures[1], Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  const std::unique_ptr<BackgroundProcess> watch = StartWatch();
  Writer writer(dir_.path());
  constexpr int kSavesEach = 6;
  for (const std::string order : {"write", "rename"}) {
    std::string save;
    for (int n = 0; n < kSavesEach; ++n) {
      SCOPED_TRACE(order + " " + std::to_string(n + 1));
      save = order + " " + pictures[n % 2] + " t.bmp";
      ASSERT_EQ(writer.Order(save), "closed");
      ASSERT_EQ(WatchLinePastHolding(*watch), "198 pieces written");
      ExpectSkinAsLinuxCuts("skin", "t.bmp");
    }
    ASSERT_EQ(writer.Order(save), "closed");
    EXPECT_EQ(WatchLinePastHolding(*watch), "0 pieces written, 198 unchanged") << order;
  }
  EXPECT_EQ(EndWatchWithCtrlC(*watch, dir_.path()), 0);
  EXPECT_FALSE(Exists(dir_ / "t.bmp.new"));
}

// A painter's working file watched (a Photoshop file saved in place, a
// Krita archive saved beside and moved over it, as writer.exe saves): each
// save cut once, as the Linux tool cuts the file.
TEST_F(WineTool, WatchCutsEachSaveOfAWorkingFileOnce) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Copy(DRAVEX_WIN_WRITER, "writer.exe");
  struct Case {
    const char* file;
    Bytes (*format)(int, int, const PixelFn&);
    const char* order;
  };
  const Case cases[] = {{"t.psd", PhotoshopFile, "write"}, {"t.kra", KritaArchive, "rename"}};
  Writer writer(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(dir_ / c.file, c.format(kTemplateWidth, kTemplateHeight, PositionColour));
    WriteFile(dir_ / "turned.pic", c.format(kTemplateWidth, kTemplateHeight, Turned));
    const std::unique_ptr<BackgroundProcess> watch = StartWatch(c.file);
    const std::string save = std::string(c.order) + " turned.pic " + c.file;
    ASSERT_EQ(writer.Order(save), "closed");
    EXPECT_EQ(WatchLinePastHolding(*watch, c.file), "198 pieces written");
    ExpectSkinAsLinuxCuts("skin", c.file);
    // The same picture again: the very next line, so no second cut of the
    // save before it was still to come.
    ASSERT_EQ(writer.Order(save), "closed");
    EXPECT_EQ(WatchLinePastHolding(*watch, c.file), "0 pieces written, 198 unchanged");
    EXPECT_EQ(EndWatchWithCtrlC(*watch, dir_.path()), 0);
    fs::remove_all(dir_ / "skin");
  }
}

// A save held open between its two halves: the watch waits as long as the
// writer holds the file, says so once it has for a while, and cuts only the
// complete picture after the writer's close. Every wait is for a line; the
// word of holding comes five seconds into the hold.
TEST_F(WineTool, WatchWaitsForASaveHeldBetweenItsHalves) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Copy(DRAVEX_WIN_WRITER, "writer.exe");
  MakeTemplate("t.bmp");
  WriteFile(dir_ / "turned.pic", Bmp24(kTemplateWidth, kTemplateHeight, Turned));
  const std::unique_ptr<BackgroundProcess> watch = StartWatch();
  Writer writer(dir_.path());

  ASSERT_EQ(writer.Order("half turned.pic t.bmp"), "half");
  EXPECT_EQ(WatchLine(*watch), HeldLine());
  ASSERT_EQ(writer.Order("rest"), "closed");
  EXPECT_EQ(WatchLine(*watch), "198 pieces written");
  ExpectSkinAsLinuxCuts("skin", "t.bmp");

  ASSERT_EQ(writer.Order("write turned.pic t.bmp"), "closed");
  EXPECT_EQ(WatchLinePastHolding(*watch), "0 pieces written, 198 unchanged");
  EXPECT_EQ(EndWatchWithCtrlC(*watch, dir_.path()), 0);
}

// A piece that another program holds past the save's patience (holder.exe,
// sharing it with readers only, so that nothing can be moved over it) keeps
// its old pixels at the cut, whose line says so; once the holder lets go the
// piece is written by itself, without a new save, with the pixels of that
// cut. In the subfolder and at the top, one save each.
TEST_F(WineTool, WatchWritesAHeldPieceOnceItsHolderLetsGo) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Copy(DRAVEX_WIN_WRITER, "writer.exe");
  Copy(DRAVEX_WIN_HOLDER, "holder.exe");
  MakeTemplate("t.bmp");
  WriteFile(dir_ / "straight.pic", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  WriteFile(dir_ / "turned.pic", Bmp24(kTemplateWidth, kTemplateHeight, Turned));
  const std::unique_ptr<BackgroundProcess> watch = StartWatch();
  Writer writer(dir_.path());
  struct Case {
    const char* piece;    // as the holder and the watch's line name it
    const char* picture;  // the save's
  };
  const Case cases[] = {
      {"basic_interface\\arw_up.bmp", "turned.pic"},
      {"btn_back.bmp", "straight.pic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    std::string piece = dir_ / (std::string("skin/") + c.piece);
    std::replace(piece.begin(), piece.end(), '\\', '/');
    const Bytes old = ReadFile(piece);
    Holder holder(dir_.path(), {"hold", std::string("skin\\") + c.piece});
    ASSERT_EQ(writer.Order(std::string("write ") + c.picture + " t.bmp"), "closed");
    EXPECT_EQ(WatchLinePastHolding(*watch),
              "197 pieces written, 1 held open by another program (tried again each second "
              "until written)");
    EXPECT_EQ(ReadFile(piece), old);
    std::cerr << "[holder] " << holder.Stop();
    EXPECT_EQ(WatchLine(*watch),
              std::string(c.piece) + " written, now that no other program holds it");
    ExpectSkinAsLinuxCuts("skin", "t.bmp");
  }
  EXPECT_EQ(EndWatchWithCtrlC(*watch, dir_.path()), 0);
  EXPECT_EQ(Temporaries(dir_ / "skin"), std::set<std::string>{});
}

// A template named by its 8.3 short name, which Windows may tell of changes
// under as well as under its long name: each save of it is cut, one made in
// place and one moved over it, both by the long name as a paint program
// saves.
TEST_F(WineTool, WatchHearsATemplateNamedByItsShortName) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Copy(DRAVEX_WIN_WRITER, "writer.exe");
  MakeTemplate("templatefile.bmp");
  WriteFile(dir_ / "turned.pic", Bmp24(kTemplateWidth, kTemplateHeight, Turned));
  WriteFile(dir_ / "straight.pic", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  Writer writer(dir_.path());
  const std::string short_name = writer.Order("short templatefile.bmp");
  if (short_name == "templatefile.bmp") GTEST_SKIP() << "this volume makes no 8.3 short names";
  ASSERT_NE(short_name.find('~'), std::string::npos) << short_name;
  const std::unique_ptr<BackgroundProcess> watch = StartWatch(short_name);
  for (const std::string order : {"write turned.pic", "rename straight.pic"}) {
    SCOPED_TRACE(order);
    ASSERT_EQ(writer.Order(order + " templatefile.bmp"), "closed");
    ASSERT_EQ(WatchLinePastHolding(*watch, short_name), "198 pieces written");
    ExpectSkinAsLinuxCuts("skin", "templatefile.bmp");
  }
  EXPECT_EQ(EndWatchWithCtrlC(*watch, dir_.path()), 0);
}

// A skin folder that cannot be made: dravex's report, then one line in our
// words naming the folder as it resolved and the file its name came from
// (the system's own text, which Wine and Windows word differently, is not
// compared).
TEST_F(WineTool, KitCutNamesTheSkinFolderThatCannotBeMade) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  fs::copy_file(DRAVEX_SOURCE_DIR "/examples/template.bmp", dir_ / "t.bmp");
  WriteFile(dir_ / "file", {});
  WriteFile(dir_ / "typo.txt", Bytes{'t', 'y', 'p', 'o', '\\', 's', 'k', 'i', 'n', '\r', '\n'});
  const std::string here = WindowsPath(dir_.path());
  struct Case {
    std::string command_line, last;
  } const cases[] = {
      {"dravex-kit.exe cut t.bmp nodir\\skin", "the skin folder " + here +
                                                   "\\nodir\\skin cannot be made: " + here +
                                                   "\\nodir does not exist\r\n"},
      {"dravex-kit.exe cut t.bmp file",
       "the skin folder " + here + "\\file cannot be used: it is a file, not a folder\r\n"},
      {"dravex-kit.exe cut t.bmp --folder-file typo.txt",
       "the skin folder " + here + "\\typo\\skin, read from " + here +
           "\\typo.txt, cannot be made: " + here + "\\typo does not exist\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    const ProcessResult run = Run(c.command_line);
    EXPECT_EQ(run.exit_code, 1);
    ExpectFramed(run.out, "", c.last);
    EXPECT_NE(run.out.find("Exception EOSError in module dravex-kit.exe at "), std::string::npos)
        << run.out;
  }
  EXPECT_FALSE(Exists(dir_ / "nodir"));
  EXPECT_FALSE(Exists(dir_ / "typo"));
}

// dravex-kit.exe saves its one file through the same protocol: held for a
// moment after the save has come to it, the file is replaced; held for the
// whole run, it stays as it was.
TEST_F(WineTool, KitOutputHeldOpen) {
  Copy(DRAVEX_WIN_HOLDER, "holder.exe");
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  struct Case {
    const char* what;
    std::vector<std::string> orders;
    int exit_code;
    std::string err_start, err_end;  // the system's own text between them
    bool replaced;
  };
  const Case cases[] = {
      {"a moment", {"hold", "out\\guide.bmp", "30"}, 0, "", "", true},
      {"the whole run",
       {"hold", "out\\guide.bmp"},
       1,
       "dravex-kit guide: Cannot create file out\\guide.bmp: ",
       "; another program holds it open (close it there and try again)\r\n",
       false},
  };
  const Bytes old(58, 0x77);
  const Bytes guide = ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp");
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    WriteFile(dir_ / "out/guide.bmp", old);
    Holder holder(dir_.path(), c.orders);
    const ProcessResult run = Run("dravex-kit.exe guide out\\guide.bmp --force");
    holder.Stop();
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    if (c.err_start.empty()) {
      EXPECT_EQ(run.err, "") << c.what;
    } else {
      ExpectFramed(run.err, c.err_start, c.err_end);
    }
    EXPECT_EQ(ReadFile(dir_ / "out/guide.bmp"), c.replaced ? guide : old) << c.what;
    EXPECT_EQ(Listing(dir_ / "out"), std::set<std::string>{"guide.bmp"}) << c.what;
  }
}

// dravex-kit.exe keeps an existing file unless --force is given, and never
// writes over the template it checks, by any name of it: a hard link, another
// spelling of its path.
TEST_F(WineTool, KitKeepsAnExistingFileUnlessForced) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const Bytes old(58, 0x77);
  WriteFile(dir_ / "mine.bmp", old);
  const std::set<std::string> before = Listing(dir_.path());
  const ProcessResult refused = Run("dravex-kit.exe guide mine.bmp");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "dravex-kit guide: mine.bmp" + std::string(kExpectedExistsRefusal) + "\r\n");
  EXPECT_EQ(ReadFile(dir_ / "mine.bmp"), old);
  EXPECT_EQ(Listing(dir_.path()), before);

  const ProcessResult forced = Run("dravex-kit.exe guide --force mine.bmp");
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(forced.err, "");
  const Bytes guide = ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp");
  EXPECT_EQ(ReadFile(dir_ / "mine.bmp"), guide);
  EXPECT_EQ(Listing(dir_.path()), before);

  fs::create_hard_link(dir_ / "mine.bmp", dir_ / "hard.bmp");
  for (const std::string map : {"hard.bmp", ".\\mine.bmp"}) {
    const ProcessResult run = Run("dravex-kit.exe check mine.bmp --map " + map + " --force");
    EXPECT_EQ(run.exit_code, 1) << map;
    EXPECT_EQ(run.err,
              "dravex-kit check: " + map + " is the template being checked; nothing written\r\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(ReadFile(dir_ / "mine.bmp"), guide);
}

// A name that ends in a separator names a folder: the save asks for its
// temporary inside it, the system refuses that, and nothing beside it is
// made or changed, forced or not.
TEST_F(WineTool, KitRefusesAnOutputEndingInASeparator) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const Bytes old(58, 0x77);
  WriteFile(dir_ / "mine.bmp", old);
  const std::set<std::string> before = Listing(dir_.path());
  for (const std::string out : {"mine.bmp\\", "mine.bmp/", "none\\"}) {
    const ProcessResult run = Run("dravex-kit.exe guide --force " + out);
    EXPECT_EQ(run.exit_code, 1) << out;
    const std::string start = "dravex-kit guide: Cannot create file " + out + ": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
    EXPECT_EQ(ReadFile(dir_ / "mine.bmp"), old) << out;
    EXPECT_EQ(Listing(dir_.path()), before) << out;
  }
}

// pack's two outputs are compared before anything is written, as the
// system compares names: a long name and its 8.3 short name, Ä and ä, Ω
// and ω are one file, forced or not, and nothing is written. A name that comparison
// cannot know for the new template's (the short name it gets as it is
// made, a link made on the Linux side to a name that nothing has yet) is
// kept off the template once it is written, by the last guard's own line.
TEST_F(WineTool, KitPackWritesNoMapOverItsTemplate) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Copy(DRAVEX_WIN_WRITER, "writer.exe");
  const Bytes guide = ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp");
  WriteFile(dir_ / "t.bmp", guide);
  ASSERT_EQ(Run("dravex.exe t.bmp skin").exit_code, 0);
  const Bytes old(58, 0x77);
  WriteFile(dir_ / "templatefile.bmp", old);
  // The short name of templatefile.bmp, and the one that newtemplate.bmp
  // gets once it is made: Wine's and NTFS's short name of a long one in a
  // folder is the same each time it is made.
  std::string short_name, new_short_name;
  {
    Writer writer(dir_.path());
    short_name = writer.Order("short templatefile.bmp");
    WriteFile(dir_ / "newtemplate.bmp", {});
    new_short_name = writer.Order("short newtemplate.bmp");
    fs::remove(dir_ / "newtemplate.bmp");
  }
  ASSERT_NE(short_name.find('~'), std::string::npos) << short_name;
  ASSERT_NE(new_short_name.find('~'), std::string::npos) << new_short_name;
  struct Case {
    std::string out, map;
    std::string err;       // in the ANSI code page, 1252
    bool western = false;  // its names need the Western locale
  };
  const std::string one_file = " name one file; nothing written\r\n";
  const Case cases[] = {
      {"templatefile.bmp", short_name,
       "dravex-kit pack: templatefile.bmp and the map " + short_name + one_file},
      {short_name, "templatefile.bmp",
       "dravex-kit pack: " + short_name + " and the map templatefile.bmp" + one_file},
      {"\xC3\x84.bmp", "\xC3\xA4.bmp", "dravex-kit pack: \xC4.bmp and the map \xE4.bmp" + one_file,
       true},
      {"\xC3\xA9t\xC3\xA9.bmp", "\xC3\x89T\xC3\x89.bmp",
       "dravex-kit pack: \xE9t\xE9.bmp and the map \xC9T\xC9.bmp" + one_file, true},
      // Omega, capital and small, which code page 1252 lacks.
      {"\xCE\xA9.bmp", "\xCF\x89.bmp", "dravex-kit pack: ?.bmp and the map ?.bmp" + one_file, true},
  };
  const std::set<std::string> listing = Listing(dir_.path());
  const bool western = HaveLocale(kWestern);
  for (const Case& c : cases) {
    if (c.western && !western) continue;
    for (const std::string force : {"", " --force"}) {
      SCOPED_TRACE(c.out + " " + c.map + force);
      const ProcessResult run =
          Run("dravex-kit.exe pack skin " + c.out + " --map " + c.map + force);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(ReadFile(dir_ / "templatefile.bmp"), old);
      EXPECT_EQ(Listing(dir_.path()), listing);
    }
  }

  // The short name that the new template gets as it is written, and a link
  // to its name.
  fs::create_symlink("new.bmp", dir_ / "link.bmp");
  const std::pair<std::string, std::string> unknown[] = {
      {"newtemplate.bmp", new_short_name},
      {"new.bmp", "link.bmp"},
  };
  for (const auto& [out, map] : unknown) {
    for (const std::string force : {"", " --force"}) {
      SCOPED_TRACE(out + " " + map + force);
      fs::remove(dir_ / out);
      const ProcessResult run = Run("dravex-kit.exe pack skin " + out + " --map " + map + force);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, "dravex-kit pack: the map " + map + " is " + out +
                             ", just written; the map is not written\r\n");
      EXPECT_EQ(run.out, "198 pieces packed into " + out + "\r\n");
      EXPECT_EQ(ReadFile(dir_ / out), guide);
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.bmp"));
  if (!western) {
    GTEST_SKIP() << "names in other letters not tried: locale " << kWestern
                 << " is not generated here (Debian package locales)";
  }
}

// No cut writes over the template it reads: a template that is one of the
// skin's pieces by a hard link, at the top or in the subfolder, is refused
// and every piece stays as it was; so is one that a piece is a Linux
// symbolic link to.
TEST_F(WineTool, KitCutsNoTemplateThatIsOneOfItsPieces) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  fs::copy_file(DRAVEX_SOURCE_DIR "/examples/template.bmp", dir_ / "t.bmp");
  ASSERT_EQ(Run("dravex.exe t.bmp skin").exit_code, 0);
  for (const std::string piece : {"btn_back.bmp", "basic_interface\\arw_up.bmp"}) {
    SCOPED_TRACE(piece);
    std::string linux_piece = "skin/" + piece;
    std::replace(linux_piece.begin(), linux_piece.end(), '\\', '/');
    const Bytes bytes = ReadFile(dir_ / linux_piece);
    fs::remove(dir_ / "hard.bmp");
    fs::create_hard_link(dir_ / linux_piece, dir_ / "hard.bmp");
    const ProcessResult run = Run("dravex-kit.exe cut hard.bmp skin");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "dravex-kit cut: hard.bmp is the piece " + piece +
                           " of skin, which the cut would write over; nothing written\r\n");
    EXPECT_EQ(ReadFile(dir_ / linux_piece), bytes);
  }
  fs::remove(dir_ / "skin/btn_back.bmp");
  fs::create_symlink("../t.bmp", dir_ / "skin/btn_back.bmp");
  const Bytes template_bytes = ReadFile(dir_ / "t.bmp");
  const ProcessResult run = Run("dravex-kit.exe cut t.bmp skin");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "dravex-kit cut: t.bmp is the piece btn_back.bmp of skin, which the cut would write "
            "over; nothing written\r\n");
  EXPECT_EQ(ReadFile(dir_ / "t.bmp"), template_bytes);
  EXPECT_TRUE(fs::is_symlink(dir_ / "skin/btn_back.bmp"));
}

// dravex-kit.exe check, built from the same source: the warning of a
// template cut short, with the pieces in the system's form, exit 2, a map.
TEST_F(WineTool, KitCheckWarnsOfMissingRows) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Bytes file = Bmp24(kTemplateWidth, kTemplateHeight, PositionColour);
  file.resize(54 + 2004 * 726);  // the bottom 726 of 1089 rows
  WriteFile(dir_ / "t.bmp", file);
  const ProcessResult run = Run("dravex-kit.exe check t.bmp --map map.bmp");
  EXPECT_EQ(run.exit_code, 2) << run.out;
  EXPECT_NE(run.out.find("warning: the file ends inside its pixel data: template rows 0 to 362 "
                         "are missing and come out as #000000 (black); in 8 pieces: "
                         "basic_interface\\chatwin0_bg.bmp, basic_interface\\collection_bg.bmp, "
                         "basic_interface\\exchange_bg.bmp and 5 more"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(std::string(kExpectedWholeCutVerdict)), std::string::npos) << run.out;
  EXPECT_TRUE(Exists(dir_ / "map.bmp"));
}

// A path as Explorer puts it on the command line of the exe a file is
// dropped onto: whole, and in quotes only when it holds a blank.
std::string AsExplorerPasses(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

// The release zip unpacked into `folder`: the release's own folder below it.
std::string UnpackRelease(const std::string& folder) {
  fs::create_directory(folder + "/zip");
  const std::string unpack =
      "cd '" + folder + "/zip' && '" DRAVEX_CMAKE "' -E tar xf '" + DRAVEX_WIN_ZIP + "'";
  EXPECT_EQ(std::system(unpack.c_str()), 0);
  return "zip/dravex-" DRAVEX_PROJECT_VERSION;
}

// cut-skin.exe from the release zip, a template dropped onto it as Explorer
// starts it: the pieces land in the folder that skin-folder.txt names, in
// Korean or Portuguese, saved as UTF-8 with or without a byte-order mark or
// in the ANSI code page, the template's own name in neither code page; a
// relative folder starts from the exe's and is shown whole.
TEST_F(WineTool, CutSkinCutsIntoTheFolderOfItsFolderFile) {
  for (const std::string& locale : {kKorean, kBrazilian, kWestern}) {
    if (!HaveLocale(locale))
      GTEST_SKIP() << "locale " << locale << " is not generated here (Debian package locales)";
  }
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  const std::string release = UnpackRelease(dir_.path());
  const std::string folder_file = dir_ / (release + "/skin-folder.txt");
  const std::string template_name = MakeTemplate("템플릿 ação.bmp");
  const std::string dropped = AsExplorerPasses(WindowsPath(dir_ / (release + "/cut-skin.exe"))) +
                              " " + AsExplorerPasses(WindowsPath(dir_ / template_name));
  const std::string bom = "\xEF\xBB\xBF";
  const std::string in_release = WindowsPath(dir_ / release) + "\\";
  struct Case {
    std::string locale, file, skin;  // skin: below the test's folder
    std::string shown;               // "198 pieces written to ..." in the ANSI code page
  };
  const std::string korean_ansi = "\xBD\xBA\xC5\xB2 \xC6\xFA\xB4\xF5";
  const std::string portuguese_ansi = "pele a\xE7\xE3o";
  const Case cases[] = {
      {kKorean, "스킨 폴더\r\n", release + "/스킨 폴더", in_release + korean_ansi},
      {kKorean, bom + "스킨 폴더", release + "/스킨 폴더", in_release + korean_ansi},
      {kKorean, korean_ansi + "\r\n", release + "/스킨 폴더", in_release + korean_ansi},
      {kBrazilian, "pele ação\r\n", release + "/pele ação", in_release + portuguese_ansi},
      {kBrazilian, bom + "\r\n  \"pele ação\"  \r\n", release + "/pele ação",
       in_release + portuguese_ansi},
      {kBrazilian, portuguese_ansi + "\r\n", release + "/pele ação", in_release + portuguese_ansi},
      {kWestern, portuguese_ansi, release + "/pele ação", in_release + portuguese_ansi},
      {kWestern, "skins\\mine\r\n", release + "/skins/mine", in_release + "skins\\mine"},
      // A full path, outside the release's folder.
      {kKorean, "\"" + WindowsPath(dir_ / "스킨 폴더") + "\"\r\n", "스킨 폴더",
       WindowsPath(dir_.path()) + "\\" + korean_ansi},
  };
  fs::create_directories(dir_ / (release + "/skins"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + " " + c.skin);
    WriteFile(folder_file, Bytes(c.file.begin(), c.file.end()));
    const ProcessResult run = Run(dropped, "", c.locale);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "198 pieces written to " + c.shown + ".\r\n");
    EXPECT_EQ(run.err, "");
    ExpectSkin(c.skin);
    fs::remove_all(dir_ / c.skin);
  }
}

// Any name Explorer passes, unquoted unless it holds a blank: cmd's special
// characters are only characters to an exe.
TEST_F(WineTool, CutSkinTakesAnyNameExplorerPasses) {
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  const std::string release = UnpackRelease(dir_.path());
  WriteFile(dir_ / (release + "/skin-folder.txt"), {'s', 'k', 'i', 'n', '\r', '\n'});
  const std::string exe = AsExplorerPasses(WindowsPath(dir_ / (release + "/cut-skin.exe")));
  const std::string shown = WindowsPath(dir_ / release) + "\\skin";
  for (const std::string name :
       {"R&B.bmp", "100%.bmp", "a^b!c.bmp", "%PATH% & ^!x! (1).bmp", "a&&b^^c%%d!!.bmp"}) {
    SCOPED_TRACE(name);
    MakeTemplate(name);
    const ProcessResult run = Run(exe + " " + AsExplorerPasses(WindowsPath(dir_ / name)));
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "198 pieces written to " + shown + ".\r\n");
    EXPECT_EQ(run.err, "");
    ExpectSkin(release + "/skin");
    fs::remove_all(dir_ / (release + "/skin"));
  }
}

// A template whose path is longer than MAX_PATH (260): the exes' manifest
// declares them long-path aware, so Windows hands such a path over whole.
TEST_F(WineTool, CutSkinTakesATemplatePathOverMaxPath) {
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  const std::string release = UnpackRelease(dir_.path());
  WriteFile(dir_ / (release + "/skin-folder.txt"), {'s', 'k', 'i', 'n'});
  std::string deep = dir_ / "long";
  for (int level = 0; level < 3; ++level)
    deep += "/" + std::string(90, static_cast<char>('a' + level));
  fs::create_directories(deep);
  WriteFile(deep + "/t.bmp", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  const std::string path = WindowsPath(deep + "/t.bmp");
  ASSERT_GT(path.size(), 260u);
  const ProcessResult run = Run(AsExplorerPasses(WindowsPath(dir_ / (release + "/cut-skin.exe"))) +
                                " " + AsExplorerPasses(path));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "198 pieces written to " + WindowsPath(dir_ / release) + "\\skin.\r\n");
  EXPECT_EQ(run.err, "");
  ExpectSkin(release + "/skin");
}

// What is not one template, or a folder file that names no folder: one line
// saying so, nothing written.
TEST_F(WineTool, CutSkinCutsOneTemplateOnly) {
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  const std::string release = UnpackRelease(dir_.path());
  const std::string folder_file = dir_ / (release + "/skin-folder.txt");
  const std::string exe = AsExplorerPasses(WindowsPath(dir_ / (release + "/cut-skin.exe")));
  MakeTemplate("t.bmp");
  MakeTemplate("u v.bmp");
  fs::create_directory(dir_ / "a folder");
  const std::string t = WindowsPath(dir_ / "t.bmp"),
                    uv = "\"" + WindowsPath(dir_ / "u v.bmp") + "\"";
  const std::string one_at_a_time =
      "cut-skin.exe cuts one template at a time: drop one template (a .bmp, .png, .psd, .psb, "
      ".kra or .ora file) onto it.\r\n";
  const std::string no_folder = "dravex-kit cut: no skin folder in '" + WindowsPath(folder_file) +
                                "': write the skin folder's path into it with a text editor such "
                                "as Notepad\r\n";
  struct Case {
    std::string words, folder_file, err;
    int exit_code;
  };
  const Case cases[] = {
      {"", "skin",
       "No template was dropped onto cut-skin.exe.\r\n"
       "Write the skin folder's path into skin-folder.txt with Notepad, then drop\r\n"
       "your template picture (a .bmp, .png, .psd, .psb, .kra or .ora file) onto\r\n"
       "cut-skin.exe to cut it there.\r\n",
       64},
      {" " + t + " " + uv, "skin", one_at_a_time, 64},
      {" " + uv + " " + t + " " + t, "skin", one_at_a_time, 64},
      {" \"" + WindowsPath(dir_ / "a folder") + "\"", "skin",
       "A folder was dropped onto cut-skin.exe: drop a template (a .bmp, .png, .psd, .psb, .kra "
       "or .ora file) onto it.\r\n",
       64},
      {" " + t, "", no_folder, 1},
      {" " + t, "\"\r\n", no_folder, 1},
      // UTF-16 saved without its byte-order mark.
      {" " + t, std::string("s\0k\0i\0n\0", 8),
       "dravex-kit cut: '" + WindowsPath(folder_file) +
           "' holds a U+0000 character, which no folder's name has: save it again with a text "
           "editor such as Notepad, as UTF-8 or Unicode\r\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    WriteFile(folder_file, Bytes(c.folder_file.begin(), c.folder_file.end()));
    const std::set<std::string> before = Listing(dir_.path());
    const ProcessResult run = Run(exe + c.words);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Listing(dir_.path()), before);
    EXPECT_EQ(Listing(dir_ / release).count("skin"), 0u);
  }
}

// PNG templates, saved from their BMP twins by ImageMagick: dravex.exe,
// dravex-kit.exe cut and a drop onto cut-skin.exe each cut one into the
// pieces the Linux tool cuts out of its twin, byte for byte. The twins: the
// example template, as an author starts from, and a picture of every
// position's own colour, in which a pixel taken from the wrong place shows.
TEST_F(WineTool, PngTemplatesCutAsTheirBmpTwins) {
  fs::copy_file(DRAVEX_SOURCE_DIR "/examples/template.bmp", dir_ / "example.bmp");
  MakeTemplate("position.bmp");
  for (const std::string twin : {"example", "position"}) {
    const std::string missing = MakePng(twin + ".bmp", twin + ".png");
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const std::string release = UnpackRelease(dir_.path());
  WriteFile(dir_ / (release + "/skin-folder.txt"), {'s', 'k', 'i', 'n'});
  const std::string cut_skin = AsExplorerPasses(WindowsPath(dir_ / (release + "/cut-skin.exe")));
  const std::string in_release = WindowsPath(dir_ / release) + "\\skin";
  struct Case {
    std::string line, twin;
    std::string skin;  // below the test's folder
    std::string out;
  };
  const Case cases[] = {
      {"dravex.exe example.png skin", "example", "skin", ""},
      {"dravex.exe position.png skin", "position", "skin", ""},
      {"dravex-kit.exe cut position.png skin", "position", "skin",
       "198 pieces written to skin.\r\n"},
      // The example's pieces are all still the guide's.
      {cut_skin + " " + AsExplorerPasses(WindowsPath(dir_ / "example.png")), "example",
       release + "/skin", "198 pieces written to " + in_release + ", 198 still to paint.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ProcessResult run = Run(c.line);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    ExpectSkinAsLinuxCuts(c.skin, c.twin + ".bmp");
    fs::remove_all(dir_ / c.skin);
  }
}

// A painter's working files, a Photoshop file and a Krita archive of the
// same picture, cut by dravex.exe, by the kit and by a drop onto
// cut-skin.exe as the Linux tool cuts them, each piece the picture's.
TEST_F(WineTool, WorkingFilesCutAsTheLinuxToolCutsThem) {
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  WriteFile(dir_ / "t.psd", PhotoshopFile(kTemplateWidth, kTemplateHeight, PositionColour));
  WriteFile(dir_ / "t.kra", KritaArchive(kTemplateWidth, kTemplateHeight, PositionColour));
  const std::string release = UnpackRelease(dir_.path());
  WriteFile(dir_ / (release + "/skin-folder.txt"), {'s', 'k', 'i', 'n'});
  const std::string cut_skin = AsExplorerPasses(WindowsPath(dir_ / (release + "/cut-skin.exe")));
  const std::string in_release = WindowsPath(dir_ / release) + "\\skin";
  for (const std::string file : {"t.psd", "t.kra"}) {
    struct Case {
      std::string line;
      std::string skin;  // below the test's folder
      std::string out;
    };
    const Case cases[] = {
        {"dravex.exe " + file + " skin", "skin", ""},
        {"dravex-kit.exe cut " + file + " skin", "skin", "198 pieces written to skin.\r\n"},
        {cut_skin + " " + AsExplorerPasses(WindowsPath(dir_ / file)), release + "/skin",
         "198 pieces written to " + in_release + ".\r\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      const ProcessResult run = Run(c.line);
      EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
      EXPECT_EQ(run.out, c.out);
      EXPECT_EQ(run.err, "");
      ExpectSkin(c.skin);
      ExpectSkinAsLinuxCuts(c.skin, file);
      fs::remove_all(dir_ / c.skin);
    }
  }
}

// dravex-kit.exe cut: the warnings, then the line of what was written, in
// the console's line ends; a template that stops the cut gets dravex.exe's
// own report with the kit's name in it.
TEST_F(WineTool, KitCutTellsWhatItWrote) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Bytes file = Bmp24(kTemplateWidth, kTemplateHeight, PositionColour);
  file.resize(54 + 2004 * 726);  // the bottom 726 of 1089 rows
  WriteFile(dir_ / "t.bmp", file);
  const ProcessResult warned = Run("dravex-kit.exe cut t.bmp skin");
  EXPECT_EQ(warned.exit_code, 2) << warned.out;
  EXPECT_EQ(warned.err, "");
  const std::string warning =
      "warning: the file ends inside its pixel data: template rows 0 to 362 are missing and come "
      "out as #000000 (black); in 8 pieces: basic_interface\\chatwin0_bg.bmp, "
      "basic_interface\\collection_bg.bmp, basic_interface\\exchange_bg.bmp and 5 more\r\n";
  EXPECT_EQ(warned.out, warning + "198 pieces written to skin, with 1 warning.\r\n");
  const std::string linux_cut = LinuxCut("t.bmp");
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_EQ(ReadFile(PieceFile(dir_ / "skin", e.Name)), ReadFile(PieceFile(linux_cut, e.Name)))
        << e.Name;
  }

  // The folder's name as typed, shown in the ANSI code page.
  MakeTemplate("whole.bmp");
  const bool korean = HaveLocale(kKorean);
  const std::string skin = korean ? "스킨 폴더" : "skin 2";
  const ProcessResult whole =
      Run("dravex-kit.exe cut whole.bmp \"" + skin + "\"", "", korean ? kKorean : "");
  EXPECT_EQ(whole.exit_code, 0) << whole.out;
  EXPECT_EQ(whole.out, "198 pieces written to " +
                           (korean ? std::string("\xBD\xBA\xC5\xB2 \xC6\xFA\xB4\xF5") : skin) +
                           ".\r\n");
  ExpectSkin(skin);

  ExpectReport(Run("dravex-kit.exe cut missing.bmp skin"), "EFOpenError",
               "Cannot open file missing.bmp.", "dravex-kit.exe");
}

// A console of the program's own, as Explorer makes one for a program it
// starts (a double-click, a drop onto the exe), and the console of a prompt
// that the program shares.
//
// Without a display, Wine cannot show a new console's window (a
// CREATE_NEW_CONSOLE start under Wine alone gets a broken console), but
// started from a terminal it makes a console on that terminal, which the
// test runs on a pseudo-terminal of its own (terminal.h): the launcher and
// the program are attached to it, as in a command prompt. For a console of
// the program's own, the launcher creates the program suspended, leaves the
// console and only then lets it run (launch.cpp, DRAVEX_CONSOLE=own): when
// the program asks whose its console is, it is alone there, every time,
// with no window to find and no moment to attach at. Its standard handles
// are the console itself, as Explorer's are. What it shows is read back from
// the terminal as a screen, and Enter is typed there; every wait is for a
// line on the screen, a file or the program's end, with a hang guard only.
// Wine's console writes to the terminal before a write to it returns, so
// all that the program wrote is there once it has ended. Unlike a display
// server under Xvfb, this needs nothing but Wine.
class WineConsole : public WineTool {
 protected:
  enum class Console { kShared, kOwn };

  // A run in a console: what the screen showed, whether the program waited
  // for Enter (it showed kWaitLine, and was given Enter), its exit code.
  struct ConsoleRun {
    std::vector<std::string> lines;
    bool waited = false;
    int exit_code = -1;
  };

  static constexpr const char* kWaitLine = "Press Enter to close this window.";
  static constexpr std::chrono::minutes kGuard{2};  // a hang guard only

  void SetUp() override {
    WineTool::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directory(aside_ / "temp");
    fs::create_directory(aside_ / "browser");
  }

  // The program's TEMP, and the folder where the stand-in browser records
  // what it was given.
  std::string Temp() const { return aside_ / "temp"; }
  std::string Browser() const { return aside_ / "browser"; }

  // Starts `command_line` exactly as given in a console, waits until it
  // shows the wait line (then gives it Enter) or ends, and takes the screen
  // as it was when the program ended. A start that Wine refused, before the
  // program could show anything, is tried again, as Run does.
  ConsoleRun RunInConsole(const std::string& command_line, Console console) {
    std::vector<std::pair<std::string, std::string>> environment = {
        {"DRAVEX_CMDLINE", command_line},
        {"DRAVEX_CONSOLE", console == Console::kOwn ? "own" : "shared"},
        {"DRAVEX_TEMP", WindowsPath(Temp())},
        {"DRAVEX_BROWSER_RECORD", WindowsPath(Browser())}};
    if (HaveLocale(kWestern)) environment.emplace_back("LC_ALL", kWestern);
    ConsoleRun run;
    bool refused = false;
    UntilWineStartsIt(command_line, refused, [&](const std::string& mark) {
      auto marked = environment;
      marked.emplace_back("DRAVEX_STARTED", mark);
      Terminal terminal({DRAVEX_WINE, "launch.exe"}, dir_.path(), marked, aside_ / "stderr.txt");
      run = ConsoleRun{};
      if (terminal.WaitForLine(kWaitLine, kGuard)) {
        run.waited = true;
        terminal.Type("\r");
      }
      const std::optional<int> code = terminal.WaitForExit(kGuard);
      EXPECT_TRUE(code) << command_line << " did not end within the guard:\n" << terminal.Text();
      run.exit_code = code.value_or(-1);
      // The kit's lines as said, each further part the console shows joined.
      run.lines = Unfitted(terminal.Lines());
      // Wine's own complaints, and the launcher's.
      const Bytes said = Exists(aside_ / "stderr.txt") ? ReadFile(aside_ / "stderr.txt") : Bytes{};
      if (!said.empty()) std::cerr << "[wine] " << std::string(said.begin(), said.end());
      return run;
    });
    if (refused) {
      ADD_FAILURE() << "Wine could not start " << command_line << " in " << kWineAttempts
                    << " tries (this is Wine's failure, not the exe's): exit code "
                    << run.exit_code;
    }
    return run;
  }

  // The exe in the test's folder, named as Explorer names it, and a file
  // beside it: absolute paths, in quotes.
  std::string Quoted(const std::string& name) const {
    // Appended: g++ 12 warns, wrongly, on a literal put before a temporary string.
    std::string quoted = "\"";
    quoted += WindowsPath(dir_ / name) + "\"";
    return quoted;
  }

  // Makes `program` open every .html file, as the user's default browser:
  // the stand-in browser before any drop onto the kit, since Wine's own
  // handler would hand the page to a browser outside Wine. Windows looks the
  // user's choice up under HKCU first; Wine 8 looks under HKLM alone.
  void Associate(const std::string& program) {
    std::string open = "\"";
    open += WindowsPath(program) + "\" \"%1\"";
    for (const std::string classes : {"HKCU\\Software\\Classes", "HKLM\\Software\\Classes"}) {
      for (const std::vector<std::string>& value :
           {std::vector<std::string>{classes + "\\.html", "DravexTest.Page"},
            std::vector<std::string>{classes + "\\DravexTest.Page\\shell\\open\\command", open}}) {
        // A start that Wine refuses is tried again, as every other start is.
        int code = -1;
        for (int attempt = 1; attempt <= kWineAttempts && code != 0; ++attempt) {
          if (attempt > 1) std::this_thread::sleep_for(std::chrono::milliseconds(500 * attempt));
          code =
              Quietly({DRAVEX_WINE, "reg", "add", value[0], "/ve", "/d", value[1], "/f"}).exit_code;
        }
        EXPECT_EQ(code, 0) << value[0];
      }
    }
  }

  // The page of a drop onto the kit, in the program's TEMP.
  std::string DropPage() const { return Temp() + "/Dravex/check.html"; }

  // The file in the test's folder dropped onto dravex-kit.exe (copied in
  // already), in a console of its own. A drop whose page the system could
  // not hand to the stand-in says so: on a loaded machine Wine now and then
  // refuses to start a program, here the stand-in, which starts at the next
  // try. Such a drop is made again.
  ConsoleRun DropOntoTheKit(const std::string& file) {
    const std::string not_opened = "map: not opened in a browser: open the file above yourself";
    ConsoleRun run;
    for (int attempt = 1; attempt <= kWineAttempts; ++attempt) {
      run = RunInConsole(Quoted("dravex-kit.exe") + " " + Quoted(file), Console::kOwn);
      if (std::find(run.lines.begin(), run.lines.end(), not_opened) == run.lines.end()) break;
      std::cerr << "[wine] Wine did not start the stand-in browser for " << file << ", try "
                << attempt + 1 << " of " << kWineAttempts << "\n";
    }
    return run;
  }

  // What the stand-in was given, the n-th time, once it has it: the page's
  // path and its copy.
  std::pair<std::string, std::string> Given(int n) const {
    const std::string path = Browser() + "/given-" + std::to_string(n) + ".txt";
    // A hang guard only: the kit started the stand-in before it said anything.
    for (int waited = 0; waited < 12000 && !Exists(path); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(Exists(path)) << "the page was not opened";
    const Bytes name = Exists(path) ? ReadFile(path) : Bytes{};
    const std::string copy = Browser() + "/page-" + std::to_string(n) + ".html";
    const Bytes bytes = Exists(copy) ? ReadFile(copy) : Bytes{};
    return {std::string(name.begin(), name.end()), std::string(bytes.begin(), bytes.end())};
  }

  TempDir aside_;
};

// The screen's lines, one per line, for a failure's message.
std::string Shown(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  |" + line + "\n";
  return text;
}

// A complete run says so only in a console of its own, naming the skin
// folder as the command line did, and waits for Enter there; shared with a
// prompt or redirected it stays silent and ends at once.
TEST_F(WineConsole, CompleteRunSaysSoOnlyInAConsoleOfItsOwn) {
  MakeTemplate("t.bmp");
  struct Case {
    std::string argument, folder, shown;
  };
  std::vector<Case> cases = {
      {"skin", "skin", "skin"},
      // A trailing backslash inside quotes escapes nothing: the name as given.
      {"\"my skins\\four\\\"", "my skins/four", "my skins\\four\\"},
  };
  if (HaveLocale(kWestern)) cases.push_back({"\"스킨 é\"", "스킨 é", "스킨 é"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    fs::create_directories(dir_ / "my skins");
    const ConsoleRun own = RunInConsole("dravex.exe t.bmp " + c.argument, Console::kOwn);
    EXPECT_EQ(own.lines,
              (std::vector<std::string>{"198 pieces written to " + c.shown + ".", kWaitLine}))
        << Shown(own.lines);
    EXPECT_TRUE(own.waited);
    EXPECT_EQ(own.exit_code, 0);
    ExpectSkin(c.folder);
    fs::remove_all(dir_ / c.folder);
  }
  const ConsoleRun shared = RunInConsole("dravex.exe t.bmp skin", Console::kShared);
  EXPECT_EQ(shared.lines, std::vector<std::string>{}) << Shown(shared.lines);
  EXPECT_FALSE(shared.waited);
  EXPECT_EQ(shared.exit_code, 0);
  ExpectSkin("skin");
  const ProcessResult redirected = Run("dravex.exe t.bmp skin");
  EXPECT_EQ(redirected.out, "");
  EXPECT_EQ(redirected.exit_code, 0);
}

// In its own console, a failed run shows its report and waits, as before; a
// template dropped onto dravex.exe gets its usage text and the wait.
TEST_F(WineConsole, ReportsAndTheUsageTextWaitInAConsoleOfItsOwn) {
  const ConsoleRun report = RunInConsole("dravex.exe missing.bmp skin", Console::kOwn);
  ASSERT_EQ(report.lines.size(), 3u) << Shown(report.lines);
  EXPECT_EQ(report.lines[0].find("Exception EFOpenError in module dravex.exe at "), 0u);
  EXPECT_EQ(report.lines[1], "Cannot open file missing.bmp.");
  EXPECT_EQ(report.lines[2], kWaitLine);
  EXPECT_TRUE(report.waited);
  EXPECT_EQ(report.exit_code, 1);

  MakeTemplate("t.bmp");
  const ConsoleRun dropped =
      RunInConsole(Quoted("dravex.exe") + " " + Quoted("t.bmp"), Console::kOwn);
  std::vector<std::string> usage;
  std::string line;
  for (const char c : kExpectedUsageText) {
    if (c == '\n') usage.push_back(std::exchange(line, ""));
    if (c != '\r' && c != '\n') line += c;
  }
  usage.push_back(kWaitLine);
  EXPECT_EQ(dropped.lines, usage) << Shown(dropped.lines);
  EXPECT_TRUE(dropped.waited);
  EXPECT_EQ(dropped.exit_code, 1);
  EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"dravex.exe", "launch.exe", "t.bmp"}));
}

// Templates dropped onto dravex-kit.exe, as Explorer starts it: check's
// text in its console and the wait, check's page in the user's temporary
// folder, handed to the default browser, each drop's page replacing the
// last; a template that does not load leaves no page; a folder or two files
// get the one line; anything else is an ordinary command line.
TEST_F(WineConsole, TemplatesDroppedOntoTheKit) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Associate(DRAVEX_WIN_BROWSER);
  ASSERT_FALSE(HasFailure());
  MakeTemplate("t.bmp");
  WriteFile(dir_ / "short.bmp", Bmp24(kTemplateWidth, 100, PositionColour));
  WriteFile(dir_ / "bad.bmp", Bytes(64, 'x'));  // no BMP at all
  fs::create_directory(dir_ / "folder");
  const std::string kit = Quoted("dravex-kit.exe");
  const std::string page = DropPage();
  const std::string page_shown = WindowsPath(page);
  // The templates' paths, as the kit shows them.
  const std::string t = WindowsPath(dir_ / "t.bmp"), short_t = WindowsPath(dir_ / "short.bmp"),
                    bad_t = WindowsPath(dir_ / "bad.bmp");
  const auto check_lines = [&](const std::string& shown, const std::vector<std::string>& verdict) {
    std::vector<std::string> lines{"template: " + shown};
    lines.insert(lines.end(), verdict.begin(), verdict.end());
    lines.push_back(kWaitLine);
    return lines;
  };

  const ConsoleRun first = DropOntoTheKit("t.bmp");
  EXPECT_EQ(first.lines,
            check_lines(t, {"kind: 24-bit", "size: 667 x 1089 pixels",
                            std::string(kExpectedAllPiecesInside),
                            std::string(kExpectedWholeCutVerdict), "map: " + page_shown}))
      << Shown(first.lines);
  EXPECT_TRUE(first.waited);
  EXPECT_EQ(first.exit_code, 0);
  const auto [first_path, first_page] = Given(1);
  EXPECT_EQ(first_path, page_shown);
  EXPECT_NE(first_page.find("<title>dravex-kit check: " + t + "</title>"), std::string::npos);
  EXPECT_NE(first_page.find(std::string(kExpectedWholeCutVerdict)), std::string::npos);
  EXPECT_EQ(Listing(Temp() + "/Dravex"), std::set<std::string>{"check.html"});

  const ConsoleRun second = DropOntoTheKit("short.bmp");
  ASSERT_GE(second.lines.size(), 3u) << Shown(second.lines);
  EXPECT_EQ(second.lines.front(), "template: " + short_t);
  EXPECT_EQ(second.lines[second.lines.size() - 2], "map: " + page_shown) << Shown(second.lines);
  EXPECT_EQ(second.lines.back(), kWaitLine);
  EXPECT_EQ(second.exit_code, 1);
  const auto [second_path, second_page] = Given(2);
  EXPECT_EQ(second_path, page_shown);
  EXPECT_NE(second_page.find("dravex-kit check: " + short_t), std::string::npos);
  EXPECT_NE(second_page.find("dravex would stop at entry 1, btn_back.bmp"), std::string::npos);
  const Bytes replaced = ReadFile(page);
  EXPECT_EQ(std::string(replaced.begin(), replaced.end()), second_page);
  EXPECT_EQ(Listing(Temp() + "/Dravex"), std::set<std::string>{"check.html"});

  const ConsoleRun bad = DropOntoTheKit("bad.bmp");
  EXPECT_EQ(bad.lines, check_lines(bad_t, {"kind: unreadable",
                                           "dravex would stop before the first piece, writing "
                                           "nothing: EInvalidGraphic: Bitmap image is not valid",
                                           "dravex-kit check: " + page_shown +
                                               ": not written: there is no picture to draw"}))
      << Shown(bad.lines);
  EXPECT_TRUE(bad.waited);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(Listing(Temp() + "/Dravex"), std::set<std::string>{});

  const std::string explained =
      "Drop one template (a .bmp, .png, .psd, .psb, .kra or .ora file) onto dravex-kit.exe to "
      "check it and see its map in your browser.";
  for (const std::string& drop : {Quoted("folder"), Quoted("t.bmp") + " " + Quoted("short.bmp"),
                                  Quoted("folder") + " " + Quoted("t.bmp")}) {
    const ConsoleRun run = RunInConsole(kit + " " + drop, Console::kOwn);
    EXPECT_EQ(run.lines, (std::vector<std::string>{explained, kWaitLine})) << drop << "\n"
                                                                           << Shown(run.lines);
    EXPECT_EQ(run.exit_code, 64) << drop;
  }

  // A one-word command line stays a command, and a shared console keeps the
  // drop's line an ordinary one.
  const ConsoleRun guide = RunInConsole(kit + " guide", Console::kOwn);
  EXPECT_EQ(guide.lines,
            (std::vector<std::string>{"dravex-kit guide: OUT.bmp is missing",
                                      "Usage: dravex-kit guide OUT.bmp [--overlay] [--force]",
                                      "dravex-kit guide --help tells more", kWaitLine}))
      << Shown(guide.lines);
  EXPECT_EQ(guide.exit_code, 64);
  const ConsoleRun shared = RunInConsole(kit + " " + Quoted("t.bmp"), Console::kShared);
  ASSERT_FALSE(shared.lines.empty());
  EXPECT_EQ(shared.lines.front(), "dravex-kit: unknown command '" + t + "'") << Shown(shared.lines);
  EXPECT_FALSE(shared.waited);
  EXPECT_EQ(shared.exit_code, 64);

  // The two pages, and nothing opened for any other line.
  EXPECT_EQ(Listing(Browser()),
            (std::set<std::string>{"given-1.txt", "page-1.html", "given-2.txt", "page-2.html"}));
  EXPECT_EQ(Listing(Temp() + "/Dravex"), std::set<std::string>{});

  // No program to open the page: the page is written all the same, and a
  // line says that it was not opened.
  Associate(dir_ / "no-browser.exe");
  const ConsoleRun unopened = RunInConsole(kit + " " + Quoted("t.bmp"), Console::kOwn);
  Associate(DRAVEX_WIN_BROWSER);
  ASSERT_GE(unopened.lines.size(), 3u) << Shown(unopened.lines);
  EXPECT_EQ(std::vector<std::string>(unopened.lines.end() - 3, unopened.lines.end()),
            (std::vector<std::string>{"map: " + page_shown,
                                      "map: not opened in a browser: open the file above yourself",
                                      kWaitLine}))
      << Shown(unopened.lines);
  EXPECT_EQ(unopened.exit_code, 0);
  EXPECT_EQ(Listing(Temp() + "/Dravex"), std::set<std::string>{"check.html"});
}

// A PNG template dropped onto dravex-kit.exe: check's text and page as for
// its BMP twin, under the PNG's own kind.
TEST_F(WineConsole, PngTemplateDroppedOntoTheKit) {
  MakeTemplate("t.bmp");
  const std::string missing = MakePng("t.bmp", "t.png", true);
  if (!missing.empty()) GTEST_SKIP() << missing;
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Associate(DRAVEX_WIN_BROWSER);
  ASSERT_FALSE(HasFailure());
  const std::string t = WindowsPath(dir_ / "t.png"), page_shown = WindowsPath(DropPage());
  const ConsoleRun run = DropOntoTheKit("t.png");
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "template: " + t, "kind: PNG, RGB, 8 bits a sample",
                           "size: 667 x 1089 pixels", std::string(kExpectedAllPiecesInside),
                           std::string(kExpectedWholeCutVerdict), "map: " + page_shown, kWaitLine}))
      << Shown(run.lines);
  EXPECT_TRUE(run.waited);
  EXPECT_EQ(run.exit_code, 0);
  const auto [path, page] = Given(1);
  EXPECT_EQ(path, page_shown);
  EXPECT_NE(page.find("<title>dravex-kit check: " + t + "</title>"), std::string::npos);
  EXPECT_NE(page.find(std::string(kExpectedWholeCutVerdict)), std::string::npos);
}

// A painter's working file dropped onto dravex-kit.exe (a Photoshop file, a
// Krita or an OpenRaster archive) is checked as a BMP or PNG is, whatever
// its name's ending: check's verdict of a whole cut, its page handed to the
// browser.
TEST_F(WineConsole, WorkingFilesDroppedOntoTheKit) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  Associate(DRAVEX_WIN_BROWSER);
  ASSERT_FALSE(HasFailure());
  WriteFile(dir_ / "t.psd", PhotoshopFile(kTemplateWidth, kTemplateHeight, PositionColour));
  WriteFile(dir_ / "t.kra", KritaArchive(kTemplateWidth, kTemplateHeight, PositionColour));
  WriteFile(dir_ / "t.ora", OpenRasterArchive(kTemplateWidth, kTemplateHeight, PositionColour));
  const std::string page_shown = WindowsPath(DropPage());
  int given = 0;
  for (const std::string file : {"t.psd", "t.kra", "t.ora"}) {
    SCOPED_TRACE(file);
    const std::string t = WindowsPath(dir_ / file);
    const ConsoleRun run = DropOntoTheKit(file);
    // The kind's line is check's own (checked with check); the rest is the
    // drop's.
    ASSERT_GE(run.lines.size(), 6u) << Shown(run.lines);
    EXPECT_EQ(run.lines.front(), "template: " + t);
    EXPECT_EQ(std::vector<std::string>(run.lines.end() - 5, run.lines.end()),
              (std::vector<std::string>{
                  "size: 667 x 1089 pixels", std::string(kExpectedAllPiecesInside),
                  std::string(kExpectedWholeCutVerdict), "map: " + page_shown, kWaitLine}))
        << Shown(run.lines);
    EXPECT_TRUE(run.waited);
    EXPECT_EQ(run.exit_code, 0);
    const auto [path, page] = Given(++given);
    EXPECT_EQ(path, page_shown);
    EXPECT_NE(page.find("<title>dravex-kit check: " + t + "</title>"), std::string::npos);
    EXPECT_NE(page.find(std::string(kExpectedWholeCutVerdict)), std::string::npos);
  }
}

// cut-skin.exe dropped onto in Explorer, in a console of its own: the line
// of what it wrote, naming the folder whole, or the one line of a drop of
// two files, and the wait for Enter either way.
TEST_F(WineConsole, CutSkinWaitsInAConsoleOfItsOwn) {
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  const std::string release = UnpackRelease(dir_.path());
  WriteFile(dir_ / (release + "/skin-folder.txt"), {'s', 'k', 'i', 'n'});
  MakeTemplate("R&B 100%.bmp");
  const std::string exe = AsExplorerPasses(WindowsPath(dir_ / (release + "/cut-skin.exe")));
  const ConsoleRun cut = RunInConsole(exe + " " + Quoted("R&B 100%.bmp"), Console::kOwn);
  EXPECT_EQ(cut.lines,
            (std::vector<std::string>{
                "198 pieces written to " + WindowsPath(dir_ / release) + "\\skin.", kWaitLine}))
      << Shown(cut.lines);
  EXPECT_TRUE(cut.waited);
  EXPECT_EQ(cut.exit_code, 0);
  ExpectSkin(release + "/skin");

  const ConsoleRun two = RunInConsole(
      exe + " " + Quoted("R&B 100%.bmp") + " " + Quoted("R&B 100%.bmp"), Console::kOwn);
  EXPECT_EQ(two.lines, (std::vector<std::string>{"cut-skin.exe cuts one template at a time: drop "
                                                 "one template (a .bmp, .png, .psd, .psb, .kra "
                                                 "or .ora file) onto it.",
                                                 kWaitLine}))
      << Shown(two.lines);
  EXPECT_TRUE(two.waited);
  EXPECT_EQ(two.exit_code, 64);

  // Double-clicked, with nothing dropped: what to do, and the wait.
  const ConsoleRun clicked = RunInConsole(exe, Console::kOwn);
  EXPECT_EQ(clicked.lines,
            (std::vector<std::string>{
                "No template was dropped onto cut-skin.exe.",
                "Write the skin folder's path into skin-folder.txt with Notepad, then drop",
                "your template picture (a .bmp, .png, .psd, .psb, .kra or .ora file) onto",
                "cut-skin.exe to cut it there.", kWaitLine}))
      << Shown(clicked.lines);
  EXPECT_TRUE(clicked.waited);
  EXPECT_EQ(clicked.exit_code, 64);
}

// A double-clicked dravex-kit.exe, and its --help, start with the two drops
// the release has, then the overview.
TEST_F(WineConsole, KitFirstTellsOfTheDrops) {
  Copy(DRAVEX_WIN_KIT_EXE, "dravex-kit.exe");
  const std::vector<std::string> first = {
      "Drop a template onto dravex-kit.exe to check it and see its map in your",
      "browser; drop it onto cut-skin.exe to cut it into the folder named in",
      "skin-folder.txt.",
      "",
      "Usage: dravex-kit COMMAND ARGUMENTS",
      ""};
  const ConsoleRun clicked = RunInConsole(Quoted("dravex-kit.exe"), Console::kOwn);
  ASSERT_GT(clicked.lines.size(), first.size()) << Shown(clicked.lines);
  EXPECT_EQ(std::vector<std::string>(clicked.lines.begin(), clicked.lines.begin() + 6), first)
      << Shown(clicked.lines);
  EXPECT_EQ(clicked.lines.back(), kWaitLine);
  EXPECT_TRUE(clicked.waited);
  EXPECT_EQ(clicked.exit_code, 64);

  const ProcessResult help = Run("dravex-kit.exe --help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.find("Drop a template onto dravex-kit.exe to check it and see its map in "
                          "your\r\nbrowser; drop it onto cut-skin.exe to cut it into the folder "
                          "named in\r\nskin-folder.txt.\r\n\r\nUsage: dravex-kit COMMAND "
                          "ARGUMENTS\r\n\r\n  guide OUT.bmp [--overlay] [--force]\r\n"),
            0u)
      << help.out;
}

}  // namespace
}  // namespace dravex::test
