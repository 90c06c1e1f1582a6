// Standard output and standard error, unbuffered: every call hands its bytes
// to the system at once, so nothing is waiting when the report is written.
// Text is UTF-8 inside the program; on Windows a console gets it as UTF-16
// and a file or a pipe in the console's output code page, or in the ANSI one
// when there is no console (platform/console_policy.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/console_policy.h"

namespace dravex {

// Writes all of it; EInOutError with the system's error number when standard
// output cannot take it (105 when there is no standard output at all).
void WriteStdout(std::string_view text);

// Write what they can and report nothing: for the error report itself, which
// has nowhere else to go.
void WriteStdoutQuietly(std::string_view text) noexcept;
void WriteStderrQuietly(std::string_view text) noexcept;

// Write all of it and return 0, or the system's error number of the write
// that failed: for the kit, for which text that is lost is a command not
// done. Nothing to write always succeeds.
int WriteStdoutChecked(std::string_view text) noexcept;
int WriteStderrChecked(std::string_view text) noexcept;

// Whether such an error means that what read the stream has gone for good,
// a pipe that nothing reads any more: nothing written to it is ever seen.
bool IsReaderGone(int error) noexcept;

// Text whose lines end in LF, with the system's own line ends: CR LF on
// Windows, as a program's text output there has always had them; unchanged
// elsewhere.
std::string NativeLineEnds(std::string_view text);

// After the usage text or a report: where the console window was made for
// this process alone (on Windows, started from Explorer), says so and waits
// for Enter, so that the text can be read before the window closes. Anywhere
// else it does nothing.
void HoldConsoleIfAlone() noexcept;

// What standard output and its console are now (console_policy.h): on
// Windows as the system says; elsewhere no console of that kind, since a
// terminal outlives the program in it.
ConsoleState CurrentConsole() noexcept;

}  // namespace dravex
