// The layout as CSV, for scripts that make guides or slices in a paint program.
#include <cstddef>
#include <ostream>
#include <string_view>

#include "app/layout.h"
#include "app/layout_facts.h"
#include "kit/commands/commands.h"

namespace dravex::kit {
namespace {

// The names are written into the CSV as they are, which holds while they
// are made of letters, digits and "_" (and the folder's backslash).
constexpr bool NamesNeedNoQuoting() {
  for (const LayoutEntry& e : SkinLayout) {
    for (const char* c = e.Name; *c != '\0'; ++c) {
      const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                         (*c >= '0' && *c <= '9') || *c == '_' || *c == '\\';
      if (!plain) return false;
    }
  }
  return true;
}
static_assert(NamesNeedNoQuoting());

}  // namespace

void Pieces(std::ostream& out) {
  out << "file,folder,x,y,width,height\n";
  for (const LayoutEntry& e : SkinLayout) {
    out << FileNameOf(e) << ".bmp," << FolderOf(e) << ',' << e.X << ',' << e.Y << ',' << e.Width
        << ',' << e.Height << '\n';
  }
}

}  // namespace dravex::kit
