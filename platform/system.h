// Process-wide services of the operating system: error descriptions, the
// running executable, folders and the current directory.
//
// Each function has one implementation per system, under platform/posix
// (over platform/linux for what Linux alone has) and platform/windows;
// nothing outside platform/ knows which one is built.
// SetCurrentFolder is written once (folders.cpp) over the system's call
// (folder_calls.h), FinalName once (path_names.cpp) over the system's path
// characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravex {

class EInOutError;

// Prepares the process for the run: a write that the system refuses (a full
// disk, a file-size limit) must come back as a failed write, never end the
// process by a signal; an interrupt (Ctrl+C, a closed terminal or console)
// removes the temporary of the save in progress before the process ends
// (file_calls::CatchInterrupts).
void PrepareProcess();

// The system's own description of an error code, as it gives it.
std::string SystemErrorDescription(int code);

// The file name of the running executable, without its folder.
std::string ModuleFileName();

// The folder of the running executable, absolute; "" when the system cannot
// say.
std::string ModuleFolder();

// Whether the system's file manager starts a program with the files dropped
// onto it, as Windows Explorer does: only there does the kit tell of drops.
bool DropsStartPrograms();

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

// The folder that holds the last name of an absolute path, separators at
// its end ignored; a root holds itself.
std::string ContainingFolder(const std::string& path);

// Whether a system error code means that the disk (or the user's quota on
// it) is full.
bool MeansDiskFull(int code);

// The last name of a path, behind its folders (separators at its end
// ignored): the one LastName finds (platform/path_names.h).
std::string FinalName(const std::string& path);

// Whether the last names of two paths are one name in a folder, whether or
// not a file has it yet. On Windows the system compares them
// (CompareStringOrdinal, the case of every letter ignored, as NTFS and Wine
// do), each name that a file or folder has taken in its long form, so that
// an 8.3 short name and its long name are one. Elsewhere they are equal but
// for the case of A to Z: Linux tells N.BMP from n.bmp, but an author who
// moves the skin to Windows or macOS must not find the two outputs one file
// there.
bool SameFinalName(const std::string& a, const std::string& b);

// Whether the system lets this process make files in the folder; on Windows
// whether it is a folder, its rights showing only when a file is made.
bool MayWriteIn(const std::string& folder);

// What tells a file from every other on the system: its device and inode, or
// on Windows its volume's serial number and its file index. Every name of
// one file has the same: a hard link, a symbolic link to it, another
// spelling of its path.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file the path names, following symbolic links; none
// when nothing is there or the system does not say.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The size of the file the path names, following symbolic links, by the
// system's cheapest question: on Windows its attributes, no file opened
// (GetFileAttributesExW); none when nothing is there, or when the answer
// would be a link's own and not its file's (a Windows reparse point).
std::optional<std::uint64_t> SizeOf(const std::string& path);

// What a poll sees of a file, to tell that it was saved: whether anything is
// there, its last write time (nanoseconds since the system's epoch, as
// finely as the file system keeps it), its size and its identity. Every save
// changes one of them: a save in place the time, a new file renamed over the
// old or one deleted and made anew the identity too. The file is looked at
// with all sharing on Windows, so that a paint program saving it is never
// in the way.
struct FileLook {
  bool present = false;
  std::int64_t modified = 0;
  std::uint64_t size = 0;
  FileIdentity identity;
  friend bool operator==(const FileLook&, const FileLook&) = default;
};
FileLook LookAt(const std::string& path);

// The path made independent of the current folder (not following links);
// as it is when the system cannot say.
std::string AbsolutePath(const std::string& path);

// The current folder, for SetCurrentFolder to go back to; none when the
// system cannot say (it was removed).
std::optional<std::string> CurrentFolder();

// The local time of day, "HH:MM:SS".
std::string LocalTimeOfDay();

// Waits this long (the system's sleep: no processor time).
void SleepFor(int milliseconds);

// From now on an interrupt (Ctrl+C, a closed terminal or console) ends the
// process with exit status 0, once the temporary of a save in progress is
// gone: for a command that runs until it is interrupted.
void TreatInterruptsAsNormalEnd();

// Creates the last level of the path. Returns 0 when it was made or something
// of that name exists already, else the system's error code (its parent is
// missing, no right, a read-only disk); reports nothing.
int CreateFolder(const std::string& path);

// Removes the file; 0, or the system's error code (another program holds
// it open, say).
int RemoveFile(const std::string& path);

// Makes the folder the current directory; EOSError when it cannot be used,
// with `why_missing` (CreateFolder's code for making it, when not 0) or else
// the system's code for entering it. The making's code is the cause a user
// can act on: entering a folder that could not be made only says it is not
// there.
void SetCurrentFolder(const std::string& path, int why_missing = 0);

// Text of the ANSI code page as UTF-8: on Windows decoded from the system's
// ANSI code page (CP_ACP), as Notepad reads a file that is not UTF-8;
// elsewhere names are bytes, and the bytes are taken as they are.
std::string FromAnsiCodePage(std::string_view text);

// The user's folder for temporary files, without a separator at its end (on
// Windows GetTempPathW's); "" when the system names none.
std::string TemporaryFolder();

// Hands the file to the program the user chose for its kind, as a
// double-click would (on Windows the default browser for a page), without
// waiting for that program; whether it was started. Elsewhere it does
// nothing and says no: only the Windows kit opens a page by itself.
bool OpenWithDefaultProgram(const std::string& path);

// The run-time library's I/O error for an error code of the system's own
// numbering: named where the code means what one of the library's numbers
// means, else "I/O error N" with the system's number.
EInOutError MakeSystemInOutError(int code);

}  // namespace dravex
