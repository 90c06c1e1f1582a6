// The tool's whole flow of control: command line, usage text, template,
// skin folder, the pieces in table order, the error report, the exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_policy.h"

namespace dravex {

class Exception;

// The eleven lines of the usage text, each ending in CR LF.
extern const std::string_view kUsageText;

// The most characters the report keeps before its closing CR LF.
inline constexpr std::size_t kMaxReportLength = 1024;

// The report for an error: "Exception KIND in module MODULE at OFFSET." LF,
// the message and a full stop unless it ends with one, cut after 1024
// characters, then CR LF.
std::string FormatErrorReport(const Exception& error, const std::string& module,
                              std::uintptr_t offset);

// The report for an error raised in this program: FormatErrorReport with
// the program's file name and the error's offset in its image.
std::string ErrorReport(const Exception& error);

// "198 pieces written to FOLDER" with `addition` before the full stop
// (", with 2 warnings"), and `line_end`: the line a finished cut ends with,
// the folder as the user named it.
std::string PiecesWrittenLine(std::string_view folder, std::string_view addition,
                              std::string_view line_end);

// Runs a cut: memory running out there raises EOutOfResources, which the
// report names as it names every other failure.
void RunRaisingOutOfResources(const std::function<void()>& run);

// A complete cut is silent, but in a console of its own (HoldsConsoleOpen)
// the window would close on a finished run without a word, as it would on a
// crash: there alone the run says, in one line, that it is done, and waits
// for Enter. A prompt, a script or a redirected output keeps the silence.
bool SaysRunComplete(const ConsoleState& state, bool complete);

// Runs the tool on its command line and returns the exit code: 0 after a
// complete run, 1 after the usage text or a report. A console window of the
// tool's own is held open until Enter behind either, a complete run having
// said so there in one line: "198 pieces written to SKINDIR." CR LF.
int RunDravex(int argc, char** argv);

}  // namespace dravex
