// dravex.exe, cross-built for Windows, run under Wine: the command line as
// Windows hands it over, the console, the files and folders of a Windows
// system. Each case starts the exe through a small launcher with an exact
// command line, as a Windows shell would.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/layout.h"
#include "tests/test_support.h"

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

// Runs a program with its output to /dev/null; returns its exit status.
int Quietly(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WineTool : public ::testing::Test {
 protected:
  // One Wine prefix and one wine server for all cases: starting them is the
  // slow part.
  static void SetUpTestSuite() {
    if (!MissingForWine().empty()) return;
    setenv("WINEPREFIX", DRAVEX_WINEPREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    fs::create_directories(DRAVEX_WINEPREFIX);
    Quietly({DRAVEX_WINESERVER, "-p"});
    // The first start sets the prefix up and starts Wine's own services;
    // they keep what they inherit, so they get /dev/null, not a test's pipe.
    Quietly({DRAVEX_WINE, "wineboot", "-i"});
  }
  static void TearDownTestSuite() {
    if (MissingForWine().empty()) Quietly({DRAVEX_WINESERVER, "-k"});
  }

  void SetUp() override {
    const std::string missing = MissingForWine();
    if (!missing.empty()) GTEST_SKIP() << "Windows tests skipped: " << missing;
    fs::copy_file(DRAVEX_WIN_EXE, dir_ / "dravex.exe");
    fs::copy_file(DRAVEX_WIN_LAUNCHER, dir_ / "launch.exe");
  }

  // Starts `command_line` exactly as given, from the test's folder.
  ProcessResult Run(const std::string& command_line, const std::string& hold_open = "") {
    ProcessOptions options;
    options.cwd = dir_.path();
    options.environment = {{"DRAVEX_CMDLINE", command_line}};
    if (!hold_open.empty()) options.environment.emplace_back("DRAVEX_HOLD_OPEN", hold_open);
    const ProcessResult run = RunProcess({DRAVEX_WINE, "launch.exe"}, options);
    if (!run.err.empty()) std::cerr << "[wine] " << run.err;  // Wine's own complaints
    return run;
  }

  std::string MakeTemplate(const std::string& name) {
    WriteFile(dir_ / name, Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
    return name;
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

  void ExpectReport(const ProcessResult& run, const std::string& kind, const std::string& message,
                    const std::string& module = "dravex.exe") {
    test::ExpectReport(run, kind, message, module);
  }

  TempDir dir_;
};

TEST_F(WineTool, UsageTextAndExitCodes) {
  for (const char* line : {"dravex.exe", "dravex.exe only-one.bmp", "dravex.exe \"\" t.bmp",
                           "dravex.exe t.bmp \"\"", "dravex.exe \"\"\"\" t.bmp \""}) {
    const ProcessResult run = Run(line);
    EXPECT_EQ(run.exit_code, 1) << line;
    EXPECT_EQ(run.out, std::string(kUsageText)) << line;
  }
  // Nothing was made: the folder holds what the test put there.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    names.insert(entry.path().filename().string());
  }
  names.erase("stderr.txt");
  EXPECT_EQ(names, (std::set<std::string>{"dravex.exe", "launch.exe"}));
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
  ExpectReport(Run("dravex.exe missing.bmp skin"), "EFOpenError",
               "Cannot open file missing.bmp.");
  fs::create_directory(dir_ / "folder");
  ExpectReport(Run("dravex.exe folder skin"), "EFOpenError", "Cannot open file folder.");
  EXPECT_FALSE(Exists(dir_ / "skin"));
}

TEST_F(WineTool, ReportNamesTheExeAsItIsCalled) {
  fs::copy_file(dir_ / "dravex.exe", dir_ / "skincut.exe");
  ExpectReport(Run("skincut.exe missing.bmp skin"), "EFOpenError",
               "Cannot open file missing.bmp.", "skincut.exe");
  EXPECT_EQ(Run("skincut.exe").out, std::string(kUsageText));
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

// dravex-kit.exe check, built from the same source: the warning of a
// template cut short, with the pieces in the system's form, exit 2, a map.
TEST_F(WineTool, KitCheckWarnsOfMissingRows) {
  fs::copy_file(DRAVEX_WIN_KIT_EXE, dir_ / "dravex-kit.exe");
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
  EXPECT_NE(run.out.find("dravex would write all 198 pieces"), std::string::npos) << run.out;
  EXPECT_TRUE(Exists(dir_ / "map.bmp"));
}

}  // namespace
}  // namespace dravex::test
