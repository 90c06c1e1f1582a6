// The error classes the tool's operations raise: those of Delphi's run-time
// library (SysUtils, Classes and Graphics units), whose class names and
// message texts the error report shows as a report of Delphi's shows them.
//
// Every failure is one of these objects, raised where it is found through
// Raise<E>(...) and caught once, by the top-level report. Each carries its
// message and the code address that raised it, so that the report can say
// where the failure arose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace dravex {

class Exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  virtual ~Exception() = default;

  // The class name as the report prints it, for example "EFOpenError".
  virtual const char* ClassName() const { return "Exception"; }
  const std::string& Message() const { return message_; }

  // Address inside the code that raised the error (0 when unknown).
  std::uintptr_t Address() const { return address_; }
  void SetAddress(std::uintptr_t address) { address_ = address; }

  // The system's error code behind the failure, where one was (0: none), so
  // that a caller can say why in its own words; the report never shows it.
  int SystemCode() const { return system_code_; }
  void SetSystemCode(int code) { system_code_ = code; }

 private:
  std::string message_;
  std::uintptr_t address_ = 0;
  int system_code_ = 0;
};

#define DRAVEX_ERROR_CLASS(Name, Base)                       \
  class Name : public Base {                                 \
   public:                                                   \
    using Base::Base;                                        \
    const char* ClassName() const override { return #Name; } \
  }

// The hierarchy is Delphi's (EReadError under EFilerError under
// EStreamError...), so a handler may catch a whole family (every stream
// error, say) by its base.
DRAVEX_ERROR_CLASS(EStreamError, Exception);
DRAVEX_ERROR_CLASS(EFilerError, EStreamError);
DRAVEX_ERROR_CLASS(EReadError, EFilerError);
DRAVEX_ERROR_CLASS(EInvalidGraphic, Exception);
DRAVEX_ERROR_CLASS(EInvalidGraphicOperation, Exception);
DRAVEX_ERROR_CLASS(EInvalidOperation, Exception);
DRAVEX_ERROR_CLASS(EOSError, Exception);
DRAVEX_ERROR_CLASS(EInOutError, Exception);
DRAVEX_ERROR_CLASS(EHeapException, Exception);
DRAVEX_ERROR_CLASS(EOutOfMemory, EHeapException);
DRAVEX_ERROR_CLASS(EOutOfResources, EOutOfMemory);

// The two stream errors that name a file build their message from the path.
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(const std::string& path) : EStreamError("Cannot open file " + path) {}
  const char* ClassName() const override { return "EFOpenError"; }
};

class EFCreateError : public EStreamError {
 public:
  // `held`: another program kept the file open for longer than the save
  // waited (patience.h), a failure that goes away by itself.
  explicit EFCreateError(const std::string& path, bool held = false)
      : EStreamError("Cannot create file " + path), path_(path), held_(held) {}
  const char* ClassName() const override { return "EFCreateError"; }
  bool Held() const { return held_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool held_;
};

// A save that must not replace a file found its name taken
// (FileMode::kCreateNew); the message is the create error's.
class EFExistsError : public EFCreateError {
 public:
  using EFCreateError::EFCreateError;
  const char* ClassName() const override { return "EFExistsError"; }
};

// Its message names no file, as Delphi's does not; the file it was writing
// is kept beside it, for a caller that names it in its own words.
class EWriteError : public EFilerError {
 public:
  explicit EWriteError(std::string message, std::string path = "")
      : EFilerError(std::move(message)), path_(std::move(path)) {}
  const char* ClassName() const override { return "EWriteError"; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

#undef DRAVEX_ERROR_CLASS

// The fixed messages, spelled once.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* kScanLineOutOfRange = "Scan line index out of range";
inline constexpr const char* kScanColumnOutOfRange = "Scan line column out of range";
inline constexpr const char* kOutOfSystemResources = "Out of system resources";
inline constexpr const char* kInOutErrorNumber = "I/O error ";  // and the number

// "System Error.  Code: %d." CR LF, then the system's description of the code.
EOSError MakeOSError(int code);

// "I/O error %d", or the name Delphi's run-time library gives the
// well-known numbers of its own numbering (2 "File not found", 5 "File
// access denied"...); MakeSystemInOutError in system.h takes a number of
// the system's.
EInOutError MakeInOutError(int code);

// The description is the system's text for the code, cleaned as the report
// wants it: trailing blanks, control characters and full stops removed.
std::string CleanSystemDescription(std::string text);

namespace detail {
// The return address points behind the call; one byte back lies inside the
// call instruction, which is the line a debugger should name.
inline std::uintptr_t CallSite(const void* return_address) {
  return reinterpret_cast<std::uintptr_t>(return_address) - 1;
}
}  // namespace detail

// Raises an error of class E built from args, recording the caller's code
// address. Kept out of line so that the return address is the raising site.
template <class E, class... Args>
[[noreturn]] [[gnu::noinline]] void Raise(Args&&... args) {
  E error(std::forward<Args>(args)...);
  error.SetAddress(detail::CallSite(__builtin_return_address(0)));
  throw error;
}

// Raise<E>, with the system's error code that caused the failure.
template <class E, class... Args>
[[noreturn]] [[gnu::noinline]] void RaiseFromSystem(int code, Args&&... args) {
  E error(std::forward<Args>(args)...);
  error.SetSystemCode(code);
  error.SetAddress(detail::CallSite(__builtin_return_address(0)));
  throw error;
}

// Raises an already built error (MakeOSError, MakeInOutError) from the caller.
template <class E>
[[noreturn]] [[gnu::noinline]] void RaiseError(E error) {
  error.SetAddress(detail::CallSite(__builtin_return_address(0)));
  throw error;
}

}  // namespace dravex
