// Writing all of a run through a system call that may take less than it is
// given: the one rule for the save's writes and the console's, on every
// system, over each system's own call (platform/posix, platform/windows).
#pragma once

#include <cstddef>

namespace dravex {

// What one call of the system's write did: took `put` units of what was left
// (bytes, or UTF-16 units for a console), failed with the system's `error`
// code, or was interrupted by a signal before it took anything.
struct WriteStep {
  std::size_t put = 0;
  int error = 0;
  bool interrupted = false;
};

// Calls write_some(rest) until `rest` is empty (Rest: empty() and
// remove_prefix(n), as std::string_view), asking again behind the last unit
// taken and again after an interruption. Returns 0 once all is written; the
// call's error code when it fails; `took_nothing` (EIO, ERROR_WRITE_FAULT)
// when a call takes nothing of what is left, which would otherwise be asked
// for forever. Nothing left: no call at all.
template <class Rest, class WriteSome>
int WriteEverything(Rest rest, WriteSome&& write_some, int took_nothing) {
  while (!rest.empty()) {
    const WriteStep step = write_some(rest);
    if (step.interrupted) continue;
    if (step.error != 0) return step.error;
    if (step.put == 0) return took_nothing;
    rest.remove_prefix(step.put);
  }
  return 0;
}

}  // namespace dravex
