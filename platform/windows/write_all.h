// The save's write on Windows under a C name of its own: the seam that the
// test of an interrupted save wraps at link time (-Wl,--wrap=dravex_write_all,
// tests/wine/interrupted_run.cpp), to stop a cut before any byte of a
// temporary. file_calls::WriteAll is this call. It lives in a file of its
// own, write_all.cpp: the linker wraps only the calls from other files.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/write_everything.h"
#include "platform/write_piece.h"

namespace dravex {

// One WriteFile of at most `at_most` bytes from the front of `rest`, as a
// step of WriteEverything: for the save's writes and the console's.
WriteStep WriteFileStep(HANDLE file, std::string_view rest, DWORD at_most) noexcept;

}  // namespace dravex

// Writes all pieces to `file` (a file_calls::Handle); 0, or the error code of
// the write that the system refused.
extern "C" int dravex_write_all(std::intptr_t file, const dravex::WritePiece* pieces,
                                std::size_t count);
