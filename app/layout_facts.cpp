#include "app/layout_facts.h"

#include <algorithm>

#include "platform/system.h"

namespace dravex {
namespace {

// Where the subfolder's backslash is, if the name has one.
std::size_t FolderEnd(std::string_view name) { return name.rfind('\\'); }

}  // namespace

std::string_view FolderOf(const LayoutEntry& entry) {
  const std::string_view name = entry.Name;
  const std::size_t slash = FolderEnd(name);
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

std::string_view FileNameOf(const LayoutEntry& entry) {
  const std::string_view name = entry.Name;
  const std::size_t slash = FolderEnd(name);
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string ShownFileName(const LayoutEntry& entry) {
  return NativePath(std::string(entry.Name) + ".bmp");
}

bool Contains(const LayoutEntry& outer, const LayoutEntry& inner) {
  return inner.X >= outer.X && inner.Y >= outer.Y &&
         inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height &&
         inner.Width * inner.Height < outer.Width * outer.Height;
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
