// Packing a skin back into a template: the inverse of cutting.
#include <optional>
#include <vector>

#include "kit/commands.h"
#include "kit/guide.h"
#include "kit/output.h"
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

// The piece, loaded and set to 24 bits, or none with a problem line.
std::optional<TBitmap> LoadPiece(const std::string& folder, const LayoutEntry& entry,
                                 std::ostream& err) {
  const std::string shown = ShownFileName(entry);
  const std::string path = JoinPath(folder, shown);
  if (!PathExists(path)) {
    err << shown << ": missing\n";
    return std::nullopt;
  }
  TBitmap piece;
  try {
    piece.LoadFromFile(path);
    piece.SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const Exception& error) {
    err << shown << ": not a readable BMP file (" << error.ClassName() << ": " << error.Message()
        << "), skipped\n";
    return std::nullopt;
  }
  if (piece.Width() != entry.Width || piece.Height() != entry.Height) {
    err << shown << ": " << piece.Width() << " x " << piece.Height() << " pixels, the piece is "
        << entry.Width << " x " << entry.Height << ", skipped\n";
    return std::nullopt;
  }
  return piece;
}

}  // namespace

int Pack(const std::string& skin_folder, const Output& out, std::ostream& err) {
  if (!IsFolder(skin_folder)) {
    err << "dravex-kit pack: " << skin_folder << " is not a folder; nothing written\n";
    return kExitFailed;
  }
  // The pieces are read, so none of them is written over, even forced.
  std::vector<Input> read;
  for (const LayoutEntry& entry : SkinLayout) {
    const std::string shown = ShownFileName(entry);
    read.push_back({JoinPath(skin_folder, shown), shown + " of the skin being packed"});
  }
  if (IsInput("pack", out, read, err) || !MayWrite("pack", out, err)) return kExitFailed;
  bool problems = false;
  std::vector<std::optional<TBitmap>> pieces;
  for (const LayoutEntry& entry : SkinLayout) {
    pieces.push_back(LoadPiece(skin_folder, entry, err));
    problems = problems || !pieces.back();
  }

  // Painted in the guide's order reversed: the pieces inside another first,
  // their containers last, so that the containers' pixels win. Where the
  // pieces disagree, say so.
  const std::vector<std::size_t>& order = PaintOrder();
  TBitmap picture = RenderGuide();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::size_t index = *it;
    if (!pieces[index]) continue;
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
      const bool covers = index == i || Contains(a, b) ||
                          (a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height);
      if (pieces[index] && covers) {
        winner = index;
        break;
      }
    }
    if (winner == i) continue;
    const long differ = Differences(*pieces[i], SkinLayout[i], *pieces[winner], SkinLayout[winner]);
    if (differ == 0) continue;
    problems = true;
    const bool twins = !Contains(SkinLayout[winner], SkinLayout[i]);
    if (twins) {
      err << ShownFileName(SkinLayout[winner]) << " and " << ShownFileName(SkinLayout[i])
          << " differ in " << differ << " pixels; the pixels of "
          << ShownFileName(SkinLayout[winner]) << " are used\n";
    } else {
      err << ShownFileName(SkinLayout[i]) << ": differs from " << ShownFileName(SkinLayout[winner])
          << " in " << differ << " pixels; the pixels of " << ShownFileName(SkinLayout[winner])
          << " are used\n";
    }
  }

  try {
    if (!Save("pack", picture, out, err)) return kExitFailed;
  } catch (const Exception& error) {
    err << "dravex-kit pack: " << error.Message() << "; nothing written\n";
    return kExitFailed;
  }
  return problems ? kExitWithProblems : kExitOk;
}

}  // namespace dravex::kit
