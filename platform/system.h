// Process-wide services of the operating system: error descriptions, the
// running executable, folders and the current directory.
//
// Each function has one implementation per system, under platform/posix and
// platform/windows; nothing outside platform/ knows which one is built.
#pragma once

#include <cstdint>
#include <string>

namespace dravex {

// Prepares the process for the run: a write that the system refuses (a full
// disk, a file-size limit) must come back as a failed write, never end the
// process by a signal.
void PrepareProcess();

// The system's own description of an error code, as it gives it.
std::string SystemErrorDescription(int code);

// The file name of the running executable, without its folder.
std::string ModuleFileName();

// Offset of a code address from the start of the executable's loaded image,
// so that the build's own tools (addr2line) can name the source line.
std::uintptr_t CodeOffset(std::uintptr_t address);

// A path of the tool's fixed names, in which a backslash separates folders,
// turned into the system's form.
std::string NativePath(const std::string& path);

// `relative` (in the system's form) inside `folder`.
std::string JoinPath(const std::string& folder, const std::string& relative);

// Whether the path names an existing folder, or anything at all.
bool IsFolder(const std::string& path);
bool PathExists(const std::string& path);

// Creates the last level of the path. Failure (the folder exists, its parent
// is missing, no right) is not reported.
void CreateFolder(const std::string& path);

// Makes the folder the current directory; EOSError with the system's code when
// it cannot be used.
void SetCurrentFolder(const std::string& path);

}  // namespace dravex
