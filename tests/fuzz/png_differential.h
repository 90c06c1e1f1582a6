// Our PNG reader held against a second decoder, libspng (Debian's
// libspng-dev, for the tests only): each file is read by both, and where
// both accept it every pixel must agree, a 16-bit sample by its high byte,
// alpha dropped (libspng's SPNG_FMT_RGB8 against the 24-bit picture of
// TBitmap::LoadTemplateFromStream). Where one accepts and the other
// refuses, the difference must belong to a class of Verdict, shown by a
// rewrite of the file after which the two agree on the picture the
// accepting one gave (each class's reason is beside its rewrite, in
// png_differential.cpp); any other difference is a finding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/png_chunks.h"

namespace dravex::fuzz {

// A decoded picture: red, green, blue, top row first.
struct Picture {
  std::uint32_t width = 0, height = 0;
  Bytes rgb;
  bool operator==(const Picture&) const = default;
};

struct Reading {
  bool accepted = false;
  Picture picture;  // when accepted
  std::string why;  // when refused: the decoder's own words
};

// Our reader, refusing what declares more than max_pixel_bytes as it does.
Reading ReadOurs(ByteSpan png, std::uint64_t max_pixel_bytes);
// libspng: critical chunks' CRCs checked, ancillary chunks with a wrong CRC
// read past (as our reader does), no transparency or gamma applied, its
// chunk memory bounded, and no picture decoded that our reader would refuse
// for max_pixel_bytes ("beyond the cap").
Reading ReadSpng(ByteSpan png, std::uint64_t max_pixel_bytes);

enum class Verdict {
  kNotPng,      // no PNG signature: no input of this target
  kBeyondCap,   // declares a picture larger than the cap; not decoded
  kBothRefuse,  // both refuse it
  kAgree,       // both accept it, with the same pixels
  // The classes of difference, each with its reason (png_differential.cpp).
  kAfterLastRow,
  kAncillaryChecked,
  kPaletteLength,
  kGreyPalette,
  kChunkName,
  kSecondPalette,
  kSeveral,  // more than one of the classes at once
  // Findings.
  kPixelsDiffer,
  kUnexplained,
};

// The verdict's name as the target prints it: "after the last row", ...
const char* VerdictName(Verdict verdict);
// A finding: neither agreement nor a named class.
bool IsFinding(Verdict verdict);

struct Comparison {
  Verdict verdict = Verdict::kNotPng;
  Reading ours, spng;
};

Comparison Compare(ByteSpan png, std::uint64_t max_pixel_bytes);

}  // namespace dravex::fuzz
