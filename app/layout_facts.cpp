#include "app/layout_facts.h"

#include <algorithm>

#include "platform/system.h"
#include "platform/temporary_name.h"

namespace dravex {
namespace {

// A piece's temporary (platform/temporary_name.h) is never longer than the
// piece's own file name, so that a skin folder whose pieces fit under the
// system's path limit fits their temporaries too.
constexpr bool NamesAreNoShorterThanTheirTemporaries() {
  for (const LayoutEntry& e : SkinLayout) {
    if (FileNameOf(e).size() + 4 < kShortestTemporaryName) return false;  // with ".bmp"
  }
  return true;
}
static_assert(NamesAreNoShorterThanTheirTemporaries());

}  // namespace

std::string ShownFileName(const LayoutEntry& piece) {
  return NativePath(std::string(piece.Name) + ".bmp");
}

bool Contains(const LayoutEntry& outer, const LayoutEntry& inner) {
  return inner.X >= outer.X && inner.Y >= outer.Y &&
         inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height &&
         inner.Width * inner.Height < outer.Width * outer.Height;
}

bool Overlap(const LayoutEntry& a, const LayoutEntry& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

bool SameRectangle(const LayoutEntry& a, const LayoutEntry& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

const std::vector<std::size_t>& PaintOrder() {
  static const std::vector<std::size_t> order = [] {
    std::vector<std::size_t> indices(SkinLayout.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    // Larger first: a container is always larger than what it holds.
    std::stable_sort(indices.begin(), indices.end(), [](std::size_t a, std::size_t b) {
      return SkinLayout[a].Width * SkinLayout[a].Height >
             SkinLayout[b].Width * SkinLayout[b].Height;
    });
    return indices;
  }();
  return order;
}

}  // namespace dravex
