// Checking a template: what a dravex run would make of it, found by doing
// what the run does short of writing files, and what the loader's notes say
// the pieces will hold that the author may not expect.
#include <array>
#include <bit>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/cutter.h"
#include "app/hex.h"
#include "app/layout.h"
#include "bitmap/bmp_header.h"
#include "bitmap/load_notes.h"
#include "kit/commands/commands.h"
#include "kit/commands/output.h"
#include "kit/commands/template_warnings.h"
#include "kit/render/guide.h"
#include "kit/render/map.h"
#include "kit/render/page.h"
#include "platform/errors.h"

namespace dravex::kit {

namespace {

// The kind as the file's headers give it, from the loader's notes: the
// file is read once, by the loader, whether loading then works or not.
std::string KindText(const LoadNotes& notes) {
  if (notes.empty_file) return "empty file";
  if (!notes.header) return "unreadable";
  const BmpHeader& header = *notes.header;
  const std::optional<BmpKind> kind = KindOf(header);
  std::string text;
  if (!kind) {
    text = std::to_string(header.bit_count) + " bits per pixel with compression " +
           std::to_string(header.compression) + ", which dravex does not read";
  } else {
    const std::string colours = std::to_string(ColourTableEntries(header)) + "-entry colour table";
    switch (*kind) {
      case BmpKind::kIndexed1:
      case BmpKind::kIndexed4:
      case BmpKind::kIndexed8:
        text = std::to_string(header.bit_count) + "-bit indexed, " + colours;
        break;
      case BmpKind::kRle8:
      case BmpKind::kRle4:
        text = std::to_string(header.bit_count) + "-bit run-length compressed, " + colours;
        break;
      case BmpKind::kPlain16: text = "16-bit (5-5-5)"; break;
      case BmpKind::kPlain32: text = "32-bit"; break;
      case BmpKind::kBitFields16:
      case BmpKind::kBitFields32:
        text = std::to_string(header.bit_count) + "-bit with channel masks red " +
               HexDigits(header.masks[0]) + ", green " + HexDigits(header.masks[1]) + ", blue " +
               HexDigits(header.masks[2]);
        break;
      case BmpKind::kRgb24: text = "24-bit"; break;
    }
  }
  if (header.core()) text += ", old 12-byte header";
  if (header.height < 0) text += ", rows stored top row first";
  return text;
}

// "in 1 piece: a.bmp", "in 5 pieces: a.bmp, b.bmp, c.bmp and 2 more".
std::string PiecesText(const std::vector<std::size_t>& pieces) {
  constexpr std::size_t kNamed = 3;
  std::string text =
      "in " + std::to_string(pieces.size()) + (pieces.size() == 1 ? " piece: " : " pieces: ");
  const std::size_t named = pieces.size() <= kNamed + 1 ? pieces.size() : kNamed;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == named && named == pieces.size() ? " and " : ", ";
    text += ShownFileName(SkinLayout[pieces[i]]);
  }
  if (named < pieces.size()) text += " and " + std::to_string(pieces.size() - named) + " more";
  return text;
}

std::string ColourText(const Bgr& c) {
  // Appended: g++ 12 warns, wrongly, on a literal put before a temporary string.
  std::string text = "#";
  for (std::uint8_t channel : {c.r, c.g, c.b}) text += HexDigits(channel, 2);
  return text;
}

// What the loader's notes mean for the pieces: one warning for each thing
// found that touches a piece lying inside the template; nothing for pixels
// outside every piece.
class Findings {
 public:
  Findings(const LoadNotes& notes, std::int32_t width, std::int32_t height) : notes_(notes) {
    for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
      if (LiesInside(SkinLayout[i], width, height)) inside_.push_back(i);
    }
  }

  const std::vector<std::string>& Warnings() const { return warnings_; }
  const std::set<std::size_t>& Touched() const { return touched_; }
  // The warnings that touch entry `index` of SkinLayout.
  const std::vector<std::string>& WarningsOf(std::size_t index) const { return of_piece_[index]; }

  void FindAll() {
    FindMissingRows();
    FindUnset();
    FindPastTable();
    FindMasks();
    FindAlpha();
  }

 private:
  // The pieces inside the template with a pixel for which `hit(x, y)` holds.
  template <class Hit>
  std::vector<std::size_t> PiecesWhere(Hit hit) const {
    std::vector<std::size_t> found;
    for (std::size_t i : inside_) {
      const LayoutEntry& e = SkinLayout[i];
      bool any = false;
      for (std::int32_t y = e.Y; y < e.Y + e.Height && !any; ++y) {
        for (std::int32_t x = e.X; x < e.X + e.Width && !any; ++x) any = hit(x, y);
      }
      if (any) found.push_back(i);
    }
    return found;
  }

  void Warn(const std::string& what, const std::vector<std::size_t>& pieces) {
    if (pieces.empty()) return;
    warnings_.push_back("warning: " + what + "; " + PiecesText(pieces));
    touched_.insert(pieces.begin(), pieces.end());
    for (std::size_t i : pieces) of_piece_[i].push_back(warnings_.back());
  }

  void FindMissingRows() {
    if (!notes_.missing) return;
    const LoadNotes::MissingRows& m = *notes_.missing;
    std::string what = m.by_size_field ? "the header's image size ends the pixel data early: "
                                       : "the file ends inside its pixel data: ";
    what += m.first_row == m.last_row
                ? "template row " + std::to_string(m.first_row) + " is missing"
                : "template rows " + std::to_string(m.first_row) + " to " +
                      std::to_string(m.last_row) + " are missing";
    if (m.partial_row) {
      what += " (row " + std::to_string(*m.partial_row) + " from column " +
              std::to_string(m.partial_column) + " on)";
    }
    what += " and come out as " + ColourText(notes_.missing_colour) +
            (IsIndexed(notes_.kind) ? " (colour-table entry 0)" : " (black)");
    Warn(what, PiecesWhere([&](std::int32_t x, std::int32_t y) {
           return notes_.missing_pixels.Test(x, y);
         }));
  }

  // The reasons are those of the unset pixels inside the pieces named, so
  // that one outside every piece, on the same row, adds none.
  void FindUnset() {
    const std::pair<RunLengthGap, const char*> names[] = {
        {kGapByDelta, "a delta"},
        {kGapByEndOfLine, "an early end of line"},
        {kGapByEndOfPicture, "an early end of picture"},
        {kGapByEndOfData, "the data ending early"},
    };
    std::set<std::size_t> pieces;
    std::string why;
    for (const auto& [gap, name] : names) {
      const PixelMarks& marks = notes_.unset_by[gap];
      if (!marks.Any()) continue;
      const auto found =
          PiecesWhere([&](std::int32_t x, std::int32_t y) { return marks.Test(x, y); });
      if (found.empty()) continue;
      pieces.insert(found.begin(), found.end());
      why += why.empty() ? "" : ", ";
      why += name;
    }
    // In table order, as every warning names them.
    Warn(
        "run-length data leaves pixels unset (by " + why + ") and they come out as #000000 (black)",
        std::vector<std::size_t>(pieces.begin(), pieces.end()));
  }

  void FindPastTable() {
    if (!notes_.past_table.Any()) return;
    Warn("pixel indices past the colour table's " + std::to_string(notes_.colour_entries) +
             (notes_.colour_entries == 1 ? " entry" : " entries") + " come out as #000000 (black)",
         PiecesWhere([&](std::int32_t x, std::int32_t y) { return notes_.past_table.Test(x, y); }));
  }

  // A header fact: every piece inside the template is touched.
  void FindMasks() {
    if (!notes_.channel_masks) return;
    const std::uint32_t pixel_bits = PixelWordBits(notes_.kind);
    const char* names[] = {"red", "green", "blue"};
    const std::array<std::uint32_t, 3>& masks = *notes_.channel_masks;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint32_t mask = masks[c] & pixel_bits;
      const std::string name = names[c];
      if (masks[c] == 0) {
        Warn("the " + name + " channel mask is 0, so " + name + " is always 0", inside_);
      } else if (mask == 0) {
        Warn("the " + name + " channel mask " + HexDigits(masks[c]) +
                 " has no bit inside the 16-bit pixel, so " + name + " is always 0",
             inside_);
      } else {
        const std::uint32_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0) {
          Warn("the " + name + " channel mask " + HexDigits(masks[c]) +
                   " has holes (its bits are not one run), so " + name +
                   " comes out in uneven steps",
               inside_);
        }
      }
    }
    for (std::size_t a = 0; a < 3; ++a) {
      for (std::size_t b = a + 1; b < 3; ++b) {
        const std::uint32_t shared = masks[a] & masks[b] & pixel_bits;
        if (shared == 0) continue;
        Warn(std::string("the ") + names[a] + " and " + names[b] + " channel masks share bits " +
                 HexDigits(shared) + ", which count in both channels",
             inside_);
      }
    }
  }

  void FindAlpha() {
    if (!notes_.not_opaque.Any()) return;
    Warn("the alpha channel (mask " + HexDigits(notes_.alpha_mask) +
             ") has transparent pixels, and the cut keeps their colour and drops the alpha",
         PiecesWhere([&](std::int32_t x, std::int32_t y) { return notes_.not_opaque.Test(x, y); }));
  }

  const LoadNotes& notes_;
  std::vector<std::size_t> inside_;
  std::vector<std::string> warnings_;
  std::set<std::size_t> touched_;
  std::vector<std::vector<std::string>> of_piece_ =
      std::vector<std::vector<std::string>>(SkinLayout.size());
};

// The page shows what the report says, and for each piece what was found
// there and the warnings that touch it.
PageContent CheckPage(const std::string& template_path, const std::vector<std::string>& report,
                      const std::vector<PieceFinding>& states, const Findings& findings) {
  PageContent page;
  page.title = LineStart("check") + template_path;
  page.report = report;
  page.legend = kCheckLegend;
  page.pieces = states;
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) page.notes.push_back(findings.WarningsOf(i));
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
    SayNotWritten("check", map, error.Message(), err);
    code = kExitFailed;
  }
}

}  // namespace

std::vector<std::string> TemplateWarnings(const LoadNotes& notes, std::int32_t width,
                                          std::int32_t height) {
  Findings findings(notes, width, height);
  findings.FindAll();
  return findings.Warnings();
}

int Check(const std::string& template_path, const Output& map, std::ostream& out,
          std::ostream& err) {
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
    image.LoadFromFile(template_path, kMaxPixelBytes, &notes);
    image.SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const Exception& error) {
    failure = std::string(error.ClassName()) + ": " + error.Message();
  }
  say("kind: " + KindText(notes));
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
  Findings findings(notes, image.Width(), image.Height());
  findings.FindAll();
  for (const std::string& warning : findings.Warnings()) say(warning);

  std::vector<PieceFinding> states(SkinLayout.size());
  for (std::size_t i : findings.Touched()) states[i].finding = Finding::kWarned;
  // Every cut as the run makes it, in table order, short of saving.
  int code = findings.Warnings().empty() ? kExitOk : kExitWithProblems;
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
  say(verdict);
  if (!map_path.empty()) {
    WriteMap(image, states, map, CheckPage(template_path, report, states, findings), out, err,
             code);
  }
  return code;
}

}  // namespace dravex::kit
