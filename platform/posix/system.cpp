/*
 * Answers the program's questions about its process, paths, files and clock with POSIX calls.
 * Paths are handled as plain bytes, and a failed call comes back as a value (false, an empty
 * optional, a default look or an errno number) for the caller to judge. The current folder is
 * state of the whole process: Enter changes it, CurrentFolder reads it, and AbsolutePath builds on
 * that, so its answer for a relative path depends on when it is asked.
 */
#include "platform/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_calls.h"
#include "platform/folder_calls.h"
#include "platform/path_names.h"
#include "platform/posix/system_calls.h"

namespace dravex {

void PrepareProcess() {
  // Refused writes (file-size limit, closed pipe) come back as errors instead.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  file_calls::CatchInterrupts();
}

// Copied into a string at once, since a later strerror call may overwrite the text.
std::string SystemErrorDescription(int code) { return std::strerror(code); }

std::string ModuleFileName() {
  const std::string path = system_calls::ExecutablePath();
  if (path.empty()) return "dravex";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ModuleFolder() {
  const std::string path = system_calls::ExecutablePath();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // An executable directly under the root gives "/", because an empty result already means the
  // folder is unknown.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool DropsStartPrograms() { return false; }

std::string FromAnsiCodePage(std::string_view text) { return std::string(text); }

// Taking off the load address makes the result the same from run to run, wherever the image was
// placed.
std::uintptr_t CodeOffset(std::uintptr_t address) { return address - system_calls::ImageStart(); }

// One separator, and nothing else ends a name.
const PathCharacters kPathCharacters{"/", "/"};

std::string NativePath(const std::string& path) {
  std::string native = path;
  // Every backslash is replaced, though POSIX allows one inside a name, so only paths known to use
  // it as a separator belong here.
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

// The folder must not be empty: "" and "a" would give "/a", a path from the root.
std::string JoinPath(const std::string& folder, const std::string& relative) {
  return folder + "/" + relative;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, so a link whose target is gone still counts as a taken name.
  return lstat(path.c_str(), &info) == 0;
}

std::string ContainingFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // "/a/b//" has been cut to "/a/b" and gives "/a"; "/a" gives "/", and a bare "a" gives ".".
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : folder.substr(0, slash);
}

bool MeansDiskFull(int code) { return code == ENOSPC || code == EDQUOT; }

bool SameFinalName(const std::string& a, const std::string& b) {
  const std::string x = FinalName(a), y = FinalName(b);
  // With both ends given, names of different length compare unequal and neither is read past its
  // end.
  return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                    [](char c, char d) { return LowerAtoZ(c) == LowerAtoZ(d); });
}

// Making a file needs search permission on the folder as well as write; access judges by the real
// user, not the effective one.
bool MayWriteIn(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

std::optional<std::uint64_t> SizeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

FileLook LookAt(const std::string& path) {
  struct stat info {};
  // Two looks at a missing file compare equal, so a poll sees no change until one appears.
  if (stat(path.c_str(), &info) != 0) return {};
  FileLook look;
  look.present = true;
  look.modified = system_calls::ModifiedNanoseconds(info);
  look.size = static_cast<std::uint64_t>(info.st_size);
  // Inode numbers repeat between file systems, hence the device beside them.
  look.identity = {static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
  return look;
}

std::string AbsolutePath(const std::string& path) {
  // An empty path stays empty. Dots are not resolved: "../a" in "/x/y" becomes "/x/y/../a".
  if (path.empty() || path[0] == '/') return path;
  const std::optional<std::string> here = CurrentFolder();
  return here ? JoinPath(*here, path) : path;
}

std::optional<std::string> CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // ERANGE means only that the buffer is too small, so it doubles (4096, 8192 and so on); any
    // other error ends the search.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::string LocalTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "--:--:--";
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void SleepFor(int milliseconds) { file_calls::Pause(std::chrono::milliseconds(milliseconds)); }

void TreatInterruptsAsNormalEnd() { file_calls::SetInterruptEnd(InterruptEnd::kNormal); }

int CreateFolder(const std::string& path) {
  // EEXIST also covers a plain file of that name, so 0 does not prove that a folder is there.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
  return errno;
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The Linux kit never opens a page by itself: its user runs the browser.
bool OpenWithDefaultProgram(const std::string&) { return false; }

EInOutError MakeSystemInOutError(int code) {
  // Only where the error number means what the library's number means; the
  // library's numbers are DOS codes, and errno 5 (EIO), say, is no "File
  // access denied".
  switch (code) {
    case ENOENT: return MakeInOutError(2);    // File not found
    case EMFILE: return MakeInOutError(4);    // Too many open files
    case EACCES: return MakeInOutError(5);    // File access denied
    case ENOSPC: return MakeInOutError(101);  // Disk full
    case EBADF: return MakeInOutError(105);   // file not open for output
    // EDQUOT ends up here with its own number, although MeansDiskFull counts it as full.
    default: return EInOutError(kInOutErrorNumber + std::to_string(code));
  }
}

}  // namespace dravex

namespace dravex::folder_calls {

int Enter(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : errno; }

}  // namespace dravex::folder_calls
