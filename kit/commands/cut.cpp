// The author's cut: dravex's own cut of the template, told about as check
// tells: its warnings first, then what was written.
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/layout.h"
#include "app/layout_facts.h"
#include "app/skin_cut.h"
#include "bitmap/load_notes.h"
#include "kit/commands/commands.h"
#include "kit/commands/file_kind.h"
#include "kit/commands/findings.h"
#include "kit/commands/folder_file.h"
#include "kit/commands/line_fit.h"
#include "kit/commands/output.h"
#include "kit/commands/reasons.h"
#include "kit/render/paint_left.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/system.h"

namespace dravex::kit {

namespace {

// More than any path needs: a larger file is no folder file.
constexpr std::size_t kMaxFolderFileBytes = std::size_t{1} << 20;

// The folder the file names; none after its line on `err`.
std::optional<std::string> FolderNamedIn(const std::string& path, std::ostream& err) {
  std::string bytes;
  try {
    TFileStream file(path, FileMode::kOpenRead);
    char buffer[4096];
    while (bytes.size() <= kMaxFolderFileBytes) {
      const std::size_t count = file.Read(buffer, sizeof buffer);
      if (count == 0) break;
      bytes.append(buffer, count);
    }
  } catch (const Exception&) {
    err << LineStart("cut") << "cannot read '" << path
        << "': write the skin folder's path into a text file of that name\n";
    return std::nullopt;
  }
  FolderText text;
  if (bytes.size() <= kMaxFolderFileBytes) text = FolderInText(bytes);
  if (text.holds_nul) {
    err << LineStart("cut") << "'" << path
        << "' holds a U+0000 character, which no folder's name has: save it again with a text "
           "editor such as Notepad, as UTF-8 or Unicode\n";
    return std::nullopt;
  }
  const std::optional<std::string> folder = text.folder;
  if (!folder) {
    err << LineStart("cut") << "no skin folder in '" << path
        << "': write the skin folder's path into it with a text editor such as Notepad\n";
  }
  return folder;
}

// A %NAME% as cmd would expand it, which a folder file's text keeps as it is.
// Read from the left as cmd reads it, "%%" holds no name: "50%%" is no name,
// nor is the "%b%" inside "a%%b%%c".
bool HasPercentName(const std::string& text) {
  std::size_t open = text.find('%');
  while (open != std::string::npos) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) return false;
    if (close > open + 1) return true;
    open = text.find('%', close + 1);
  }
  return false;
}

}  // namespace

int Cut(const std::string& template_path, const SkinFolder& skin, std::ostream& out,
        std::ostream& err, std::ostream& report) {
  std::string folder = skin.path;
  if (skin.from_file) {
    const std::optional<std::string> named = FolderNamedIn(skin.path, err);
    if (!named) return kExitFailed;
    folder = *named;
  }
  // Taken now: the cut moves the current folder into the skin folder.
  const std::string whole = AbsolutePath(folder);
  SkinCutChoices choices;
  std::size_t warnings = 0, to_paint = 0;
  bool refused = false;
  // The files the cut reads: the template and the folder file.
  std::vector<std::string> inputs = {template_path};
  if (skin.from_file) inputs.push_back(skin.path);
  choices.loaded = [&](const TBitmap& picture, const LoadNotes& notes) {
    // The template read whole: a piece's file that an input is would be
    // written over.
    for (const std::string& input : inputs) {
      if (const LayoutEntry* piece = PieceTheTemplateIs(input, folder)) {
        err << LineStart("cut") << input << " is the piece " << ShownFileName(*piece) << " of "
            << folder << ", which the cut would write over; nothing written\n";
        refused = true;
        return false;
      }
    }
    const std::vector<std::string> lines =
        TemplateWarnings(notes, picture.Width(), picture.Height());
    for (const std::string& line : lines) out << line << "\n";
    warnings = lines.size();
    to_paint = StillToPaint(PaintLeft(picture));
    return true;
  };
  try {
    RunRaisingOutOfResources([&] { CutSkin(template_path, folder, choices); });
  } catch (const Exception& error) {
    report << ErrorReport(error);
    // A file of another kind, named for the author, in the report's own
    // line ends.
    if (const std::optional<std::string> kind = ForeignKindOfFile(template_path)) {
      report << "kind: " << *kind << "\r\n";
    }
    // The skin folder as it resolved, and where its name came from: through
    // the drop, the author never typed it.
    if (std::optional<std::string> problem =
            SkinFolderLine(error, whole, skin.from_file ? AbsolutePath(skin.path) : "")) {
      if (skin.from_file && HasPercentName(folder)) {
        *problem += " (a %NAME% in it is not expanded: write the folder's whole path)";
      }
      // In the report's own line ends.
      for (const char c : FitLine(*problem)) c == '\n' ? report << "\r\n" : report << c;
      report << "\r\n";
    }
    return kExitFailed;
  }
  if (refused) return kExitFailed;
  // A folder from the file was never typed: where it landed, told whole.
  std::string addition;
  if (warnings > 0) {
    addition = ", with " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  }
  out << PiecesWrittenLine(skin.from_file ? whole : folder, addition + StillToPaintText(to_paint),
                           "\n");
  return warnings > 0 ? kExitWithProblems : kExitOk;
}

}  // namespace dravex::kit
