#include "kit/commands/drop.h"

#include "kit/commands/commands.h"
#include "platform/command_line_split.h"
#include "platform/console.h"
#include "platform/system.h"

namespace dravex::kit {

namespace {

// What the file system holds at the path now.
PathKind WhatIsAt(const std::string& path) {
  if (IsFolder(path)) return PathKind::kFolder;
  return PathExists(path) ? PathKind::kFile : PathKind::kNothing;
}

// Where a drop's page goes: a folder of the kit's own in the user's
// temporary folder, one fixed name that every drop replaces; "" when the
// system names no temporary folder.
std::string DropPage() {
  const std::string temporary = TemporaryFolder();
  if (temporary.empty()) return "";
  const std::string folder = JoinPath(temporary, "Dravex");
  (void)CreateFolder(folder);
  return JoinPath(folder, "check.html");
}

// Checks the dropped template with its page, then opens the page in the
// browser. An earlier drop's page goes first, so that a template that does
// not load never shows another's; one that cannot go (another program holds
// it open) leaves this drop without a page.
int CheckDropped(const std::string& template_path, std::ostream& out, std::ostream& err) {
  std::string page = DropPage();
  if (!page.empty() && PathExists(page) && RemoveFile(page) != 0) page.clear();
  // The page is the kit's own scratch file: written over unasked, still
  // through the save, so that the browser never meets half a page.
  const int code = Check(template_path, Output{page, true}, out, err);
  if (!page.empty() && PathExists(page) && !OpenWithDefaultProgram(page)) {
    out << kDropNotOpened << "\n";
  }
  return code;
}

}  // namespace

DropAction ReadDrop(bool own_console, const std::vector<std::string>& words,
                    const std::vector<PathKind>& kinds) {
  if (!own_console || words.empty() || kinds.size() != words.size()) return DropAction::kNone;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!IsAbsoluteWindowsPath(words[i]) || kinds[i] == PathKind::kNothing) {
      return DropAction::kNone;
    }
  }
  return words.size() == 1 && kinds[0] == PathKind::kFile ? DropAction::kCheck
                                                          : DropAction::kExplain;
}

std::optional<int> RunDrop(const std::vector<std::string>& words, std::ostream& out,
                           std::ostream& err) {
  // Elsewhere than in a console of its own, no file system is asked.
  if (!HoldsConsoleOpen(CurrentConsole())) return std::nullopt;
  std::vector<PathKind> kinds;
  for (const std::string& word : words) kinds.push_back(WhatIsAt(word));
  switch (ReadDrop(true, words, kinds)) {
    case DropAction::kNone: return std::nullopt;
    case DropAction::kExplain: err << kDropExplained << "\n"; return kExitUsage;
    case DropAction::kCheck: return CheckDropped(words[0], out, err);
  }
  return std::nullopt;
}

}  // namespace dravex::kit
