// What a template's load means for the pieces, for every command that loads
// one as dravex does: one line starting with "warning: " for each thing the
// loader's notes show that changes a piece lying inside the picture, naming
// the pieces it touches and what their pixels become. Pixels outside every
// piece are never warned about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bitmap/load_notes.h"

namespace dravex::kit {

struct TemplateFindings {
  std::vector<std::string> warnings;  // in the order check prints them
  std::set<std::size_t> touched;      // the pieces (by SkinLayout index) a warning touches
  // For each piece of SkinLayout, the warnings that touch it.
  std::vector<std::vector<std::string>> of_piece;
};

// The findings for a picture of width x height loaded with these notes.
TemplateFindings FindInTemplate(const LoadNotes& notes, std::int32_t width, std::int32_t height);

// Why a file loaded with these notes is a save not yet (or never to be)
// finished, in words for a line: empty, or its pixel data stops where the
// file stops, before the picture is complete. None for a whole file, also
// one whose header's image size ends the data early while the file holds it
// all, or whose run-length codes end the picture early with their own code.
std::optional<std::string> UnfinishedSave(const LoadNotes& notes);

// "1 piece: a.bmp", "5 pieces: a.bmp, b.bmp, c.bmp and 2 more": the first
// three named, of the pieces given (by SkinLayout index).
std::string PiecesNamed(const std::vector<std::size_t>& pieces);

// Its warning lines alone.
std::vector<std::string> TemplateWarnings(const LoadNotes& notes, std::int32_t width,
                                          std::int32_t height);

}  // namespace dravex::kit
