// What a command found at each piece, as both of its maps show it: the
// picture (kit/render/map.h) and the page (kit/render/page.h). The states'
// colours and the legends' words stand here once, for both.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "bitmap/colour.h"

namespace dravex::kit {

enum class Finding {
  kClean,   // nothing found
  kWarned,  // touched by a warning (check) or a problem (pack)
  kStop,    // the piece a dravex run would stop on
};
inline constexpr std::size_t kFindingCount = 3;

// How far the author has painted a piece over the guide's own pixels
// (kit/render/paint_left.h).
enum class Paint {
  kPainted,     // or nothing of its own to paint
  kPartly,      // at least half of its pixels still the guide's
  kNotPainted,  // every pixel of its own still the guide's
};

struct PieceFinding {
  Finding finding = Finding::kClean;
  // Apart from the finding: a warned piece may be unpainted as well.
  Paint paint = Paint::kPainted;
  // After the stop: a run never gets there. The page shows the piece as not
  // reached; the picture draws what was found there, and leaves out such a
  // piece that reaches past the template's edge.
  bool not_reached = false;
};

// Each Finding's colour, in order, and that of a piece not reached.
inline constexpr std::array<Colour, kFindingCount> kFindingColours{
    {{0, 200, 0}, {255, 200, 0}, {255, 0, 0}}};
inline constexpr Colour kNotReachedColour{128, 128, 128};

inline Colour ColourOf(Finding finding) {
  return kFindingColours[static_cast<std::size_t>(finding)];
}

// What each Finding means to the command that drew the map, in order, and
// what "not reached" does; an empty text for a state the command has not.
// The same for each Paint but the first, which goes without a word.
struct Legend {
  std::array<std::string_view, kFindingCount> findings;
  std::string_view not_reached;
  std::string_view partly;
  std::string_view not_painted;
};
inline constexpr Legend kCheckLegend{
    {"no problem", "warning", "dravex stops here"}, "not reached", "partly painted", "not painted"};
// Pack has no stop, and a packed skin is not looked at for paint.
inline constexpr Legend kPackLegend{{"no problem", "problem", ""}, "", "", ""};

}  // namespace dravex::kit
