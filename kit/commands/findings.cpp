/*
 * Turns the notes of one template load into warning lines that name the layout pieces they touch.
 * FindInTemplate builds a Findings object, which first keeps the pieces lying inside the picture,
 * then runs its checks in a fixed order, and copies the results out. The pixel checks go through
 * PiecesWhere to learn which pieces hold a marked pixel, while the mask checks apply to every
 * piece inside. All of them end in Warn, which drops a finding that touches no piece and otherwise
 * records it in three matching results. UnfinishedSave works apart from this: it reads the notes
 * directly and doesn't consider pieces.
 */
#include "kit/commands/findings.h"

#include <array>
#include <bit>
#include <utility>

#include "app/cutter.h"
#include "app/hex.h"
#include "app/layout.h"
#include "app/layout_facts.h"
#include "bitmap/bmp_header.h"

namespace dravex::kit {
namespace {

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
  // Indices enter inside_ in ascending order, and the checks rely on that to name pieces in table
  // order. The notes are held by reference, so they must outlive this object.
  Findings(const LoadNotes& notes, std::int32_t width, std::int32_t height) : notes_(notes) {
    for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
      if (LiesInside(SkinLayout[i], width, height)) inside_.push_back(i);
    }
  }

  const std::vector<std::string>& Warnings() const { return warnings_; }
  const std::set<std::size_t>& Touched() const { return touched_; }
  // The warnings that touch each piece of SkinLayout.
  const std::vector<std::vector<std::string>>& OfPieces() const { return of_piece_; }

  // The order of these calls is the order of the warning lines. Results are appended and nothing
  // is cleared, so a second call would repeat every line.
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
      // Set by the first hit, it ends both loops, so a piece is listed once however many of its
      // pixels match.
      bool any = false;
      for (std::int32_t y = e.Y; y < e.Y + e.Height && !any; ++y) {
        for (std::int32_t x = e.X; x < e.X + e.Width && !any; ++x) any = hit(x, y);
      }
      if (any) found.push_back(i);
    }
    return found;
  }

  // An empty list is the normal way for a check to say that its finding lies outside every piece,
  // so callers needn't test for it. Otherwise the same full line goes to warnings_ and to each
  // piece's own list.
  void Warn(const std::string& what, const std::vector<std::size_t>& pieces) {
    if (pieces.empty()) return;
    warnings_.push_back("warning: " + what + "; " + "in " + PiecesNamed(pieces));
    touched_.insert(pieces.begin(), pieces.end());
    for (std::size_t i : pieces) of_piece_[i].push_back(warnings_.back());
  }

  void FindMissingRows() {
    if (!notes_.bmp.missing) return;
    const BmpNotes::MissingRows& m = *notes_.bmp.missing;
    std::string what = m.by_size_field ? "the header's image size ends the pixel data early: "
                                       : "the file ends inside its pixel data: ";
    // Both rows are inclusive: 5 and 5 give "template row 5 is missing", 5 and 9 give "template
    // rows 5 to 9 are missing".
    what += m.first_row == m.last_row
                ? "template row " + std::to_string(m.first_row) + " is missing"
                : "template rows " + std::to_string(m.first_row) + " to " +
                      std::to_string(m.last_row) + " are missing";
    if (m.partial_row) {
      what += " (row " + std::to_string(*m.partial_row) + " from column " +
              std::to_string(m.partial_column) + " on)";
    }
    what += " and come out as " + ColourText(notes_.bmp.missing_colour) +
            (IsIndexed(notes_.bmp.kind) ? " (colour-table entry 0)" : " (black)");
    // The row numbers only word the message; the marks of the single missing pixels decide which
    // pieces it names.
    Warn(what, PiecesWhere([&](std::int32_t x, std::int32_t y) {
           return notes_.bmp.missing_pixels.Test(x, y);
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
    // A set, because several causes can touch one piece: a delta in pieces 4 and 7 and an early
    // end of line in 2 and 4 give 2, 4, 7, each once and in order. If no cause touches a piece,
    // both this and `why` stay empty and Warn drops the unfinished sentence.
    std::set<std::size_t> pieces;
    std::string why;
    for (const auto& [gap, name] : names) {
      const PixelMarks& marks = notes_.bmp.unset_by[gap];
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
    const char* table = notes_.png ? "palette's " : "colour table's ";
    Warn("pixel indices past the " + std::string(table) + std::to_string(notes_.colour_entries) +
             (notes_.colour_entries == 1 ? " entry" : " entries") + " come out as #000000 (black)",
         PiecesWhere([&](std::int32_t x, std::int32_t y) { return notes_.past_table.Test(x, y); }));
  }

  // A header fact: every piece inside the template is touched.
  void FindMasks() {
    if (!notes_.bmp.channel_masks) return;
    const std::uint32_t pixel_bits = PixelWordBits(notes_.bmp.kind);
    const char* names[] = {"red", "green", "blue"};
    const std::array<std::uint32_t, 3>& masks = *notes_.bmp.channel_masks;
    for (std::size_t c = 0; c < 3; ++c) {
      // Only mask bits within the pixel word can select anything. The unclipped mask is still
      // compared with 0 below, to tell a mask that is absent from one whose bits all lie outside
      // the word.
      const std::uint32_t mask = masks[c] & pixel_bits;
      const std::string name = names[c];
      if (masks[c] == 0) {
        Warn("the " + name + " channel mask is 0, so " + name + " is always 0", inside_);
      } else if (mask == 0) {
        Warn("the " + name + " channel mask " + HexDigits(masks[c]) +
                 " has no bit inside the 16-bit pixel, so " + name + " is always 0",
             inside_);
      } else {
        // Shifted down to bit 0, an unbroken run has no bit in common with itself plus one: 7C00
        // gives 1F, and 1F & 20 is 0. With a hole, 5C00 gives 17, and 17 & 18 is 10. The mask is
        // nonzero here, so the shift stays below 32.
        const std::uint32_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0) {
          Warn("the " + name + " channel mask " + HexDigits(masks[c]) +
                   " has holes (its bits are not one run), so " + name +
                   " comes out in uneven steps",
               inside_);
        }
      }
    }
    // Visits each pair once: red-green, red-blue, green-blue. Masks 7E00 and 0FE0, for example,
    // share 0E00.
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

  // Gives at most one warning, worded for the source of the transparency: PNG notes are tried
  // first, then Photoshop notes, and what remains is described by the BMP alpha mask.
  void FindAlpha() {
    if (!notes_.not_opaque.Any()) return;
    const auto transparent = [&](std::int32_t x, std::int32_t y) {
      return notes_.not_opaque.Test(x, y);
    };
    if (notes_.png) {
      Warn(notes_.png->transparency
               ? "the tRNS chunk makes pixels transparent, and the cut keeps their colour and "
                 "drops the transparency"
               : "the alpha channel has transparent pixels, and the cut keeps their colour and "
                 "drops the alpha",
           PiecesWhere(transparent));
      return;
    }
    if (notes_.psd) {
      Warn(
          "the merged picture's transparency has transparent pixels, and the cut keeps their "
          "colour (Photoshop stores them matted with white) and drops the transparency",
          PiecesWhere(transparent));
      return;
    }
    Warn("the alpha channel (mask " + HexDigits(notes_.bmp.alpha_mask) +
             ") has transparent pixels, and the cut keeps their colour and drops the alpha",
         PiecesWhere(transparent));
  }

  const LoadNotes& notes_;
  std::vector<std::size_t> inside_;
  std::vector<std::string> warnings_;
  std::set<std::size_t> touched_;
  // Sized to the whole layout, not just the pieces inside, so that a SkinLayout index can be used
  // directly; untouched pieces keep an empty list.
  std::vector<std::vector<std::string>> of_piece_ =
      std::vector<std::vector<std::string>>(SkinLayout.size());
};

}  // namespace

TemplateFindings FindInTemplate(const LoadNotes& notes, std::int32_t width, std::int32_t height) {
  Findings findings(notes, width, height);
  findings.FindAll();
  return {findings.Warnings(), findings.Touched(), findings.OfPieces()};
}

std::vector<std::string> TemplateWarnings(const LoadNotes& notes, std::int32_t width,
                                          std::int32_t height) {
  return FindInTemplate(notes, width, height).warnings;
}

std::optional<std::string> UnfinishedSave(const LoadNotes& notes) {
  if (notes.empty_file) return "the file is empty";
  if (notes.bmp.missing && !notes.bmp.missing->by_size_field) {
    const BmpNotes::MissingRows& m = *notes.bmp.missing;
    // Widened before subtracting, so the count can't overflow 32 bits. The + 1 is there because
    // both ends are missing: rows 10 to 19 are 10 rows.
    const std::int64_t rows = std::int64_t{m.last_row} - m.first_row + 1;
    return "the file ends inside its pixel data, " + std::to_string(rows) + " of " +
           std::to_string(notes.height) + " rows missing";
  }
  // Both conditions are needed: the data must run to the end of the file and pixels must have been
  // left unset by its ending.
  if (notes.bmp.data_to_file_end && notes.bmp.unset_by[kGapByEndOfData].Any()) {
    return "the file ends inside its run-length data, before the end of the picture";
  }
  return std::nullopt;
}

std::string PiecesNamed(const std::vector<std::size_t>& pieces) {
  constexpr std::size_t kNamed = 3;
  std::string text =
      std::to_string(pieces.size()) + (pieces.size() == 1 ? " piece: " : " pieces: ");
  // Four pieces are all named, since "and 1 more" would take the place of the one name left out.
  // From five on, three are named and the rest counted, so the count is at least 2.
  const std::size_t named = pieces.size() <= kNamed + 1 ? pieces.size() : kNamed;
  for (std::size_t i = 0; i < named; ++i) {
    // " and " goes before the last name only when all are named; in a shortened list it is kept
    // for the "more" part.
    if (i > 0) text += i + 1 == named && named == pieces.size() ? " and " : ", ";
    text += ShownFileName(SkinLayout[pieces[i]]);
  }
  if (named < pieces.size()) text += " and " + std::to_string(pieces.size() - named) + " more";
  return text;
}

}  // namespace dravex::kit
