#include "platform/errors.h"
#include "platform/file_calls.h"
#include "platform/folder_calls.h"
#include "platform/system.h"

namespace dravex {

// A file's identity is part of what a poll sees of it.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const FileLook look = LookAt(path);
  if (!look.present) return std::nullopt;
  return look.identity;
}

// The save's own removal (file_calls.h), which knows every system's way.
int RemoveFile(const std::string& path) { return file_calls::Remove(path); }

void SetCurrentFolder(const std::string& path, int why_missing) {
  const int entering = folder_calls::Enter(path);
  if (entering != 0) RaiseError(MakeOSError(why_missing != 0 ? why_missing : entering));
}

}  // namespace dravex
