#include "kit/commands/cut_skin.h"

#include "kit/commands/commands.h"
#include "platform/system.h"

namespace dravex::kit {

int CutDroppedTemplate(const std::vector<std::string>& words, const std::string& folder,
                       std::ostream& out, std::ostream& err, std::ostream& report) {
  if (words.empty()) {
    err << kNothingDropped;
    return kExitUsage;
  }
  if (words.size() > 1) {
    err << kOneAtATime << "\n";
    return kExitUsage;
  }
  if (IsFolder(words[0])) {
    err << kFolderDropped << "\n";
    return kExitUsage;
  }
  // Whole before the current folder moves: a path typed in a prompt starts
  // from where it was typed.
  const std::string template_path = AbsolutePath(words[0]);
  // A relative folder in the file starts from the file's own folder.
  SetCurrentFolder(folder);
  return Cut(template_path, SkinFolder{JoinPath(folder, std::string(kSkinFolderFile)), true}, out,
             err, report);
}

}  // namespace dravex::kit
