// The warnings check prints for a loaded template, for every command that
// loads one as dravex does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/load_notes.h"

namespace dravex::kit {

// One line starting with "warning: " for each thing the loader's notes show
// that changes a piece lying inside a picture of Width x Height, in the
// order check prints them.
std::vector<std::string> TemplateWarnings(const LoadNotes& notes, std::int32_t width,
                                          std::int32_t height);

}  // namespace dravex::kit
