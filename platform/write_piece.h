// One run of bytes among several that are written one after another
// (TFileStream::WriteBuffers, and the system call beneath it in file_calls.h).
#pragma once

#include <cstddef>

namespace dravex {

struct WritePiece {
  const void* data;
  std::size_t size;
};

}  // namespace dravex
