#include "kit/render/paint_left.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/layout.h"
#include "app/layout_facts.h"
#include "kit/render/guide.h"

namespace dravex::kit {
namespace {

// Pixels [x, x + length) of row y that a piece counts, but for its label's
// letters among them.
struct Run {
  int y, x, length;
};

// What a piece counts, worked out once from the layout for a picture of the
// template's size: its rectangle less what the pieces drawn above it cover,
// and the letters of its label apart, which count for neither. The guide's
// own bytes for a row of it, letters and all, so that a row of the guide
// compares whole.
struct PieceRuns {
  std::vector<Run> runs;
  std::vector<LabelPixel> letters;
  std::vector<std::uint8_t> outline_row, inner_row;
  // For each row from the piece's top: its own bytes where it has letters.
  std::vector<std::vector<std::uint8_t>> label_rows;
  int left = 0;         // the column the rows start at
  std::size_t all = 0;  // the runs' pixels, letters included
  // The later piece of the same rectangle speaks for it.
  bool twin_above = false;
};

void Put(std::vector<std::uint8_t>& row, std::size_t at, Colour colour) {
  row[3 * at] = colour.b, row[3 * at + 1] = colour.g, row[3 * at + 2] = colour.r;
}

PieceRuns RunsOf(std::size_t index, const std::vector<std::size_t>& above) {
  const LayoutEntry& e = SkinLayout[index];
  PieceRuns piece;
  piece.left = e.X;
  const Colour fill = GuideFill(index), edge = GuideOutline(index);
  // Pieces one or two pixels thin are all fill, as the guide draws them.
  const bool outlined = e.Width >= 3 && e.Height >= 3;
  const auto width = static_cast<std::size_t>(e.Width);
  piece.outline_row.resize(3 * width);
  piece.inner_row.resize(3 * width);
  for (std::size_t x = 0; x < width; ++x) {
    Put(piece.outline_row, x, outlined ? edge : fill);
    Put(piece.inner_row, x, outlined && (x == 0 || x + 1 == width) ? edge : fill);
  }
  piece.letters = LabelPixels(index);
  // Row by row, so that each row is found once.
  std::sort(
      piece.letters.begin(), piece.letters.end(),
      [](const LabelPixel& a, const LabelPixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  piece.label_rows.resize(static_cast<std::size_t>(e.Height));
  for (const LabelPixel& letter : piece.letters) {
    std::vector<std::uint8_t>& row = piece.label_rows[static_cast<std::size_t>(letter.y - e.Y)];
    if (row.empty()) row = piece.inner_row;
    Put(row, static_cast<std::size_t>(letter.x - e.X), kGuideText);
  }
  std::vector<std::pair<int, int>> covered;
  for (int y = e.Y; y < e.Y + e.Height; ++y) {
    covered.clear();
    for (std::size_t later : above) {
      const LayoutEntry& o = SkinLayout[later];
      if (y >= o.Y && y < o.Y + o.Height) covered.emplace_back(o.X, o.X + o.Width);
    }
    std::sort(covered.begin(), covered.end());
    int x = e.X;
    for (const auto& [from, to] : covered) {
      if (from > x) piece.runs.push_back({y, x, std::min(from, e.X + e.Width) - x});
      x = std::max(x, to);
    }
    if (x < e.X + e.Width) piece.runs.push_back({y, x, e.X + e.Width - x});
  }
  for (const Run& run : piece.runs) piece.all += static_cast<std::size_t>(run.length);
  return piece;
}

const std::vector<PieceRuns>& LayoutRuns() {
  static const std::vector<PieceRuns> all = [] {
    const std::vector<std::size_t>& order = PaintOrder();
    std::vector<PieceRuns> pieces(SkinLayout.size());
    for (auto self = order.begin(); self != order.end(); ++self) {
      const LayoutEntry& e = SkinLayout[*self];
      if (std::any_of(self + 1, order.end(),
                      [&](std::size_t later) { return SameRectangle(SkinLayout[later], e); })) {
        pieces[*self].twin_above = true;
        continue;
      }
      std::vector<std::size_t> above;
      std::copy_if(self + 1, order.end(), std::back_inserter(above),
                   [&](std::size_t later) { return Overlap(SkinLayout[later], e); });
      pieces[*self] = RunsOf(*self, above);
    }
    return pieces;
  }();
  return all;
}

// Bit i set where byte i of the word is 0.
unsigned ZeroBytes(std::uint64_t x) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t high = ~(((x & kLow7) + kLow7) | x | kLow7);
  return static_cast<unsigned>(((high >> 7) * 0x0102040810204080ULL) >> 56);
}

std::uint64_t Word(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Sixteen bytes compared at once, where the processor can.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

std::size_t SamePixelsByWords(const std::uint8_t* p, const std::uint8_t* want, std::size_t count);

// How many of the `count` pixels at `p` are those at `want`.
std::size_t SamePixels(const std::uint8_t* p, const std::uint8_t* want, std::size_t count) {
  // The guide's own pixels, or the author's: most runs are all one or the
  // other, and a whole run compares at memory speed.
  if (std::memcmp(p, want, 3 * count) == 0) return count;
  std::size_t same = 0, i = 0;
  // Sixteen pixels at a time, each byte of three vectors compared at once:
  // the author's paint has next to no byte of the guide's, and the guide's
  // own rows are all of them.
  for (; i + 16 <= count; i += 16, p += 48, want += 48) {
    Bytes16 a[3], b[3];
    std::memcpy(a, p, sizeof a);
    std::memcpy(b, want, sizeof b);
    const Bytes16 any = (a[0] == b[0]) | (a[1] == b[1]) | (a[2] == b[2]);
    const Bytes16 all = (a[0] == b[0]) & (a[1] == b[1]) & (a[2] == b[2]);
    std::uint64_t words[4];
    std::memcpy(words, &any, 16);
    std::memcpy(words + 2, &all, 16);
    if ((words[0] | words[1]) == 0) continue;
    if ((words[2] & words[3]) == ~std::uint64_t{0}) {
      same += 16;
      continue;
    }
    same += SamePixelsByWords(p, want, 16);
  }
  return same + SamePixelsByWords(p, want, count - i);
}

// The same, eight pixels at a time, each byte of three words compared at
// once.
std::size_t SamePixelsByWords(const std::uint8_t* p, const std::uint8_t* want, std::size_t count) {
  std::size_t same = 0, i = 0;
  for (; i + 8 <= count; i += 8, p += 24, want += 24) {
    // Bit k: byte k of the 24 is the same; a pixel is three of them.
    const unsigned equal = ZeroBytes(Word(p) ^ Word(want)) |
                           ZeroBytes(Word(p + 8) ^ Word(want + 8)) << 8 |
                           ZeroBytes(Word(p + 16) ^ Word(want + 16)) << 16;
    if (equal == 0xFFFFFFu) {
      same += 8;
    } else if (equal != 0) {
      for (unsigned bits = equal & equal >> 1 & equal >> 2 & 0x249249u; bits != 0;
           bits &= bits - 1) {
        ++same;
      }
    }
  }
  for (; i < count; ++i, p += 3, want += 3) {
    same += static_cast<std::size_t>(p[0] == want[0] && p[1] == want[1] && p[2] == want[2]);
  }
  return same;
}

// The picture's rows, found once: row y starts at `top` + y * `step`.
struct Rows {
  const std::uint8_t* top;
  std::ptrdiff_t step;
  const std::uint8_t* At(int y) const { return top + static_cast<std::ptrdiff_t>(y) * step; }
};

Paint PaintOf(const TBitmap& picture, const Rows& rows, std::size_t index, const PieceRuns& piece) {
  const LayoutEntry& e = SkinLayout[index];
  const int width = picture.Width(), height = picture.Height();
  // A smaller picture: only what lies inside it counts.
  auto inside = [&](const Run& run) {
    return run.y >= height || run.x >= width ? 0 : std::min(run.length, width - run.x);
  };
  auto want = [&](int x, int y) {
    const bool outline_row = y == e.Y || y == e.Y + e.Height - 1;
    const std::vector<std::uint8_t>& label = piece.label_rows[static_cast<std::size_t>(y - e.Y)];
    return (outline_row     ? piece.outline_row
            : label.empty() ? piece.inner_row
                            : label)
               .data() +
           3 * static_cast<std::size_t>(x - piece.left);
  };
  // The letters are compared too, and taken off again: until they are
  // looked at, as all the author's or all the guide's, whichever is the
  // harder case.
  std::size_t letters = piece.letters.size(), all = piece.all;
  if (width < kTemplateWidth || height < kTemplateHeight) {
    letters = all = 0;
    for (const LabelPixel& p : piece.letters) letters += p.x < width && p.y < height;
    for (const Run& run : piece.runs) all += static_cast<std::size_t>(inside(run));
  }
  const std::size_t counted = all - letters;
  if (counted == 0) return Paint::kPainted;
  std::size_t seen = 0, same = 0;
  for (const Run& run : piece.runs) {
    const int length = inside(run);
    if (length <= 0) continue;
    seen += static_cast<std::size_t>(length);
    same += SamePixels(rows.At(run.y) + 3 * static_cast<std::size_t>(run.x), want(run.x, run.y),
                       static_cast<std::size_t>(length));
    // Settled before the end: more than half painted, or some painted and
    // at least half still the guide's.
    const std::size_t painted_at_least = seen - same > letters ? seen - same - letters : 0;
    const std::size_t guide_at_least = same > letters ? same - letters : 0;
    if (2 * painted_at_least > counted) return Paint::kPainted;
    if (painted_at_least > 0 && 2 * guide_at_least >= counted) return Paint::kPartly;
  }
  const std::uint8_t* row = nullptr;
  int row_y = -1;
  for (const LabelPixel& p : piece.letters) {
    if (p.x >= width || p.y >= height) continue;
    if (p.y != row_y) row = rows.At(row_y = p.y);
    const std::uint8_t* at = row + 3 * static_cast<std::size_t>(p.x);
    const std::uint8_t* letter = want(p.x, p.y);
    same -= at[0] == letter[0] && at[1] == letter[1] && at[2] == letter[2];
  }
  if (same == counted) return Paint::kNotPainted;
  return 2 * same >= counted ? Paint::kPartly : Paint::kPainted;
}

}  // namespace

std::vector<Paint> PaintLeft(const TBitmap& picture) {
  const std::vector<PieceRuns>& pieces = LayoutRuns();
  std::vector<Paint> paint(SkinLayout.size(), Paint::kPainted);
  if (picture.Width() < 1 || picture.Height() < 1) return paint;
  const Rows rows{picture.ScanLine(0),
                  picture.Height() > 1 ? picture.ScanLine(1) - picture.ScanLine(0) : 0};
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    if (!pieces[i].twin_above) paint[i] = PaintOf(picture, rows, i, pieces[i]);
  }
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    if (!pieces[i].twin_above) continue;
    for (std::size_t other = 0; other < SkinLayout.size(); ++other) {
      if (!pieces[other].twin_above && SameRectangle(SkinLayout[other], SkinLayout[i])) {
        paint[i] = paint[other];
      }
    }
  }
  return paint;
}

std::size_t StillToPaint(const std::vector<Paint>& paint) {
  return static_cast<std::size_t>(
      std::count_if(paint.begin(), paint.end(), [](Paint p) { return p != Paint::kPainted; }));
}

std::string StillToPaintText(std::size_t count) {
  return count == 0 ? "" : ", " + std::to_string(count) + " still to paint";
}

}  // namespace dravex::kit
