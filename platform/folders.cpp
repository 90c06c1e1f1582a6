#include "platform/errors.h"
#include "platform/folder_calls.h"
#include "platform/system.h"

namespace dravex {

// A file's identity is part of what a poll sees of it: one look at the
// system, written once for both.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const FileLook look = LookAt(path);
  if (!look.present) return std::nullopt;
  return look.identity;
}

void SetCurrentFolder(const std::string& path, int why_missing) {
  const int entering = folder_calls::Enter(path);
  if (entering != 0) RaiseError(MakeOSError(why_missing != 0 ? why_missing : entering));
}

}  // namespace dravex
