// The error report, the messages built from system codes, the usage text,
// and the line of a complete run.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "app/driver.h"
#include "platform/errors.h"
#include "support/expected_texts.h"

namespace dravex {
namespace {

TEST(ErrorReport, FormAndFullStopRule) {
  struct Case {
    std::string message, second_line;
  };
  const Case cases[] = {
      {"Cannot open file c:\\work\\t.bmp", "Cannot open file c:\\work\\t.bmp."},
      {"Cannot open file t.", "Cannot open file t."},  // no second full stop
      {"", ""},                                        // an empty message gets none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatErrorReport(EFOpenError("x"), "dravex.exe", 0x1A2B).substr(0, 47),
              "Exception EFOpenError in module dravex.exe at 0");
    EXPECT_EQ(FormatErrorReport(EReadError(c.message), "dravex.exe", 0x1A2B),
              "Exception EReadError in module dravex.exe at 00001A2B.\n" + c.second_line + "\r\n");
  }
}

TEST(ErrorReport, IsCutAfter1024Characters) {
  const std::string path(2000, 'p');
  const std::string report = FormatErrorReport(EFOpenError(path), "dravex", 0);
  ASSERT_EQ(report.size(), 1026u);
  EXPECT_EQ(report.substr(1024), "\r\n");
  EXPECT_EQ(report[1023], 'p');  // the full stop went with the cut
  // Exactly 1024 characters stay whole.
  const std::string head = "Exception EFOpenError in module dravex at 00000000.\nCannot open file ";
  const std::string fits =
      FormatErrorReport(EFOpenError(std::string(1024 - head.size() - 1, 'q')), "dravex", 0);
  EXPECT_EQ(fits.size(), 1026u);
  EXPECT_EQ(fits.substr(1023), ".\r\n");
}

TEST(ErrorReport, SystemErrorMessage) {
  const EOSError error = MakeOSError(ENOENT);
  EXPECT_STREQ(error.ClassName(), "EOSError");
  EXPECT_EQ(error.Message(), "System Error.  Code: 2.\r\nNo such file or directory");
  EXPECT_EQ(MakeOSError(EACCES).Message(), "System Error.  Code: 13.\r\nPermission denied");
}

// The messages of the reports, as the README's table gives them.
TEST(ErrorReport, MessagesOfEveryKind) {
  const std::pair<std::string, const char*> cases[] = {
      {EFOpenError("c:\\t.bmp").Message(), "Cannot open file c:\\t.bmp"},
      {EFCreateError("basic_interface\\arw_up.bmp").Message(),
       "Cannot create file basic_interface\\arw_up.bmp"},
      {kStreamReadError, "Stream read error"},
      {kStreamWriteError, "Stream write error"},
      {kInvalidBitmap, "Bitmap image is not valid"},
      {kScanLineOutOfRange, "Scan line index out of range"},
      {kScanColumnOutOfRange, "Scan line column out of range"},
      {kOutOfSystemResources, "Out of system resources"},
      {kInOutErrorNumber, "I/O error "},
  };
  for (const auto& [message, expected] : cases) EXPECT_EQ(message, expected);
}

TEST(ErrorReport, SystemDescriptionLosesTrailingBlanksControlsAndStops) {
  EXPECT_EQ(CleanSystemDescription("Access is denied.\r\n"), "Access is denied");
  EXPECT_EQ(CleanSystemDescription("Text . . \t"), "Text");
  EXPECT_EQ(CleanSystemDescription("v1.2 ok"), "v1.2 ok");
  EXPECT_EQ(CleanSystemDescription("..."), "");
}

TEST(ErrorReport, InOutErrorNames) {
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {105, "I/O error 105"},           {28, "I/O error 28"},
  };
  for (const auto& [code, message] : cases) {
    EXPECT_EQ(MakeInOutError(code).Message(), message) << code;
    EXPECT_STREQ(MakeInOutError(code).ClassName(), "EInOutError");
  }
}

TEST(ErrorReport, ClassFamilies) {
  // A handler may catch a family by its base, as the run-time library allows.
  auto kind_of = [](const Exception& error) -> const Exception& { return error; };
  EXPECT_NE(dynamic_cast<const EStreamError*>(&kind_of(EFOpenError("p"))), nullptr);
  EXPECT_NE(dynamic_cast<const EStreamError*>(&kind_of(EFCreateError("p"))), nullptr);
  EXPECT_NE(dynamic_cast<const EFilerError*>(&kind_of(EReadError("r"))), nullptr);
  EXPECT_NE(dynamic_cast<const EFilerError*>(&kind_of(EWriteError("w"))), nullptr);
  EXPECT_NE(dynamic_cast<const EOutOfMemory*>(&kind_of(EOutOfResources("o"))), nullptr);
  EXPECT_STREQ(EOutOfResources("o").ClassName(), "EOutOfResources");
}

TEST(UsageText, ElevenLinesEndingInCrLf) {
  const std::string text(kUsageText);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 11u);
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // no bare line feeds
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), "Dravex  v0.11\r\n");
  EXPECT_EQ(text.substr(text.size() - 24), "If it's not - mail me.\r\n");
}

// Against the text written out in support/expected_texts.h.
TEST(UsageText, EveryByte) { EXPECT_EQ(kUsageText, test::kExpectedUsageText); }

// The version the tests expect is project()'s: a release changes both.
TEST(Version, TheTestsExpectTheProjects) {
  EXPECT_EQ(test::kExpectedVersion, DRAVEX_PROJECT_VERSION);
}

// A complete cut is silent but in a console of its own, where it says so.
TEST(CompleteRun, SaysSoInAConsoleOfItsOwn) {
  struct Case {
    const char* name;
    ConsoleState state;
    bool complete, says;
  };
  const Case cases[] = {
      {"DoubleClickedFromExplorer", {true, 1}, true, true},
      {"FailedInItsOwnConsole", {true, 1}, false, false},
      {"FromACommandPrompt", {true, 2}, true, false},
      {"FromAScriptInAPrompt", {true, 3}, true, false},
      {"OutputRedirectedAlone", {false, 1}, true, false},
      {"OutputRedirectedFromAPrompt", {false, 2}, true, false},
      {"NoConsoleAtAll", {false, 0}, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaysRunComplete(c.state, c.complete), c.says) << c.name;
  }
}

}  // namespace
}  // namespace dravex
