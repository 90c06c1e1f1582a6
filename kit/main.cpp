// dravex-kit: what the cutter cannot do for a skin author.
#include <sstream>
#include <string>
#include <vector>

#include "dravex/version.h"
#include "kit/commands.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace {

constexpr const char* kUsage =
    "Usage: dravex-kit COMMAND ARGUMENTS\n"
    "\n"
    "  guide OUT.bmp           write a guide template: every piece's rectangle in a\n"
    "                          colour of its own, outlined and labelled\n"
    "  pack SKINDIR OUT.bmp    paint the pieces of an existing skin into a template\n"
    "  check TEMPLATE [--map OUT.bmp]\n"
    "                          say what a dravex run would make of a template\n"
    "  --version               print the version\n"
    "\n"
    "'dravex-kit COMMAND --help' tells more about a command.\n";

constexpr const char* kGuideHelp =
    "Usage: dravex-kit guide OUT.bmp\n"
    "\n"
    "Writes a 667 x 1089 24-bit template in which every piece's rectangle is\n"
    "filled with a light colour of its own, outlined one pixel inside its edge\n"
    "and labelled with its file name where the name fits. Pieces that lie inside\n"
    "another (the base window's buttons and title bar, the dialog's parts) are\n"
    "drawn over it. Paint over it and cut it with dravex.\n"
    "\n"
    "Exit status: 0 written, 1 not written.\n";

constexpr const char* kPackHelp =
    "Usage: dravex-kit pack SKINDIR OUT.bmp\n"
    "\n"
    "Reads the 198 files of an existing skin folder (any BMP kind dravex reads)\n"
    "and paints them into a new 667 x 1089 24-bit template, guide-coloured where\n"
    "a piece is missing. Pieces inside another are painted first and their\n"
    "container last, so the container's pixels win, as dravex takes them. Every\n"
    "problem is one line on standard error: a missing file, a file of the wrong\n"
    "size or kind (skipped), a piece that differs from its container, the two\n"
    "pieces of the same rectangle (btn_resize, dialog_resize) disagreeing. The\n"
    "template is written all the same.\n"
    "\n"
    "Exit status: 0 written without problems, 2 written with problems,\n"
    "1 nothing written.\n";

constexpr const char* kCheckHelp =
    "Usage: dravex-kit check TEMPLATE [--map OUT.bmp]\n"
    "\n"
    "Loads the template exactly as dravex does and says its kind, its size,\n"
    "whether every piece lies inside it, and where a dravex run would stop and\n"
    "why. Before that verdict, one line starting with 'warning: ' for each\n"
    "thing dravex accepts silently that changes a piece, naming the pieces it\n"
    "touches (the first three and how many more) and what their pixels become:\n"
    "  - the file ends inside its pixel data (or its header's image size ends\n"
    "    it): those rows come out as colour-table entry 0, or black;\n"
    "  - run-length data leaves pixels unset (by a delta, an early end of line\n"
    "    or of picture, the data ending) - they come out black - or runs past a\n"
    "    row's end, and those pixels are dropped;\n"
    "  - pixel indices past the entries of the colour table (black);\n"
    "  - channel masks that are 0 (that channel is always 0), have holes or\n"
    "    overlap: every piece;\n"
    "  - an alpha channel with transparent pixels: the cut keeps the colour\n"
    "    and drops the alpha. Only a file that declares alpha is looked at (bit\n"
    "    fields with a header of 56 bytes or more and a nonzero alpha mask); the\n"
    "    fourth byte of a plain 32-bit file is no alpha and is never warned about.\n"
    "Pixels outside every piece are never warned about.\n"
    "\n"
    "--map OUT.bmp writes a 24-bit picture of the template as dravex reads it,\n"
    "every piece outlined one pixel on its edge: green no problem, yellow\n"
    "touched by a warning, red the piece a dravex run would stop on; a legend\n"
    "in a band below the picture.\n"
    "\n"
    "Exit status: 0 a dravex run would complete and nothing was found,\n"
    "2 it would complete, with warnings, 1 it would not (or the map could not\n"
    "be written).\n";

// What a command writes, gathered and handed to the console at the end, which
// shows every name as typed on any system.
std::ostringstream out, err;

int Usage(const char* text, int code) {
  (code == 0 ? out : err) << text;
  return code;
}

int RunKit(const std::vector<std::string>& args) {
  using namespace dravex::kit;
  if (args.empty()) return Usage(kUsage, kExitUsage);
  const std::string& command = args[0];
  const bool help = args.size() >= 2 && (args[1] == "--help" || args[1] == "-h");
  if (command == "--help" || command == "-h" || command == "help") return Usage(kUsage, kExitOk);
  if (command == "--version") return Usage("dravex-kit (Dravex) " DRAVEX_VERSION "\n", kExitOk);
  if (command == "guide") {
    if (help) return Usage(kGuideHelp, kExitOk);
    if (args.size() != 2) return Usage(kGuideHelp, kExitUsage);
    return Guide(args[1], err);
  }
  if (command == "pack") {
    if (help) return Usage(kPackHelp, kExitOk);
    if (args.size() != 3) return Usage(kPackHelp, kExitUsage);
    return Pack(args[1], args[2], err);
  }
  if (command == "check") {
    if (help) return Usage(kCheckHelp, kExitOk);
    if (args.size() == 2) return Check(args[1], "", out);
    if (args.size() == 4 && args[2] == "--map") return Check(args[1], args[3], out);
    return Usage(kCheckHelp, kExitUsage);
  }
  err << "dravex-kit: unknown command '" << command << "'\n\n";
  return Usage(kUsage, kExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  int code = dravex::kit::kExitFailed;
  try {
    code = RunKit(dravex::CommandLineArguments(argc, argv));
  } catch (const dravex::Exception& error) {
    err << "dravex-kit: " << error.Message() << "\n";
  }
  dravex::WriteStdoutQuietly(dravex::NativeLineEnds(out.str()));
  dravex::WriteStderrQuietly(dravex::NativeLineEnds(err.str()));
  dravex::HoldConsoleIfAlone();
  return code;
}
