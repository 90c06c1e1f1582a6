// The kit's own lines fit an 80-column console: a longer line is broken
// between words, each further part indented, so that no word is cut where
// the console would cut it. A word longer than the room (a long path) stays
// whole and runs over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravex::kit {

// The columns a line may fill: one short of 80, where a console would wrap
// before the line's end.
inline constexpr std::size_t kLineColumns = 79;

// The columns the UTF-8 text takes in a console: two for a wide character
// (Hangul, CJK), none for a combining mark (Thai vowel and tone marks), one
// for any other.
std::size_t Columns(std::string_view text);

// The line (without its end) broken to fit, the parts after the first
// indented by `hang` blanks past the line's own leading blanks.
std::string FitLine(std::string_view line, std::size_t hang = 2);

// Every line of the text (LF ends) fitted so.
std::string FitLines(std::string_view text);

}  // namespace dravex::kit
