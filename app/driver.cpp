/*
 * Turns a command line into a skin cut and an exit code. RunDravex reads the arguments inside
 * RunRaisingOutOfResources, and Run either prints the usage text or hands two paths to CutSkin. An
 * Exception that escapes becomes a report on standard output. The exit code then decides whether a
 * completion line is considered and whether the console is held.
 */
#include "app/driver.h"

#include <new>
#include <string>

#include "app/cutter.h"
#include "app/hex.h"
#include "app/layout.h"
#include "app/skin_cut.h"
#include "dravex/version.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace dravex {

const std::string_view kUsageText =
    "Dravex  v" DRAVEX_VERSION
    "\r\n"
    "Use: dravex.exe <templatefile> <skin directory>\r\n"
    "For example: dravex.exe c:\\work\\mytemplate.bmp c:\\games\\ragnarok\\skin\\myskin\r\n"
    "\r\n"
    "Notes:\r\n"
    " - the grayed health/skill bars are taken from the base window background\r\n"
    " - the top bar (fixed and stretched) is taken from the base window top bar\r\n"
    " - the base window buttons in zero-state are taken from the base window\r\n"
    "\r\n"
    "An example template should be in the .zip file you downloaded this program in.\r\n"
    "If it's not - mail me.\r\n";

namespace {

int Run(const std::vector<std::string>& arguments) {
  // Arguments beyond the second are ignored.
  if (arguments.size() < 2) {
    WriteStdout(kUsageText);
    return 1;
  }
  CutSkin(arguments[0], arguments[1]);
  return 0;
}

int Report(const Exception& error) {
  WriteStdoutQuietly(ErrorReport(error));
  return 1;
}

}  // namespace

bool SaysRunComplete(const ConsoleState& state, bool complete) {
  return complete && HoldsConsoleOpen(state);
}

std::string PiecesWrittenLine(std::string_view folder, std::string_view addition,
                              std::string_view line_end) {
  std::string line = std::to_string(SkinLayout.size()) + " pieces written to ";
  line += folder;
  line += addition;
  line += '.';
  line += line_end;
  return line;
}

void RunRaisingOutOfResources(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::bad_alloc&) {
    // No address: the place that ran out is not this one.
    throw EOutOfResources(kOutOfSystemResources);
  }
}

std::string ErrorReport(const Exception& error) {
  // An error without an address keeps offset 0 and prints as 00000000.
  const std::uintptr_t offset = error.Address() == 0 ? 0 : CodeOffset(error.Address());
  return FormatErrorReport(error, ModuleFileName(), offset);
}

std::string FormatErrorReport(const Exception& error, const std::string& module,
                              std::uintptr_t offset) {
  const std::string& message = error.Message();
  // The mask keeps the field at eight digits: offset 0x1A2B prints as 00001A2B.
  std::string report = std::string("Exception ") + error.ClassName() + " in module " + module +
                       " at " + HexDigits(offset & 0xFFFFFFFFu, 8) + ".\n" + message;
  if (!message.empty() && message.back() != '.') report += '.';
  // The cap counts the added full stop but not the CR LF, so the longest result is 1026
  // characters.
  if (report.size() > kMaxReportLength) report.resize(kMaxReportLength);
  return report + "\r\n";
}

int RunDravex(int argc, char** argv) {
  int code = 1;
  std::string skin_folder;  // as the command line named it
  try {
    RunRaisingOutOfResources([&] {
      const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
      code = Run(arguments);
      // Copied out because the arguments end with the lambda, while the completion line is written
      // after it.
      if (code == 0) skin_folder = arguments[1];
    });
  } catch (const Exception& error) {
    // An error from inside CutSkin has already emptied this through TemplateRelease; a second
    // reset does nothing.
    TemplateBitmap.reset();
    code = Report(error);
  }
  const bool said_complete = SaysRunComplete(CurrentConsole(), code == 0);
  if (said_complete) WriteStdoutQuietly(PiecesWrittenLine(skin_folder, "", "\r\n"));
  // A complete run that said nothing returns without waiting.
  if (code != 0 || said_complete) HoldConsoleIfAlone();
  return code;
}

}  // namespace dravex
