#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"

namespace dravex {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// A file whose write bits are all clear is read-only for every user, root
// included, as it is on the systems where skins are used.
bool IsReadOnly(const std::string& path, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // For the owner the owner's bit decides; anyone else asks the system.
  static const uid_t user = geteuid();
  if (info.st_uid == user) return (info.st_mode & S_IWUSR) == 0 && user != 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// A name beside the target that no other file has: same folder, so the final
// rename never crosses file systems.
std::string TempNameFor(const std::string& path, unsigned attempt) {
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  static const std::string pid = std::to_string(getpid());  // one process, one pid
  return path.substr(0, base) + "." + path.substr(base) + ".tmp" + pid + "-" +
         std::to_string(attempt);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode) : path_(path) {
  if (mode == FileMode::kOpenRead) {
    // Non-blocking, so that a named pipe in place of a template cannot hang
    // the open; only regular files are read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Raise<EFOpenError>(path);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
      close(fd);
      Raise<EFOpenError>(path);
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return;
  }

  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    // A symbolic link is replaced by the rename, never written through.
    if (S_ISDIR(info.st_mode)) Raise<EFCreateError>(path);
    if (S_ISREG(info.st_mode) && IsReadOnly(path, info)) Raise<EFCreateError>(path);
  }
  for (unsigned attempt = 0;; ++attempt) {
    std::string temp = TempNameFor(path, attempt);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      handle_ = fd;
      temp_path_ = std::move(temp);
      return;
    }
    // A leftover of a killed run may hold the name; anything else is final.
    if (errno != EEXIST || attempt >= 100) Raise<EFCreateError>(path);
  }
}

TFileStream::~TFileStream() {
  if (temp_path_.empty()) {
    if (handle_ >= 0) close(Fd(handle_));
  } else {
    Discard();
  }
}

void TFileStream::Discard() noexcept {
  if (handle_ >= 0) close(Fd(handle_));
  handle_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(Fd(handle_), out + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Raise<EReadError>(kStreamReadError);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  position_ += done;
  return done;
}

void TFileStream::SeekTo(std::uint64_t position) {
  if (lseek(Fd(handle_), static_cast<off_t>(position), SEEK_SET) < 0) {
    Raise<EReadError>(kStreamReadError);
  }
  position_ = position;
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
  const Piece piece{buffer, count};
  WriteBuffers(&piece, 1);
}

void TFileStream::WriteBuffers(const Piece* pieces, std::size_t count) {
  constexpr std::size_t kMaxPieces = 16;
  if (count > kMaxPieces) {
    for (std::size_t i = 0; i < count; ++i) WriteBuffer(pieces[i].data, pieces[i].size);
    return;
  }
  iovec vectors[kMaxPieces];
  for (std::size_t i = 0; i < count; ++i) {
    vectors[i] = {const_cast<void*>(pieces[i].data), pieces[i].size};
  }
  iovec* next = vectors;
  std::size_t left = count;
  while (left > 0) {
    const ssize_t put = writev(Fd(handle_), next, static_cast<int>(left));
    if (put < 0 && errno == EINTR) continue;
    // A full disk or a file-size limit: the partial temporary file goes, the
    // target stays as it was.
    if (put <= 0) {
      Discard();
      Raise<EWriteError>(kStreamWriteError);
    }
    position_ += static_cast<std::uint64_t>(put);
    // A short write: go on behind the last byte the system took.
    auto done = static_cast<std::size_t>(put);
    while (left > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
}

void TFileStream::Commit() {
  const int fd = Fd(handle_);
  handle_ = -1;
  if (close(fd) != 0) {
    Discard();
    Raise<EWriteError>(kStreamWriteError);
  }
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
    Discard();
    Raise<EFCreateError>(path_);
  }
  temp_path_.clear();
}

}  // namespace dravex
