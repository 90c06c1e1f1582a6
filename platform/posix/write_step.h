// What a POSIX write call (write, writev) returned, as one step of
// WriteEverything (platform/write_everything.h), for the console's writes and
// the save's alike.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

#include "platform/write_everything.h"

namespace dravex {

// Bytes taken; EINTR, a signal before any byte, is an interruption; any other
// failure is errno.
inline WriteStep StepOf(ssize_t put) {
  if (put >= 0) return {static_cast<std::size_t>(put), 0, false};
  if (errno == EINTR) return {0, 0, true};
  return {0, errno, false};
}

}  // namespace dravex
