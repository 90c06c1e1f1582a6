// The refusals that keep a command's output off files that must stay: one
// that exists (unless forced), and one that the command reads.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"
#include "bitmap/bitmap.h"
#include "bitmap/png_writer.h"
#include "kit/commands/commands.h"

namespace dravex::kit {

// Refuses an output whose name an existing file has, unless forced: the
// refusal's line on `err` and true; false when the output may be written.
bool RefusedAsExisting(const char* command, const Output& output, std::ostream& err);

// A file the command reads, and what it is to the user ("the template being
// checked").
struct Input {
  std::string path;
  std::string what;
};

// Refuses an output that names one of the inputs (by any name: a hard link,
// a symbolic link, another spelling of the path): the refusal's line on
// `err`, saying what the output is, and true; false otherwise.
bool RefusedAsInput(const char* command, const Output& output, const std::vector<Input>& inputs,
                    std::ostream& err);

// Whether two paths name one place, whether or not a file is there yet:
// folders of one identity, and one last name as the system compares names
// (SameFinalName: on Windows an 8.3 short name and its long name are one,
// and so are Ä and ä).
bool SamePlace(const std::string& a, const std::string& b);

// The piece of the skin folder whose file the template is, by identity
// (any name: a link, another spelling); none when it is none of them. Only
// a piece of the template's size, or one whose size is not known without
// opening it, is asked for its identity.
const LayoutEntry* PieceTheTemplateIs(const std::string& template_path,
                                      const std::string& skin_folder);

// The line for an output that could not be written, on `err`:
// "dravex-kit COMMAND: PATH: not written: REASON".
void SayNotWritten(const char* command, const Output& output, std::string_view reason,
                   std::ostream& err);

// Whether a picture the kit writes at `path` is a PNG file: a name ending
// in .png, in any letter case. Every other picture is a BMP file.
bool IsPngPath(std::string_view path);

// Saves the picture as the output allows, as a PNG file for a PNG's name
// (IsPngPath), else as a BMP file. A file that took the name since
// RefusedAsExisting looked gets its line on `err` and false; any other
// failure raises, as TBitmap's saving does.
bool Save(const char* command, const TBitmap& picture, const Output& output, std::ostream& err);
// The same for a picture with transparency, which only a PNG file holds:
// the caller has refused any other name.
bool Save(const char* command, const RgbaPicture& picture, const Output& output, std::ostream& err);

// The same for a file of text that `write` hands to the sink it is given,
// in pieces.
using TextSink = std::function<void(std::string_view)>;
bool SaveText(const char* command, const std::function<void(const TextSink&)>& write,
              const Output& output, std::ostream& err);

}  // namespace dravex::kit
