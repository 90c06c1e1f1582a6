// What each POSIX system does in a way of its own, beneath the POSIX side's
// code: one folder a system (platform/linux/ for Linux) implements these.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace dravex::system_calls {

// The running executable's path; "" when the system does not say.
std::string ExecutablePath();

// The run-time address at which the executable's image starts, from which
// a code address's offset is counted.
std::uintptr_t ImageStart();

// The file's last write time in nanoseconds since the system's epoch.
std::int64_t ModifiedNanoseconds(const struct stat& info);

// Moves `from` to `to`, never replacing a file of that name: 0, or the
// error code (EEXIST: the name is taken).
int RenameNoReplace(const char* from, const char* to);

}  // namespace dravex::system_calls
