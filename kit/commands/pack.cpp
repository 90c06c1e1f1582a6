// Packing a skin back into a template: the inverse of cutting.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/output.h"
#include "kit/commands/reasons.h"
#include "kit/render/guide.h"
#include "kit/render/map.h"
#include "kit/render/page.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace dravex::kit {

namespace {

// Pixels of `piece` that differ from the same place of `picture`.
long Differences(const TBitmap& piece, const LayoutEntry& at, const TBitmap& picture,
                 const LayoutEntry& picture_at) {
  long count = 0;
  for (int y = 0; y < at.Height; ++y) {
    for (int x = 0; x < at.Width; ++x) {
      const Colour mine = PixelAt(piece, x, y);
      const Colour theirs = PixelAt(picture, at.X - picture_at.X + x, at.Y - picture_at.Y + y);
      if (!(mine == theirs)) ++count;
    }
  }
  return count;
}

// Every problem line, on `err` and kept for the map with the pieces it is
// about.
class Problems {
 public:
  explicit Problems(std::ostream& err) : err_(err), of_piece_(SkinLayout.size()) {}
  void Say(const std::string& line, std::initializer_list<std::size_t> pieces) {
    err_ << line << "\n";
    report_.push_back(line);
    for (std::size_t i : pieces) of_piece_[i].push_back(line);
  }
  bool Any() const { return !report_.empty(); }
  const std::vector<std::string>& Report() const { return report_; }
  const std::vector<std::string>& Of(std::size_t index) const { return of_piece_[index]; }

 private:
  std::ostream& err_;
  std::vector<std::string> report_;
  std::vector<std::vector<std::string>> of_piece_;
};

// The piece, loaded and set to 24 bits, or none with a problem line.
std::optional<TBitmap> LoadPiece(const std::string& folder, std::size_t index, Problems& problems) {
  const LayoutEntry& entry = SkinLayout[index];
  const std::string shown = ShownFileName(entry);
  const std::string path = JoinPath(folder, shown);
  if (!PathExists(path)) {
    problems.Say(shown + ": missing", {index});
    return std::nullopt;
  }
  TBitmap piece;
  try {
    piece.LoadFromFile(path);
    piece.SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const Exception& error) {
    problems.Say(shown + ": not a readable BMP file (" + error.ClassName() + ": " +
                     error.Message() + "), skipped",
                 {index});
    return std::nullopt;
  }
  if (piece.Width() != entry.Width || piece.Height() != entry.Height) {
    problems.Say(shown + ": " + std::to_string(piece.Width()) + " x " +
                     std::to_string(piece.Height()) + " pixels, the piece is " +
                     std::to_string(entry.Width) + " x " + std::to_string(entry.Height) +
                     ", skipped",
                 {index});
    return std::nullopt;
  }
  return piece;
}

// The map of the packed template: a piece with a problem is marked as a
// warned one, and its problem lines are its notes.
bool WriteMap(const std::string& skin_folder, const TBitmap& picture, const Problems& problems,
              const Output& map, std::ostream& err) {
  std::vector<PieceFinding> states(SkinLayout.size());
  PageContent page;
  page.title = LineStart("pack") + skin_folder;
  page.report.push_back("skin: " + skin_folder);
  page.report.insert(page.report.end(), problems.Report().begin(), problems.Report().end());
  page.report.push_back(problems.Any() ? "problems: " + std::to_string(problems.Report().size())
                                       : "problems: none");
  page.legend = kPackLegend;
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    page.notes.push_back(problems.Of(i));
    if (!problems.Of(i).empty()) states[i].finding = Finding::kWarned;
  }
  page.pieces = states;
  try {
    return IsPagePath(map.path)
               ? SaveText(
                     "pack", [&](const TextSink& sink) { WritePage(picture, page, sink); }, map,
                     err)
               : Save("pack", RenderCheckMap(picture, states, kPackLegend), map, err);
  } catch (const Exception& error) {
    SayNotWritten("pack", map, NotWrittenBecause(error, map.path), err);
    return false;
  }
}

// The last guard, after the template is written: a name of it that the
// comparison of the two outputs could not know (the 8.3 short name Windows
// gave the new file, a link to a name that nothing had, a link made
// meanwhile) keeps the map off it, with its line.
bool MapIsTheTemplate(const Output& out, const Output& map, std::ostream& err) {
  const std::optional<FileIdentity> written = IdentityOf(out.path);
  if (!written || IdentityOf(map.path) != written) return false;
  err << LineStart("pack") << "the map " << map.path << " is " << out.path
      << ", just written; the map is not written\n";
  return true;
}

}  // namespace

int Pack(const std::string& skin_folder, const Output& out, std::ostream& text, std::ostream& err,
         const Output& map) {
  if (!IsFolder(skin_folder)) {
    err << LineStart("pack") << skin_folder << " is not a folder; nothing written\n";
    return kExitFailed;
  }
  // One file cannot be both outputs, by any spelling, forced or not.
  if (!map.path.empty() && SamePlace(out.path, map.path)) {
    err << LineStart("pack") << out.path << " and the map " << map.path
        << " name one file; nothing written\n";
    return kExitFailed;
  }
  // The pieces are read, so none of them is written over, even forced.
  std::vector<Input> read;
  for (const LayoutEntry& entry : SkinLayout) {
    const std::string shown = ShownFileName(entry);
    read.push_back({JoinPath(skin_folder, shown), shown + " of the skin being packed"});
  }
  if (RefusedAsInput("pack", out, read, err) || RefusedAsExisting("pack", out, err))
    return kExitFailed;
  if (!map.path.empty() &&
      (RefusedAsInput("pack", map, read, err) || RefusedAsExisting("pack", map, err))) {
    return kExitFailed;
  }
  Problems problems(err);
  std::vector<std::optional<TBitmap>> pieces;
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    pieces.push_back(LoadPiece(skin_folder, i, problems));
  }

  // Painted in the guide's order reversed: the pieces inside another first,
  // their containers last, so that the containers' pixels win. Where the
  // pieces disagree, say so.
  const std::vector<std::size_t>& order = PaintOrder();
  TBitmap picture = RenderGuide();
  int packed = 0;  // pieces painted in
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::size_t index = *it;
    if (!pieces[index]) continue;
    ++packed;
    const LayoutEntry& e = SkinLayout[index];
    for (int y = 0; y < e.Height; ++y) {
      for (int x = 0; x < e.Width; ++x)
        SetPixel(picture, e.X + x, e.Y + y, PixelAt(*pieces[index], x, y));
    }
  }
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    if (!pieces[i]) continue;
    // The piece whose pixels the template holds where this one lies: the
    // first present piece in the guide's order that covers it (a container,
    // the twin painted last, or itself).
    std::size_t winner = i;
    for (std::size_t index : order) {
      const LayoutEntry &a = SkinLayout[index], &b = SkinLayout[i];
      const bool covers = index == i || Contains(a, b) || SameRectangle(a, b);
      if (pieces[index] && covers) {
        winner = index;
        break;
      }
    }
    if (winner == i) continue;
    const long differ = Differences(*pieces[i], SkinLayout[i], *pieces[winner], SkinLayout[winner]);
    if (differ == 0) continue;
    const bool twins = !Contains(SkinLayout[winner], SkinLayout[i]);
    const std::string mine = ShownFileName(SkinLayout[i]);
    const std::string used = ShownFileName(SkinLayout[winner]);
    const std::string pixels = std::to_string(differ) + " pixels; the pixels of " + used;
    // Twins disagree with each other; a piece inside a container is the one
    // whose pixels are lost.
    if (twins) {
      problems.Say(used + " and " + mine + " differ in " + pixels + " are used", {winner, i});
    } else {
      problems.Say(mine + ": differs from " + used + " in " + pixels + " are used", {i});
    }
  }

  try {
    if (!Save("pack", picture, out, err)) return kExitFailed;
  } catch (const Exception& error) {
    err << LineStart("pack") << FileNotWritten(error, out.path) << "; nothing written\n";
    return kExitFailed;
  }
  const bool map_written = !map.path.empty() && !MapIsTheTemplate(out, map, err) &&
                           WriteMap(skin_folder, picture, problems, map, err);
  const std::size_t count = problems.Report().size();
  text << packed << (packed == 1 ? " piece" : " pieces") << " packed into " << out.path;
  if (count > 0) text << ", with " << count << (count == 1 ? " problem" : " problems");
  if (map_written) text << "; its map is " << map.path;
  text << "\n";
  if (!map.path.empty() && !map_written) return kExitFailed;
  return problems.Any() ? kExitWithProblems : kExitOk;
}

}  // namespace dravex::kit
