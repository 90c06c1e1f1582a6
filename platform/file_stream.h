// File streams beneath loading and saving.
//
// A stream opened for reading is shared with readers only. A stream created
// for writing never touches the file of its name until Commit(): the bytes go
// to a temporary file in the same folder (its name: temporary_name.h), which
// Commit() moves over the target in one step, so that a failed save leaves
// any earlier file of that name exactly as it was. A file replaced keeps its
// permission bits (on Windows its hidden and system attributes): the
// temporary takes them before the move. An interrupt of the process removes
// the temporary (file_calls::CatchInterrupts). Creating the temporary,
// moving it and removing it are tried again for a while when another
// program holds the file open for a moment (patience.h). The protocol is
// written once, in file_stream.cpp; the system calls beneath it are
// file_calls.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/patience.h"
#include "platform/stream.h"
#include "platform/write_piece.h"

namespace dravex {

enum class FileMode {
  kOpenRead,  // existing file, read only, others may read but not write
  // Existing file, read only, others may read, write, rename and delete it
  // meanwhile: a template that a paint program saves while it is watched.
  kOpenShared,
  kCreate,     // new file or replacement of an existing one
  kCreateNew,  // new file only: a name that is taken, then or at Commit(), is refused
};

class TFileStream : public TStream {
 public:
  // kOpenRead, kOpenShared: EFOpenError when the file is missing, is a folder or cannot be
  // read. kCreate: EFCreateError when the file cannot be created: its folder
  // is missing or refuses new files, or a read-only file or a folder of that
  // name is in the way, or another program holds the file open for longer
  // than a save waits. kCreateNew: as kCreate, and EFExistsError when
  // anything has the name (a dangling symbolic link too).
  TFileStream(const std::string& path, FileMode mode);
  // kCreate, kCreateNew: waiting for a held file as `patience` says.
  TFileStream(const std::string& path, FileMode mode, Patience patience);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Reads up to count bytes of a file opened for reading.
  std::size_t Read(void* buffer, std::size_t count) override;

  // Writes all count bytes, else EWriteError.
  void WriteBuffer(const void* buffer, std::size_t count);
  // Writes the pieces one after another, each whole, else EWriteError; in one
  // system call where the system has one for it.
  using Piece = WritePiece;
  void WriteBuffers(const Piece* pieces, std::size_t count);
  // Finishes a created file and puts it in place of the target. kCreateNew:
  // EFExistsError when the name was taken in the meantime; the move itself
  // refuses it, so no file that came after the constructor's look is
  // replaced, and the temporary goes.
  void Commit();

 private:
  void SeekTo(std::uint64_t position) override;
  void Discard() noexcept;

  std::string path_;       // as passed, for the messages
  std::string temp_path_;  // kCreate: where the bytes go until Commit()
  std::intptr_t handle_ = -1;
  bool replace_ = true;  // kCreate: Commit() may replace a file of the name
  Patience patience_;    // kCreate: for the creating and the moving together
};

}  // namespace dravex
