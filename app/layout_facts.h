// What every user of the layout asks of a piece: its folder and file name,
// whether one piece lies inside another, overlaps it or is its twin, and the
// order that keeps every piece visible when all are drawn.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"

namespace dravex {

// The piece's subfolder ("basic_interface"), or "" for the skin folder itself.
constexpr std::string_view FolderOf(const LayoutEntry& piece) {
  const std::string_view name = piece.Name;
  const std::size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

// The piece's file name without its folder and without ".bmp".
constexpr std::string_view FileNameOf(const LayoutEntry& piece) {
  const std::string_view name = piece.Name;
  const std::size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The piece's file relative to the skin folder, with ".bmp", in the
// system's form.
std::string ShownFileName(const LayoutEntry& piece);

// Whether `outer` holds every pixel of `inner` and is larger.
bool Contains(const LayoutEntry& outer, const LayoutEntry& inner);

// Whether the two rectangles share at least one pixel; one that touches the
// other's edge from outside shares none.
bool Overlap(const LayoutEntry& a, const LayoutEntry& b);

// Whether the two rectangles are the same pixels (twins: one picture saved
// under two names), whatever their names.
bool SameRectangle(const LayoutEntry& a, const LayoutEntry& b);

// The pieces (by SkinLayout index) in the order that draws each container
// before the pieces inside it, so that all of them stay visible.
const std::vector<std::size_t>& PaintOrder();

}  // namespace dravex
