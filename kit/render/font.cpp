/*
 * Holds a font of three by five cells, built at compile time, and finds a glyph by its character.
 * Letters of either case share one shape, and a character without a glyph gives null, which
 * callers have to check before drawing.
 */
#include "kit/render/font.h"

namespace dravex::kit {

namespace {

// Each glyph drawn as five rows of three cells, 'X' set.
constexpr std::uint8_t Row(const char (&cells)[4]) {
  // The leftmost cell is the highest of three bits, so "X.X" becomes 4 + 1 = 5. The array type
  // takes exactly three cells and the terminator; a longer or shorter row does not compile.
  return static_cast<std::uint8_t>((cells[0] == 'X' ? 4 : 0) | (cells[1] == 'X' ? 2 : 0) |
                                   (cells[2] == 'X' ? 1 : 0));
}
// Rows run from top to bottom: the letter a becomes 2, 5, 7, 5, 5.
constexpr Glyph G(const char (&a)[4], const char (&b)[4], const char (&c)[4], const char (&d)[4],
                  const char (&e)[4]) {
  return {Row(a), Row(b), Row(c), Row(d), Row(e)};
}

// GlyphOf indexes this by distance from 'a', so the order must stay alphabetical.
constexpr Glyph kLetters[26] = {
    G(".X.", "X.X", "XXX", "X.X", "X.X"),  // a
    G("XX.", "X.X", "XX.", "X.X", "XX."),  // b
    G(".XX", "X..", "X..", "X..", ".XX"),  // c
    G("XX.", "X.X", "X.X", "X.X", "XX."),  // d
    G("XXX", "X..", "XX.", "X..", "XXX"),  // e
    G("XXX", "X..", "XX.", "X..", "X.."),  // f
    G(".XX", "X..", "X.X", "X.X", ".XX"),  // g
    G("X.X", "X.X", "XXX", "X.X", "X.X"),  // h
    G("XXX", ".X.", ".X.", ".X.", "XXX"),  // i
    G("..X", "..X", "..X", "X.X", ".X."),  // j
    G("X.X", "X.X", "XX.", "X.X", "X.X"),  // k
    G("X..", "X..", "X..", "X..", "XXX"),  // l
    G("X.X", "XXX", "XXX", "X.X", "X.X"),  // m
    G("XX.", "X.X", "X.X", "X.X", "X.X"),  // n
    G(".X.", "X.X", "X.X", "X.X", ".X."),  // o
    G("XX.", "X.X", "XX.", "X..", "X.."),  // p
    G(".X.", "X.X", "X.X", "XX.", ".XX"),  // q
    G("XX.", "X.X", "XX.", "X.X", "X.X"),  // r
    G(".XX", "X..", ".X.", "..X", "XX."),  // s
    G("XXX", ".X.", ".X.", ".X.", ".X."),  // t
    G("X.X", "X.X", "X.X", "X.X", "XXX"),  // u
    G("X.X", "X.X", "X.X", "X.X", ".X."),  // v
    G("X.X", "X.X", "XXX", "XXX", "X.X"),  // w
    G("X.X", "X.X", ".X.", "X.X", "X.X"),  // x
    G("X.X", "X.X", ".X.", ".X.", ".X."),  // y
    G("XXX", "..X", ".X.", "X..", "XXX"),  // z
};
constexpr Glyph kDigits[10] = {
    G("XXX", "X.X", "X.X", "X.X", "XXX"),  // 0
    G(".X.", "XX.", ".X.", ".X.", "XXX"),  // 1
    G("XX.", "..X", ".X.", "X..", "XXX"),  // 2
    G("XX.", "..X", ".X.", "..X", "XX."),  // 3
    G("X.X", "X.X", "XXX", "..X", "..X"),  // 4
    G("XXX", "X..", "XX.", "..X", "XX."),  // 5
    G(".XX", "X..", "XXX", "X.X", "XXX"),  // 6
    G("XXX", "..X", ".X.", ".X.", ".X."),  // 7
    G("XXX", "X.X", "XXX", "X.X", "XXX"),  // 8
    G("XXX", "X.X", "XXX", "..X", "XX."),  // 9
};
constexpr Glyph kUnderscore = G("...", "...", "...", "...", "XXX");

}  // namespace

// The pointer leads into the constant tables above, so it stays valid for the whole run and is not
// the caller's to free.
const Glyph* GlyphOf(char c) {
  if (c >= 'a' && c <= 'z') return &kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return &kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return &kDigits[c - '0'];
  if (c == '_') return &kUnderscore;
  // A space ends here too, as do punctuation and bytes outside ASCII.
  return nullptr;
}

}  // namespace dravex::kit
