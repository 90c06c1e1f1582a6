// The tool's whole flow of control: command line, usage text, template,
// skin folder, the cut-outs in table order, the error report, the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Runs the tool on its command line and returns the exit code: 0 after a
// complete run, 1 after the usage text or a report. A console window of the
// tool's own is held open until Enter behind either, a complete run having
// said so there in one line: "198 pieces written to SKINDIR." CR LF.
int RunDravex(int argc, char** argv);

}  // namespace dravex
