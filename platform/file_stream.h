// File streams beneath loading and saving.
//
// A stream opened for reading is shared with readers only. A stream created
// for writing never touches the file of its name until Commit(): the bytes go
// to a temporary file in the same folder, which Commit() moves over the
// target in one step, so that a failed save leaves any earlier file of that
// name exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravex {

enum class FileMode {
  kOpenRead,  // existing file, read only, others may read but not write
  kCreate,    // new file or replacement of an existing one
};

class TFileStream {
 public:
  // kOpenRead: EFOpenError when the file is missing, is a folder or cannot be
  // read. kCreate: EFCreateError when the file cannot be created: its folder
  // is missing or refuses new files, or a read-only file or a folder of that
  // name is in the way.
  TFileStream(const std::string& path, FileMode mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Length of the file opened for reading.
  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return position_; }
  std::uint64_t Remaining() const { return size_ - position_; }

  // Reads up to count bytes; returns how many it got (fewer only at the end
  // of the file).
  std::size_t Read(void* buffer, std::size_t count);
  // Reads exactly count bytes, else EReadError.
  void ReadBuffer(void* buffer, std::size_t count);
  // Moves the reading position forward; EReadError when that is past the end.
  void Skip(std::uint64_t count);

  // Writes all count bytes, else EWriteError.
  void WriteBuffer(const void* buffer, std::size_t count);
  // Finishes a created file and puts it in place of the target.
  void Commit();

 private:
  void Discard() noexcept;

  std::string path_;       // as passed, for the messages
  std::string temp_path_;  // kCreate: where the bytes go until Commit()
  std::intptr_t handle_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace dravex
