#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
constexpr std::intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE

// A name beside the target that no other file has: same folder, so the final
// move never crosses volumes.
std::string TempNameFor(const std::string& path, unsigned attempt) {
  static const std::string pid = std::to_string(GetCurrentProcessId());
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + ".tmp" + pid + "-" +
         std::to_string(attempt);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode) : path_(path) {
  if (mode == FileMode::kOpenRead) {
    // Shared with readers only: a file that another program holds open for
    // writing cannot be opened. A folder cannot be opened this way at all.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Raise<EFOpenError>(path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        GetFileType(file) != FILE_TYPE_DISK) {
      CloseHandle(file);
      Raise<EFOpenError>(path);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return;
  }

  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    Raise<EFCreateError>(path);
  }
  for (unsigned attempt = 0;; ++attempt) {
    std::string temp = TempNameFor(path, attempt);
    // Shared with no one while it is written.
    const HANDLE file = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      temp_path_ = std::move(temp);
      return;
    }
    // A leftover of a killed run may hold the name; anything else is final.
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      Raise<EFCreateError>(path);
    }
  }
}

TFileStream::~TFileStream() {
  if (temp_path_.empty()) {
    if (handle_ != kNoHandle) CloseHandle(Handle(handle_));
  } else {
    Discard();
  }
}

void TFileStream::Discard() noexcept {
  if (handle_ != kNoHandle) CloseHandle(Handle(handle_));
  handle_ = kNoHandle;
  if (!temp_path_.empty()) DeleteFileA(temp_path_.c_str());
  temp_path_.clear();
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t left = count - done;
    const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), out + done, want, &got, nullptr)) {
      Raise<EReadError>(kStreamReadError);
    }
    if (got == 0) break;
    done += got;
  }
  position_ += done;
  return done;
}

void TFileStream::SeekTo(std::uint64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN)) {
    Raise<EReadError>(kStreamReadError);
  }
  position_ = position;
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t left = count - done;
    const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD put = 0;
    // A full disk: the partial temporary file goes, the target stays.
    if (!WriteFile(Handle(handle_), in + done, want, &put, nullptr) || put == 0) {
      Discard();
      Raise<EWriteError>(kStreamWriteError);
    }
    done += put;
  }
  position_ += done;
}

void TFileStream::WriteBuffers(const Piece* pieces, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) WriteBuffer(pieces[i].data, pieces[i].size);
}

void TFileStream::Commit() {
  const HANDLE file = Handle(handle_);
  handle_ = kNoHandle;
  if (!CloseHandle(file)) {
    Discard();
    Raise<EWriteError>(kStreamWriteError);
  }
  // One call puts the complete file in place of the old one; a read-only
  // target or one another program holds open stays as it is.
  if (!MoveFileExA(temp_path_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Discard();
    Raise<EFCreateError>(path_);
  }
  temp_path_.clear();
}

}  // namespace dravex
