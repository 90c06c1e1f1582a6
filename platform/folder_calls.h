// The system calls beneath the folder services of system.h, one
// implementation per system in platform/posix and platform/windows; what a
// failure reports is decided once, in folders.cpp.
#pragma once

#include <string>

namespace dravex::folder_calls {

// Makes the folder the current directory: 0, or the system's error code.
int Enter(const std::string& path);

}  // namespace dravex::folder_calls
