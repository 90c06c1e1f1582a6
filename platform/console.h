// Standard output, unbuffered: every call hands its bytes to the system at
// once, so nothing is waiting when the report is written.
#pragma once

#include <string_view>

namespace dravex {

// Writes all bytes; EInOutError with the system's error number when standard
// output cannot take them (105 when there is no standard output at all).
void WriteStdout(std::string_view text);

// Writes what it can and reports nothing: for the error report itself, which
// has nowhere else to go.
void WriteStdoutQuietly(std::string_view text) noexcept;

}  // namespace dravex
