// Checking a template: what a dravex run would make of it, found by doing
// what the run does short of writing files.
#include <string>

#include "app/cutter.h"
#include "app/hex.h"
#include "app/layout.h"
#include "bitmap/bmp_header.h"
#include "kit/commands.h"
#include "kit/guide.h"
#include "platform/errors.h"
#include "platform/file_stream.h"

namespace dravex::kit {

namespace {

// The kind as the file's headers give it.
std::string KindText(const std::string& path) {
  try {
    TFileStream file(path, FileMode::kOpenRead);
    // Tested ahead of the header read, so a file of no bytes gets its own wording.
    if (file.Size() == 0) return "empty file";
    const BmpHeader header = ReadBmpHeader(file);
    const std::optional<BmpKind> kind = KindOf(header);
    std::string text;
    // No kind means the header was read but its depth and compression match nothing dravex
    // handles; the raw numbers are shown instead.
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
    // These endings go on whichever text was chosen above, so a 24-bit file with a negative height
    // reads "24-bit, rows stored top row first".
    if (header.core()) text += ", old 12-byte header";
    if (header.height < 0) text += ", rows stored top row first";
    return text;
  } catch (const Exception&) {
    // The reason is dropped here because the caller goes on to load the same file, and a failure
    // there is printed with its class and message.
    return "unreadable";
  }
}

}  // namespace

int Check(const std::string& template_path, std::ostream& out) {
  out << "template: " << template_path << "\n";
  out << "kind: " << KindText(template_path) << "\n";
  TBitmap image;
  try {
    // Loading and conversion share one try: a failure in either ends the check before any piece is
    // counted or cut.
    image.LoadFromFile(template_path);
    image.SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const Exception& error) {
    out << "dravex would stop before the first piece, writing nothing: " << error.ClassName()
        << ": " << error.Message() << "\n";
    return kExitFailed;
  }
  out << "size: " << image.Width() << " x " << image.Height() << " pixels\n";
  int outside = 0;
  for (const LayoutEntry& e : SkinLayout) {
    // The far edges are exclusive: a piece at X 10 of width 5 fits an image 15 wide, since 15 > 15
    // is false.
    if (e.X + e.Width > image.Width() || e.Y + e.Height > image.Height()) ++outside;
  }
  // This count is only reported. It neither ends the check nor changes the exit code; the trial
  // cuts below decide that.
  if (outside == 0) {
    out << "pieces: all " << SkinLayout.size() << " lie inside the template\n";
  } else {
    out << "pieces: " << outside << " of " << SkinLayout.size()
        << " reach past the template's edge; it needs " << kTemplateWidth << " x "
        << kTemplateHeight << " pixels\n";
  }
  // Every cut as the run makes it, in table order, short of saving.
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    try {
      // A fresh image for each entry, given its format and size before the copy and discarded at
      // the end of the round.
      TBitmap piece;
      piece.SetPixelFormat(TPixelFormat::pf24bit);
      piece.SetWidth(e.Width);
      piece.SetHeight(e.Height);
      CopyRegion(image, piece, e.X, e.Y, e.Width, e.Height);
    } catch (const Exception& error) {
      // Since i counts from 0, it is also the number of pieces already cut: a failure at i = 4
      // prints entry 5, after writing 4 pieces.
      out << "dravex would stop at entry " << i + 1 << ", " << ShownFileName(e) << ", after writing " << i
          << " pieces: " << error.ClassName() << ": " << error.Message() << "\n";
      return kExitFailed;
    }
  }
  // Reached only when no cut raised an exception, even if some pieces were counted as reaching
  // past the edge.
  out << "dravex would write all " << SkinLayout.size() << " pieces\n";
  return kExitOk;
}

}  // namespace dravex::kit
