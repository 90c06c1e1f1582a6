// The save's write on Windows under a C name of its own: the seam that the
// test of an interrupted save wraps at link time (-Wl,--wrap=dravex_write_all,
// tests/wine/interrupted_run.cpp), to stop a cut before any byte of a
// temporary. file_calls::WriteAll is this call. It lives in a file of its
// own, write_all.cpp: the linker wraps only the calls from other files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/write_piece.h"

// Writes all pieces to `file` (a file_calls::Handle); 0, or the error code of
// the write that the system refused.
extern "C" int dravex_write_all(std::intptr_t file, const dravex::WritePiece* pieces,
                                std::size_t count);
