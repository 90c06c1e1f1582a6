// The stream and its save protocol, the same on every system; the system
// calls beneath it are in platform/*/file_calls.cpp.
#include "platform/file_stream.h"

#include <atomic>
#include <string>

#include "platform/errors.h"
#include "platform/file_calls.h"
#include "platform/path_names.h"
#include "platform/system.h"
#include "platform/temporary_name.h"

namespace dravex {
namespace {

using file_calls::kNoHandle;

// Leftovers of killed runs may hold a few names; a folder where every name
// is taken is refused after this many tries.
constexpr unsigned kCreateAttempts = 101;

// Beside the target, so that the final rename never crosses file systems;
// every attempt of the process takes a new sequence number.
std::string TemporaryPathFor(const std::string& path) {
  static std::atomic<std::uint64_t> sequence{0};
  static const std::uint32_t process = file_calls::ProcessTag();
  // A path that ends in a separator names a folder: the temporary is asked
  // for inside it, and the system refuses it with the save's own error (no
  // such folder, not a folder) before anything is made. An existing folder
  // is refused before, as in the way.
  const NameSpan name = LastName(path);
  const std::size_t start = name.start + name.size == path.size() ? name.start : path.size();
  return path.substr(0, start) + TemporaryName(std::string_view(path).substr(start),
                                               kShortestTemporaryName, process, sequence++);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode) : TFileStream(path, mode, {}) {}

TFileStream::TFileStream(const std::string& path, FileMode mode, Patience patience)
    : path_(path), patience_(patience) {
  if (mode == FileMode::kOpenRead || mode == FileMode::kOpenShared) {
    handle_ = file_calls::OpenForReading(path, &size_, mode == FileMode::kOpenShared);
    if (handle_ == kNoHandle) Raise<EFOpenError>(path);
    return;
  }

  // Refused at once: no temporary is made for a file that cannot be replaced.
  replace_ = mode == FileMode::kCreate;
  if (!replace_ && PathExists(path)) Raise<EFExistsError>(path);
  if (file_calls::IsInTheWay(path)) Raise<EFCreateError>(path);
  for (unsigned attempt = 1;; ++attempt) {
    std::string temp = TemporaryPathFor(path);
    const int error = file_calls::CreateTemporary(temp, &handle_);
    if (error == 0) {
      temp_path_ = std::move(temp);
      return;
    }
    // A leftover of a killed run may hold the name: the next name at once.
    if (file_calls::IsNameTaken(error) && attempt < kCreateAttempts) continue;
    // A program that has the folder's files open for a moment: a new name
    // after a pause. Anything else is final.
    if (!patience_.Again(error)) {
      RaiseFromSystem<EFCreateError>(error, path, file_calls::IsTransient(error));
    }
  }
}

TFileStream::~TFileStream() {
  if (temp_path_.empty()) {
    if (handle_ != kNoHandle) (void)file_calls::Close(handle_);
  } else {
    Discard();
  }
}

void TFileStream::Discard() noexcept {
  if (handle_ != kNoHandle) (void)file_calls::Close(handle_);
  handle_ = kNoHandle;
  if (!temp_path_.empty()) {
    // With patience of its own: the move may have used up the piece's, and
    // the program that kept it from moving may still hold the temporary.
    Patience patience;
    (void)Patiently(patience, [this] { return file_calls::Remove(temp_path_); });
    file_calls::ForgetTemporary();
  }
  temp_path_.clear();
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t got = file_calls::ReadSome(handle_, out + done, count - done);
    if (got < 0) Raise<EReadError>(kStreamReadError);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  position_ += done;
  return done;
}

void TFileStream::SeekTo(std::uint64_t position) {
  if (!file_calls::Seek(handle_, position)) Raise<EReadError>(kStreamReadError);
  position_ = position;
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
  const Piece piece{buffer, count};
  WriteBuffers(&piece, 1);
}

void TFileStream::WriteBuffers(const Piece* pieces, std::size_t count) {
  // A full disk or a file-size limit: the partial temporary file goes, the
  // target stays as it was.
  if (const int error = file_calls::WriteAll(handle_, pieces, count)) {
    Discard();
    RaiseFromSystem<EWriteError>(error, kStreamWriteError, path_);
  }
  for (std::size_t i = 0; i < count; ++i) position_ += pieces[i].size;
}

void TFileStream::Commit() {
  const file_calls::Handle file = handle_;
  handle_ = kNoHandle;
  // A replacement keeps who may read and write the file it replaces (on
  // Windows whether it is hidden): only its bytes are new. One that cannot
  // keep them does not replace it.
  const int kept = replace_ ? file_calls::KeepAttributes(file, path_) : 0;
  if (const int error = file_calls::Close(file)) {
    Discard();
    RaiseFromSystem<EWriteError>(error, kStreamWriteError, path_);
  }
  if (kept != 0) {
    Discard();
    RaiseFromSystem<EFCreateError>(kept, path_);
  }
  // One step puts the complete file in place of the old one; a target that
  // cannot be replaced stays as it is. A new file only takes a free name: the
  // move itself checks, so that no file that came meanwhile is replaced.
  const int error = Patiently(patience_, [this] {
    return replace_ ? file_calls::RenameOver(temp_path_, path_)
                    : file_calls::RenameNoReplace(temp_path_, path_);
  });
  if (error != 0) {
    Discard();
    if (!replace_ && file_calls::IsNameTaken(error)) Raise<EFExistsError>(path_);
    RaiseFromSystem<EFCreateError>(error, path_, file_calls::IsTransient(error));
  }
  file_calls::ForgetTemporary();
  temp_path_.clear();
}

}  // namespace dravex
