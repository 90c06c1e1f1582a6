#include "kit/commands/reasons.h"

#include "platform/errors.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

// What is wrong with the folder a file or folder was to go into.
std::optional<std::string> FolderProblem(const std::string& folder) {
  if (!PathExists(folder)) return folder + " does not exist";
  if (!IsFolder(folder)) return folder + " is a file, not a folder";
  if (!MayWriteIn(folder)) return "no right to write in " + folder;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SkinFolderProblem(const std::string& skin, const std::string& source) {
  if (IsFolder(skin)) return std::nullopt;
  std::string start = "the skin folder " + skin;
  if (!source.empty()) start += ", read from " + source + ",";
  start += " cannot be ";
  if (PathExists(skin)) return start + "used: it is a file, not a folder";
  const std::optional<std::string> problem = FolderProblem(ContainingFolder(skin));
  if (!problem) return std::nullopt;
  return start + "made: " + *problem;
}

std::string NotWrittenBecause(const Exception& error, const std::string& path) {
  std::string reason = error.Message();
  if (error.SystemCode() != 0) {
    const std::string system = CleanSystemDescription(SystemErrorDescription(error.SystemCode()));
    if (!system.empty()) reason += ": " + system;
  }
  const std::string place = AbsolutePath(path);
  std::optional<std::string> problem;
  const auto* create = dynamic_cast<const EFCreateError*>(&error);
  if (create != nullptr && create->Held()) {
    problem = "another program holds it open (close it there and try again)";
  } else if (IsFolder(place)) {
    problem = place + " is a folder";
  } else if (error.SystemCode() != 0 && MeansDiskFull(error.SystemCode())) {
    problem = "the disk is full";
  } else {
    problem = FolderProblem(ContainingFolder(place));
  }
  if (problem) reason += "; " + *problem;
  return reason;
}

}  // namespace dravex::kit
