/*
 * Puts a failed write into words by joining the system's text for the error code with what a look
 * at the disk shows to be wrong. Why gathers both parts; NotWrittenBecause and FileNotWritten wrap
 * them for a single file, SkinFolderLine for a piece of a skin folder. SkinFolderProblem needs no
 * error, only the paths. The disk is examined when the words are asked for, so they describe its
 * state at that moment, and the optional results are empty when nothing is found.
 */
#include "kit/commands/reasons.h"

#include "platform/errors.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

// What is wrong with the folder a file or folder was to go into.
std::optional<std::string> FolderProblem(const std::string& folder) {
  // Each test relies on the one before: the kind matters only for a path that exists, the right to
  // write only for a folder.
  if (!PathExists(folder)) return folder + " does not exist";
  if (!IsFolder(folder)) return folder + " is a file, not a folder";
  if (!MayWriteIn(folder)) return "no right to write in " + folder;
  return std::nullopt;
}

std::string SkinFolderStart(const std::string& skin, const std::string& source) {
  std::string start = "the skin folder " + skin;
  // The closing comma lets callers go on with the sentence: "the skin folder X, read from Y,
  // cannot be ...".
  if (!source.empty()) start += ", read from " + source + ",";
  return start;
}

// The system's text for the error's code, then what is seen to be wrong
// with the place; either may be missing.
std::string Why(const Exception& error, const std::string& path) {
  std::string why;
  if (error.SystemCode() != 0) {
    why = CleanSystemDescription(SystemErrorDescription(error.SystemCode()));
  }
  // An absolute path gives even a bare file name a containing folder to examine below.
  const std::string place = AbsolutePath(path);
  std::optional<std::string> problem;
  const auto* create = dynamic_cast<const EFCreateError*>(&error);
  // Only the first cause found is named, the most specific ones first; the containing folder is
  // examined when none of them applies.
  if (create != nullptr && create->Held()) {
    problem = "another program holds it open (close it there and try again)";
  } else if (IsFolder(place)) {
    problem = place + " is a folder";
  } else if (error.SystemCode() != 0 && MeansDiskFull(error.SystemCode())) {
    problem = "the disk is full";
  } else {
    problem = FolderProblem(ContainingFolder(place));
  }
  // The "; " is set only between two parts, so a problem without a system text stands alone.
  if (problem) why += (why.empty() ? "" : "; ") + *problem;
  return why;
}

}  // namespace

std::optional<std::string> SkinFolderProblem(const std::string& skin, const std::string& source) {
  if (IsFolder(skin)) return std::nullopt;
  const std::string start = SkinFolderStart(skin, source) + " cannot be ";
  if (PathExists(skin)) return start + "used: it is a file, not a folder";
  const std::optional<std::string> problem = FolderProblem(ContainingFolder(skin));
  // A skin folder that is missing is no problem as long as the folder above it would take it.
  if (!problem) return std::nullopt;
  return start + "made: " + *problem;
}

std::optional<std::string> SkinFolderLine(const Exception& error, const std::string& skin,
                                          const std::string& source) {
  if (std::optional<std::string> problem = SkinFolderProblem(skin, source)) return problem;
  std::string piece;
  if (const auto* write = dynamic_cast<const EWriteError*>(&error)) piece = write->Path();
  if (const auto* create = dynamic_cast<const EFCreateError*>(&error)) piece = create->Path();
  // Only a write or create error names a piece; for any other the caller gets none and has to word
  // the failure itself.
  if (piece.empty()) return std::nullopt;
  // The piece's path is joined to the skin folder, so that Why examines the place where the piece
  // was to go.
  const std::string why = Why(error, JoinPath(skin, piece));
  if (why.empty()) return std::nullopt;
  return SkinFolderStart(skin, source) + " cannot take " + piece + ": " + why;
}

std::string NotWrittenBecause(const Exception& error, const std::string& path) {
  const std::string why = Why(error, path);
  if (why.empty()) return error.Message();
  // The system's own text follows the message; a reason of ours alone too.
  return error.Message() + (error.SystemCode() != 0 ? ": " : "; ") + why;
}

std::string FileNotWritten(const Exception& error, const std::string& path) {
  const std::string reason = NotWrittenBecause(error, path);
  // A message that already holds the path is not given it a second time in front.
  if (error.Message().find(path) != std::string::npos) return reason;
  return path + ": not written: " + reason;
}

}  // namespace dravex::kit
