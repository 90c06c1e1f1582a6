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

// What a complete run says in a console of its own (SaysRunComplete).
std::string CompleteRunLine(const std::string& skin_folder) {
  return std::to_string(SkinLayout.size()) + " pieces written to " + skin_folder + ".\r\n";
}

int Run(const std::vector<std::string>& arguments) {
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

std::string ErrorReport(const Exception& error) {
  const std::uintptr_t offset = error.Address() == 0 ? 0 : CodeOffset(error.Address());
  return FormatErrorReport(error, ModuleFileName(), offset);
}

std::string FormatErrorReport(const Exception& error, const std::string& module,
                              std::uintptr_t offset) {
  const std::string& message = error.Message();
  std::string report = std::string("Exception ") + error.ClassName() + " in module " + module +
                       " at " + HexDigits(offset & 0xFFFFFFFFu, 8) + ".\n" + message;
  if (!message.empty() && message.back() != '.') report += '.';
  if (report.size() > kMaxReportLength) report.resize(kMaxReportLength);
  return report + "\r\n";
}

int RunDravex(int argc, char** argv) {
  int code = 1;
  std::vector<std::string> arguments;
  try {
    arguments = CommandLineArguments(argc, argv);
    code = Run(arguments);
  } catch (const Exception& error) {
    TemplateBitmap.reset();
    code = Report(error);
  } catch (const std::bad_alloc&) {
    TemplateBitmap.reset();
    code = Report(EOutOfResources(kOutOfSystemResources));
  }
  // A complete run had both arguments; the folder is named as it was given.
  const bool said_complete = SaysRunComplete(CurrentConsole(), code == 0);
  if (said_complete) WriteStdoutQuietly(CompleteRunLine(arguments[1]));
  if (code != 0 || said_complete) HoldConsoleIfAlone();
  return code;
}

}  // namespace dravex
