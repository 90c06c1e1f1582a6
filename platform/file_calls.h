// The system calls beneath TFileStream, one implementation per system in
// platform/posix and platform/windows; the stream itself (file_stream.cpp)
// is written once over them.
//
// Creating a file, renaming one over another and removing one are each one
// system call that returns the system's error code (0 when it worked) and
// does nothing else about a failure: what a code means for the save is
// decided by the save alone, in one place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/interrupt_policy.h"
#include "platform/write_piece.h"

namespace dravex::file_calls {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;  // no file: -1 on every system

// Opens an existing regular file for reading, shared with readers only (with
// `share_all`, with writers and deleters too), and gives its size; kNoHandle
// when it is missing, is not a regular file or cannot be read.
Handle OpenForReading(const std::string& path, std::uint64_t* size, bool share_all = false);
// Reads up to count bytes, at least one unless at the end: how many came, or
// -1 when the system refused.
std::int64_t ReadSome(Handle file, void* buffer, std::size_t count);
bool Seek(Handle file, std::uint64_t position);

// Whether a save must not replace what holds the name: a folder or a
// read-only file. A symbolic link is not in the way: the rename replaces the
// link itself, never what it points to.
bool IsInTheWay(const std::string& path);

// Creates a save's temporary file, for no one else to open while it is
// written, and notes it in the same step as the file that an interrupt of
// the process removes (CatchInterrupts): an interrupt never sees a file
// noted that this process did not make, nor one made and not yet noted. One
// save at a time, as both programs make them.
int CreateTemporary(const std::string& path, Handle* file);
// After the temporary was renamed or removed: an interrupt removes nothing.
void ForgetTemporary();
// Whether an error of CreateTemporary or RenameNoReplace means that the
// name is taken.
bool IsNameTaken(int error);
// Writes all pieces, in one system call where the system has one for it;
// 0, or the error code of the write that the system refused.
int WriteAll(Handle file, const WritePiece* pieces, std::size_t count);
int Close(Handle file);
// Gives the open temporary what the regular file it is to replace has
// beside its bytes: on POSIX its permission bits (set-id and sticky bits
// too), on Windows its hidden, system and not-content-indexed attributes
// (read-only never: that file is refused before). Nothing when no regular
// file has the name. 0, or the error code of the call the system refused.
int KeepAttributes(Handle file, const std::string& target);
// Puts `from` in place of `to` in one step, replacing any file of that name.
int RenameOver(const std::string& from, const std::string& to);
// Puts `from` in place of `to` in one step only while nothing has that name:
// an error for which IsNameTaken holds when something has, however late it
// came, and `to` is left as it is.
int RenameNoReplace(const std::string& from, const std::string& to);
int Remove(const std::string& path);

// Whether an error of CreateTemporary, a rename or Remove is one that goes
// away by itself: another program holds the file open for a moment (see
// patience.h). Never on a system where an open file does not keep a save
// from replacing or removing it.
bool IsTransient(int error);
// Waits about this long before the call is tried again.
void Pause(std::chrono::milliseconds pause);

// Ctrl+C, a closed terminal or console window, a polite kill (SIGINT,
// SIGTERM, SIGHUP; Ctrl+C, Ctrl+Break, closing the console): the noted
// temporary is removed and the process ends as the interrupt would have
// ended it, by the signal itself on POSIX (128 + its number should it
// survive that) and with STATUS_CONTROL_C_EXIT on Windows; or, once
// SetInterruptEnd(kNormal) was called, with exit status 0. Called once, as
// the process starts (PrepareProcess).
void CatchInterrupts();
void SetInterruptEnd(InterruptEnd end);

// A number that no other running process has.
std::uint32_t ProcessTag();

}  // namespace dravex::file_calls
