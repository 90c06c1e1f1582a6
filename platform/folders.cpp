#include "platform/errors.h"
#include "platform/folder_calls.h"
#include "platform/system.h"

namespace dravex {

void SetCurrentFolder(const std::string& path, int why_missing) {
  const int entering = folder_calls::Enter(path);
  if (entering != 0) RaiseError(MakeOSError(why_missing != 0 ? why_missing : entering));
}

}  // namespace dravex
