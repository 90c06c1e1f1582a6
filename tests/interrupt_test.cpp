// Runs interrupted while a save's temporary exists (SIGINT, SIGTERM,
// SIGHUP): the temporary goes, every file is the new one or exactly the old
// one, and the process dies by the signal. The program is the real cut and
// guide with the file calls beneath the save traced (interrupted_run.cpp),
// stopped where the case says and waiting there for the signal.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

const Bytes kOld(58, 0x77);

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "SIGKILL";
  }
}

class InterruptedRun : public ::testing::Test {
 protected:
  // Starts the traced program, to stop at `call` number `at` (0: never).
  std::unique_ptr<BackgroundProcess> Start(const std::vector<std::string>& arguments,
                                           const std::string& call = "", int at = 0,
                                           int start_ignoring = 0) {
    const std::string mark = dir_ / "stopped";
    fs::remove(mark);
    ProcessOptions options;
    options.stdin_null = true;
    options.environment = {{"DRAVEX_STOP_CALL", call},
                           {"DRAVEX_STOP_AT", std::to_string(at)},
                           {"DRAVEX_STOP_MARK", mark},
                           {"DRAVEX_START_IGNORING", std::to_string(start_ignoring)}};
    std::vector<std::string> argv{DRAVEX_INTERRUPTED_RUN};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<BackgroundProcess>(argv, options);
  }

  // Starts it as Start() does and returns once it waits at its stop.
  std::unique_ptr<BackgroundProcess> StartStopped(const std::vector<std::string>& arguments,
                                                  const std::string& call, int at,
                                                  int start_ignoring = 0) {
    auto run = Start(arguments, call, at, start_ignoring);
    const std::string mark = dir_ / "stopped";
    // A hang guard only: the stop comes within a second.
    for (int waited = 0; waited < 12000 && !Exists(mark) && !run->Ended(); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(Exists(mark)) << "the run did not stop at " << call << " " << at;
    return run;
  }

  // Waits for the end; its exit code (1000 + the signal for a death by one).
  static int WaitForTheEnd(BackgroundProcess& run) {
    for (int waited = 0; waited < 12000; ++waited) {
      if (const std::optional<int> code = run.Ended()) return *code;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the run did not end within two minutes of its signal";
    return run.Kill();
  }

  std::string MakeTemplate() {
    const std::string path = dir_ / "t.bmp";
    WriteFile(path, Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
    return path;
  }

  void WriteOldSkin(const std::string& skin) {
    fs::create_directories(skin + "/basic_interface");
    for (const LayoutEntry& e : SkinLayout) WriteFile(PieceFile(skin, e.Name), kOld);
  }

  // The pieces before entry `first_old` (counted from 1) new, the rest old.
  static void ExpectCutUpTo(const std::string& skin, int first_old) {
    int number = 0;
    for (const LayoutEntry& e : SkinLayout) {
      ++number;
      const Bytes expected =
          number < first_old ? ExpectedCutout(PositionColour, e.X, e.Y, e.Width, e.Height) : kOld;
      ASSERT_EQ(ReadFile(PieceFile(skin, e.Name)), expected) << number << " " << e.Name;
    }
  }

  TempDir dir_;
};

// Stopped in the 100th piece's save, a basic_interface one: while its
// temporary is written, and when it is complete and about to be renamed.
TEST_F(InterruptedRun, CutRemovesTheTemporaryAndDiesByTheSignal) {
  const std::string template_path = MakeTemplate();
  constexpr int kPiece = 100;
  int run_number = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const char* call : {"write", "rename"}) {
      SCOPED_TRACE(std::string(SignalName(signal)) + " at " + call);
      const std::string skin = dir_ / ("skin" + std::to_string(++run_number));
      WriteOldSkin(skin);
      const auto run = StartStopped({template_path, skin}, call, kPiece);
      ASSERT_EQ(Temporaries(skin).size(), 1u);
      run->Signal(signal);
      EXPECT_EQ(WaitForTheEnd(*run), 1000 + signal);
      EXPECT_EQ(Temporaries(skin), std::set<std::string>{});
      ExpectCutUpTo(skin, kPiece);
    }
  }
}

// A kill that no program can catch leaves its temporary, empty when the
// kill came before any byte; a later complete run skips its name and keeps
// it, as README.md says.
TEST_F(InterruptedRun, KilledOutrightLeavesItsTemporaryWhichLaterRunsKeep) {
  const std::string template_path = MakeTemplate();
  const std::string skin = dir_ / "skin";
  WriteOldSkin(skin);
  const auto killed = StartStopped({template_path, skin}, "write", 3);
  EXPECT_EQ(killed->Kill(), 1000 + SIGKILL);
  const std::set<std::string> leftover = Temporaries(skin);
  ASSERT_EQ(leftover.size(), 1u);
  EXPECT_EQ(fs::file_size(*leftover.begin()), 0u);

  const auto complete = Start({template_path, skin});
  EXPECT_EQ(WaitForTheEnd(*complete), 0);
  EXPECT_EQ(Temporaries(skin), leftover);
  ExpectCutUpTo(skin, static_cast<int>(std::size(SkinLayout)) + 1);
}

// A signal the program was started to ignore (nohup) stays ignored: the
// SIGHUP goes by, and the SIGTERM sent after it ends the run. Had the
// SIGHUP been caught, the run would have died by it, whichever came first.
TEST_F(InterruptedRun, SignalStartedIgnoredStaysIgnored) {
  const std::string template_path = MakeTemplate();
  const std::string skin = dir_ / "skin";
  WriteOldSkin(skin);
  const auto run = StartStopped({template_path, skin}, "write", 3, SIGHUP);
  run->Signal(SIGHUP);
  run->Signal(SIGTERM);
  EXPECT_EQ(WaitForTheEnd(*run), 1000 + SIGTERM);
  EXPECT_EQ(Temporaries(skin), std::set<std::string>{});
  ExpectCutUpTo(skin, 3);
}

// dravex-kit's output goes through the same save: interrupted, the file it
// replaces stays whole and nothing is left beside it.
TEST_F(InterruptedRun, KitGuideKeepsTheOldFileWhole) {
  const std::string out = dir_ / "out";
  fs::create_directory(out);
  for (const char* call : {"write", "rename"}) {
    SCOPED_TRACE(call);
    WriteFile(out + "/guide.bmp", kOld);
    const auto run = StartStopped({"guide", out + "/guide.bmp"}, call, 1);
    ASSERT_EQ(Listing(out).size(), 2u);
    run->Signal(SIGINT);
    EXPECT_EQ(WaitForTheEnd(*run), 1000 + SIGINT);
    EXPECT_EQ(Listing(out), std::set<std::string>{"guide.bmp"});
    EXPECT_EQ(ReadFile(out + "/guide.bmp"), kOld);
  }
}

}  // namespace
}  // namespace dravex::test
