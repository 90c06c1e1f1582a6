// Checking a template: what a dravex run would make of it, found by doing
// what the run does short of writing files, and what the loader's notes say
// the pieces will hold that the author may not expect.
#include <optional>
#include <string>
#include <vector>

#include "app/cutter.h"
#include "app/layout.h"
#include "bitmap/load_notes.h"
#include "bitmap/psd_header.h"
#include "kit/commands/commands.h"
#include "kit/commands/file_kind.h"
#include "kit/commands/findings.h"
#include "kit/commands/output.h"
#include "kit/commands/reasons.h"
#include "kit/render/guide.h"
#include "kit/render/map.h"
#include "kit/render/page.h"
#include "kit/render/paint_left.h"
#include "platform/errors.h"

namespace dravex::kit {

namespace {

// What the cut passes over in a PNG that it reads: no warning, since the
// pieces are the same either way.
std::vector<std::string> PngNoteLines(const PngNotes& png) {
  std::vector<std::string> lines;
  if (!png.colour_chunks.empty()) {
    std::string names;
    for (std::size_t i = 0; i < png.colour_chunks.size(); ++i) {
      if (i > 0) names += i + 1 == png.colour_chunks.size() ? " and " : ", ";
      names += png.colour_chunks[i];
    }
    lines.push_back("note: the cut ignores the colour profile or gamma of the file's " + names +
                    (png.colour_chunks.size() == 1 ? " chunk" : " chunks") +
                    ": the pieces get the stored colours, as from a BMP");
  }
  for (const std::string& skipped : png.skipped) {
    lines.push_back("note: the chunk " + skipped + " is read past");
  }
  if (png.data_end == PngDataEnd::kEndMissing) {
    lines.push_back(
        "note: the image data stops before the end of its zlib stream; its rows are whole");
  } else if (png.data_end == PngDataEnd::kGoesOn) {
    lines.push_back("note: its image data goes on past the picture; the rest is not read");
  }
  if (png.end_missing) {
    lines.push_back("note: the file ends before its IEND chunk; its image data is whole");
  }
  return lines;
}

// What the cut makes of a Photoshop file that it reads, beyond its kind.
std::vector<std::string> PsdNoteLines(const PsdNotes& psd) {
  std::vector<std::string> lines;
  if (psd.header && psd.header->mode == kPsdDuotone) {
    lines.push_back("note: a Duotone picture is read as its grey channel: the pieces are grey");
  }
  return lines;
}

// The page shows what the report says, and for each piece what was found
// there and the warnings that touch it.
PageContent CheckPage(const std::string& template_path, const std::vector<std::string>& report,
                      const std::vector<PieceFinding>& states, const TemplateFindings& findings) {
  PageContent page;
  page.title = LineStart("check") + template_path;
  page.report = report;
  page.legend = kCheckLegend;
  page.pieces = states;
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) page.notes.push_back(findings.of_piece[i]);
  return page;
}

void WriteMap(const TBitmap& image, const std::vector<PieceFinding>& states, const Output& map,
              const PageContent& page, std::ostream& out, std::ostream& err, int& code) {
  try {
    const bool saved =
        IsPagePath(map.path)
            ? SaveText(
                  "check", [&](const TextSink& sink) { WritePage(image, page, sink); }, map, err)
            : Save("check", RenderCheckMap(image, states), map, err);
    if (!saved) {
      code = kExitFailed;
      return;
    }
    out << "map: " << map.path << "\n";
  } catch (const Exception& error) {
    SayNotWritten("check", map, NotWrittenBecause(error, map.path), err);
    code = kExitFailed;
  }
}

}  // namespace

int Check(const std::string& template_path, const Output& map, std::ostream& out, std::ostream& err,
          bool paint_left) {
  const std::string& map_path = map.path;
  // Settled before the template is loaded.
  if (!map_path.empty() &&
      (RefusedAsInput("check", map, {{template_path, "the template being checked"}}, err) ||
       RefusedAsExisting("check", map, err))) {
    return kExitFailed;
  }
  // Every line of the report, kept for the page as well.
  std::vector<std::string> report;
  auto say = [&](const std::string& line) {
    out << line << "\n";
    report.push_back(line);
  };
  say("template: " + template_path);
  TBitmap image;
  LoadNotes notes;
  std::optional<std::string> failure;
  try {
    // The loader as dravex runs it; the notes change nothing it makes.
    image.LoadTemplateFromFile(template_path, kMaxPixelBytes, &notes);
    image.SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const Exception& error) {
    failure = std::string(error.ClassName()) + ": " + error.Message() + ReaderFaults(notes);
  }
  say("kind: " + TemplateKind(template_path, notes, !failure));
  if (failure) {
    out << "dravex would stop before the first piece, writing nothing: " << *failure << "\n";
    if (!map_path.empty()) SayNotWritten("check", map, "there is no picture to draw", err);
    return kExitFailed;
  }
  say("size: " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
      " pixels");
  int outside = 0;
  for (const LayoutEntry& e : SkinLayout) {
    if (!LiesInside(e, image.Width(), image.Height())) ++outside;
  }
  if (outside == 0) {
    say("pieces: all " + std::to_string(SkinLayout.size()) + " lie inside the template");
  } else {
    say("pieces: " + std::to_string(outside) + " of " + std::to_string(SkinLayout.size()) +
        " reach past the template's edge; it needs " + std::to_string(kTemplateWidth) + " x " +
        std::to_string(kTemplateHeight) + " pixels");
  }
  const TemplateFindings findings = FindInTemplate(notes, image.Width(), image.Height());
  for (const std::string& warning : findings.warnings) say(warning);
  if (notes.png) {
    for (const std::string& line : PngNoteLines(*notes.png)) say(line);
  }
  if (notes.psd) {
    for (const std::string& line : PsdNoteLines(*notes.psd)) say(line);
  }

  std::vector<PieceFinding> states(SkinLayout.size());
  for (std::size_t i : findings.touched) states[i].finding = Finding::kWarned;
  // Every cut as the run makes it, in table order, short of saving.
  int code = findings.warnings.empty() ? kExitOk : kExitWithProblems;
  std::string verdict = "dravex would write all " + std::to_string(SkinLayout.size()) + " pieces";
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    try {
      CutPiece(image, e);
    } catch (const Exception& error) {
      verdict = "dravex would stop at entry " + std::to_string(i + 1) + ", " + ShownFileName(e) +
                ", after writing " + std::to_string(i) + " pieces: " + error.ClassName() + ": " +
                error.Message();
      code = kExitFailed;
      states[i].finding = Finding::kStop;
      for (std::size_t later = i + 1; later < SkinLayout.size(); ++later) {
        states[later].not_reached = true;
      }
      break;
    }
  }
  // No warning: what is left to paint changes nothing dravex makes.
  if (paint_left) {
    const std::vector<Paint> paint = PaintLeft(image);
    std::vector<std::size_t> blank, partly;
    for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
      states[i].paint = paint[i];
      if (paint[i] == Paint::kNotPainted) blank.push_back(i);
      if (paint[i] == Paint::kPartly) partly.push_back(i);
    }
    if (!blank.empty()) say("not painted: " + PiecesNamed(blank));
    if (!partly.empty()) say("partly painted: " + PiecesNamed(partly));
  }
  say(verdict);
  if (!map_path.empty()) {
    WriteMap(image, states, map, CheckPage(template_path, report, states, findings), out, err,
             code);
  }
  return code;
}

}  // namespace dravex::kit
