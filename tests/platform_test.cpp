// The system services beneath the tool on this system: folders and the
// errors built from the system's own codes.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/interrupt_policy.h"
#include "platform/path_names.h"
#include "platform/system.h"
#include "platform/write_everything.h"
#include "tests/test_support.h"

namespace dravex {
namespace {

using test::TempDir;

// ------------------------------------------------------------ path names

// Where the last name lies, separators at the end not part of it: the name
// the watch and pack read, and the place a save's temporary goes before.
TEST(PathNames, LastNameBehindTheLastSeparator) {
  struct Case {
    std::string path;
    NameSpan name;
    std::string final_name;
  };
  const Case cases[] = {
      {"t.bmp", {0, 5}, "t.bmp"},
      {"skin/t.bmp", {5, 5}, "t.bmp"},
      {"/t.bmp", {1, 5}, "t.bmp"},
      {"skin/", {0, 4}, "skin"},
      {"a/skin//", {2, 4}, "skin"},
      {"/", {1, 0}, ""},
      {"//", {1, 0}, ""},
      {"", {0, 0}, ""},
      // A backslash is a character of a name here, not a separator.
      {"a\\b", {0, 3}, "a\\b"},
      {"C:x.bmp", {0, 7}, "C:x.bmp"},
  };
  for (const Case& c : cases) {
    const NameSpan got = LastName(c.path);
    EXPECT_EQ(got.start, c.name.start) << c.path;
    EXPECT_EQ(got.size, c.name.size) << c.path;
    EXPECT_EQ(FinalName(c.path), c.final_name) << c.path;
  }
}

// Windows' characters (platform/windows/system.cpp): either slash between
// folders, and a drive's colon before a name but never dropped from the end.
TEST(PathNames, LastNameByWindowsCharacters) {
  const PathCharacters windows{"\\/", "\\/:"};
  struct Case {
    std::string path;
    NameSpan name;
  };
  const Case cases[] = {
      {"t.bmp", {0, 5}},   {"skin\\t.bmp", {5, 5}}, {"skin/t.bmp", {5, 5}},
      {"C:t.bmp", {2, 5}}, {"C:\\skin\\", {3, 4}},  {"C:\\skin/\\", {3, 4}},
      {"C:\\", {2, 0}},    {"C:", {2, 0}},          {"\\\\server\\share\\", {9, 5}},
      {"\\", {1, 0}},
  };
  for (const Case& c : cases) {
    const NameSpan got = LastName(c.path, windows);
    EXPECT_EQ(got.start, c.name.start) << c.path;
    EXPECT_EQ(got.size, c.name.size) << c.path;
  }
}

TEST(PathNames, EndingInEitherLetterCase) {
  struct Case {
    std::string name, ending;
    bool ends;
  };
  const Case cases[] = {
      {"map.png", ".png", true},
      {"MAP.PNG", ".png", true},
      {"a/b.PnG", ".png", true},
      {".png", ".png", true},
      {"png", ".png", false},
      {"map.png.bmp", ".png", false},
      {"map.pngx", ".png", false},
      {"page.HTML", ".html", true},
      {"page.htm", ".html", false},
      {"", ".png", false},
      // Only A to Z fold: a name's other bytes are matched as they are.
      {"map.p\xC3\x91g", ".png", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EndsInNoCase(c.name, c.ending), c.ends) << c.name;
}

// ------------------------------------------------------------ writing

// The rule every write of the programs follows, over a made-up system call
// that answers each call with the next step of the script.
TEST(WriteEverything, AsksAgainForWhatIsLeftAndTakesNothingAsAFailure) {
  constexpr int kTookNothing = 5;
  struct Case {
    const char* name;
    std::string text;
    std::vector<WriteStep> script;
    int result;
    std::vector<std::string> asked;  // what each call was given
  };
  const Case cases[] = {
      {"all at once", "hello", {{5}}, 0, {"hello"}},
      {"short writes", "hello", {{2}, {1}, {2}}, 0, {"hello", "llo", "lo"}},
      {"interrupted", "hello", {{0, 0, true}, {5}}, 0, {"hello", "hello"}},
      {"nothing taken", "hello", {{2}, {0}}, kTookNothing, {"hello", "llo"}},
      {"refused", "hello", {{3}, {0, 28}}, 28, {"hello", "lo"}},
      {"nothing to write", "", {}, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    const int result = WriteEverything(
        std::string_view(c.text),
        [&](std::string_view rest) {
          asked.emplace_back(rest);
          return asked.size() <= c.script.size() ? c.script[asked.size() - 1] : WriteStep{0, 99};
        },
        kTookNothing);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(SystemInOutError, NamedOnlyWhereTheErrorNumberMeansTheSame) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "File not found"},
      {EMFILE, "Too many open files"},
      {EACCES, "File access denied"},
      {ENOSPC, "Disk full"},
      {EBADF, "I/O error 105"},  // no standard output at all
      // Numbers that the library names differently, shown by number.
      {ESRCH, "I/O error 3"},
      {EINTR, "I/O error 4"},
      {EIO, "I/O error 5"},
      {EPIPE, "I/O error 32"},
      {EFBIG, "I/O error 27"},
      {EROFS, "I/O error 30"},
      {EPERM, "I/O error 1"},
  };
  for (const auto& [code, message] : cases) {
    EXPECT_EQ(MakeSystemInOutError(code).Message(), message) << code;
    EXPECT_STREQ(MakeSystemInOutError(code).ClassName(), "EInOutError");
  }
}

// The Windows console's control events: the ones that end a console
// program end the run as an interrupted one (its temporary removed first);
// any other number goes on to the next handler.
TEST(InterruptPolicy, ConsoleControlEvents) {
  struct Case {
    const char* name;
    std::uint32_t event;
    bool ends_run;
  };
  const Case cases[] = {
      {"CtrlC", 0, true},        {"CtrlBreak", 1, true},    {"ConsoleClosed", 2, true},
      {"Unassigned3", 3, false}, {"Unassigned4", 4, false}, {"LoggingOff", 5, true},
      {"ShuttingDown", 6, true}, {"Unassigned7", 7, false}, {"Large", 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlAnswer answer = AnswerConsoleControl(c.event);
    EXPECT_EQ(answer.ends_run, c.ends_run);
    // STATUS_CONTROL_C_EXIT, as Windows' own handler ends the program.
    EXPECT_EQ(answer.exit_status, c.ends_run ? 0xC000013Au : 0u);
    // For the command that runs until it is interrupted, the same events
    // end it, as its normal end.
    const ControlAnswer normal = AnswerConsoleControl(c.event, InterruptEnd::kNormal);
    EXPECT_EQ(normal.ends_run, c.ends_run);
    EXPECT_EQ(normal.exit_status, 0u);
  }
}

// A caught signal: raised again, so that the shell sees the interrupt (128 +
// its number, should the process survive it), or for the command that runs
// until it is interrupted an exit with status 0.
TEST(InterruptPolicy, Signals) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const SignalAnswer interrupted = AnswerSignal(signal, InterruptEnd::kInterrupted);
    EXPECT_TRUE(interrupted.raise_again);
    EXPECT_EQ(interrupted.exit_status, 128 + signal);
    const SignalAnswer normal = AnswerSignal(signal, InterruptEnd::kNormal);
    EXPECT_FALSE(normal.raise_again);
    EXPECT_EQ(normal.exit_status, 0);
  }
}

TEST(Folders, CreateFolderGivesTheMakingsOwnError) {
  TempDir dir;
  test::WriteFile(dir / "file", {});
  struct Case {
    std::string path;
    int code;
  };
  for (const Case& c : {Case{dir / "new", 0}, Case{dir / "new", 0},  // made, then exists
                        Case{dir / "file", 0}, Case{dir / "missing/new", ENOENT},
                        Case{dir / "file/new", ENOTDIR}, Case{"", ENOENT}}) {
    EXPECT_EQ(CreateFolder(c.path), c.code) << c.path;
  }
}

// Entering changes the process's current folder; each case goes back.
class CurrentFolder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(getcwd(start_, sizeof start_), nullptr); }
  void TearDown() override { ASSERT_EQ(chdir(start_), 0); }
  char start_[4096];
};

TEST_F(CurrentFolder, ReportsWhyTheFolderIsMissingOrElseTheEntering) {
  TempDir dir;
  struct Case {
    std::string path;
    int why_missing;
    std::string message;
  };
  const Case cases[] = {
      {dir / "missing", 0, "System Error.  Code: 2.\r\nNo such file or directory"},
      {dir / "missing", EACCES, "System Error.  Code: 13.\r\nPermission denied"},
      {dir / "missing", EROFS, "System Error.  Code: 30.\r\nRead-only file system"},
  };
  for (const Case& c : cases) {
    try {
      SetCurrentFolder(c.path, c.why_missing);
      ADD_FAILURE() << "entered " << c.path;
    } catch (const EOSError& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
  // A folder that can be entered reports nothing, whatever its making said.
  SetCurrentFolder(dir.path(), EACCES);
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_TRUE(std::filesystem::equivalent(now, dir.path()));
}

// Every name of one file has its identity, and no other file has it: the
// same bytes in another file are another file.
TEST(FileIdentity, EveryNameOfOneFileAndNoOther) {
  namespace fs = std::filesystem;
  TempDir dir;
  test::WriteFile(dir / "t.bmp", {1, 2, 3});
  test::WriteFile(dir / "copy.bmp", {1, 2, 3});
  fs::create_directory(dir / "sub");
  fs::create_hard_link(dir / "t.bmp", dir / "sub/hard.bmp");
  fs::create_symlink(dir / "t.bmp", dir / "soft.bmp");
  fs::create_symlink("../soft.bmp", dir / "sub/soft_of_soft.bmp");
  fs::create_symlink(dir / "nowhere.bmp", dir / "dangling.bmp");
  const std::optional<FileIdentity> t = IdentityOf(dir / "t.bmp");
  ASSERT_TRUE(t);
  for (const std::string& name :
       {dir / "sub/hard.bmp", dir / "soft.bmp", dir / "sub/soft_of_soft.bmp", dir / "./t.bmp",
        dir.path() + "//t.bmp", dir / "sub/../t.bmp"}) {
    EXPECT_EQ(IdentityOf(name), t) << name;
  }
  EXPECT_NE(IdentityOf(dir / "copy.bmp"), t);
  EXPECT_NE(IdentityOf(dir / "sub"), t);
  EXPECT_EQ(IdentityOf(dir / "missing.bmp"), std::nullopt);
  EXPECT_EQ(IdentityOf(dir / "dangling.bmp"), std::nullopt);
}

}  // namespace
}  // namespace dravex
