// The commands of dravex-kit. Each writes its own messages and returns the
// process's exit code.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace dravex::kit {

// Exit codes a script can rely on.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;        // nothing written / the run would not complete
inline constexpr int kExitWithProblems = 2;  // pack: written, with problems; check: warnings
inline constexpr int kExitUsage = 64;        // the command line is wrong

// "dravex-kit COMMAND: ", the start of every line a command says of its own
// accord; "dravex-kit: " for the kit as a whole (no command).
std::string LineStart(std::string_view command);

// The kit's text on standard output and standard error (console_text.cpp).
// Text that is lost is a command not done as asked: the command ends with
// exit status 1, whatever it wrote to files meanwhile, which stay as
// written, each whole.

// Thrown by SayNow when nothing reads standard output any more; the kit's
// main ends the command with exit status 1 and no message, there being no
// one left to read one.
struct OutputGone {};

// Writes a line of a command that says things as they happen (the watch)
// at once: OutputGone when its reader has gone for good. Any other failure
// (a full disk) is passed over, and the command goes on: the disk may have
// room for the next line.
void SayNow(std::string_view text);

// Writes a command's gathered text, `out` to standard output, then `err` to
// standard error, each as it is, and returns the process's exit status:
// `code`, or 1 when either could not be written whole. Standard output that
// fails for another reason than its reader's going gets a line of its own
// after `err`, saying why.
int HandOver(int code, const std::string& out, const std::string& err);

// A program's whole run, for each of the kit's programs: `run` writes to the
// three streams it is given (text, errors, and text that goes out as it is,
// without the system's line ends: the error reports), a kit error it raises
// becomes its line, and the text is handed over; a console of the
// program's own is held until the author has read it. Returns the exit
// status.
int RunProgram(
    const std::function<int(std::ostream& out, std::ostream& err, std::ostream& data)>& run);

// The one file a command writes. Without `force` a file of that name is
// never written over: the command refuses it before it loads anything, and
// the save's final move refuses one that came meanwhile, with the same line
// on `err`. With it, an existing file is replaced whole, as dravex replaces
// pieces. Never, force or not, is it a file the command reads.
struct Output {
  std::string path;
  bool force = false;
};

// Writes the guide template; with `overlay`, the guide's outlines and names
// alone on a transparent ground (RenderGuideOverlay), which only a PNG's
// name takes: any other is refused, and nothing written.
int Guide(const Output& out, std::ostream& err, bool overlay = false);

// Paints the pieces of an existing skin folder into a new template; one line
// on `err` for every problem, and once it is written one line on `text`
// saying so. With a map path (not empty), also writes the map of the new
// template there, every piece with a problem marked, as check's map is: a
// page for a name ending in .html or .htm, else a picture.
int Pack(const std::string& skin_folder, const Output& out, std::ostream& text, std::ostream& err,
         const Output& map = {});

// Says what a dravex run would make of the template, with a warning line for
// every silent loss in a piece; with a map path (not empty), also writes the
// map there: a page (kit/render/page.h) for a name ending in .html or .htm, in
// any letter case, else the picture (kit/render/map.h), a PNG file for a
// name ending in .png, a BMP file for any other. A refused map, and one
// that cannot be written, is a line on `err`. After the findings, the
// pieces still to paint (kit/render/paint_left.h), unless `paint_left` is
// off (the benchmark times the comparison so).
int Check(const std::string& template_path, const Output& map, std::ostream& out, std::ostream& err,
          bool paint_left = true);

// Where cut puts the pieces: the folder `path`, or with `from_file` the
// folder that the file `path` names (kit/commands/folder_file.h).
struct SkinFolder {
  std::string path;
  bool from_file = false;
};

// Cuts the template into the skin folder with dravex's own cut
// (app/skin_cut.h), after check's warning lines on `out`. Then one line on
// `out`, "198 pieces written to SKINDIR." (", with N warnings" and ", N
// still to paint" before the full stop when there are any), or on `report`
// the error report dravex prints, byte for byte. A folder file that names
// no folder, or cannot be read, is one line on `err`, and nothing is read
// or written. A template or folder file that is one of the pieces (by
// identity, any name) is one line on `err` too, once the template is read,
// and nothing is written.
int Cut(const std::string& template_path, const SkinFolder& skin, std::ostream& out,
        std::ostream& err, std::ostream& report);

// Cuts the template into the skin folder as dravex does, then again each
// time it is saved, one line on standard output per cut, until an interrupt
// ends it (exit 0); 1 when the skin folder cannot be used at the start;
// OutputGone when nothing reads its lines any more.
int Watch(const std::string& template_path, const std::string& skin_folder);

// Writes the layout as CSV: a header line, then one line per piece in table
// order (file name with ".bmp", folder, x, y, width, height), each ending
// in '\n' alone.
void Pieces(std::ostream& out);

}  // namespace dravex::kit
