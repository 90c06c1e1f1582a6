// Runs of the built dravex-kit beside the built dravex: round trips between
// templates and skins, every problem pack reports, and check agreeing with
// what dravex really does.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "kit/render/guide.h"
#include "support/console_lines.h"
#include "support/expected_texts.h"
#include "support/png_builder.h"
#include "support/psd_builder.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

ProcessResult Kit(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), DRAVEX_KIT_EXE);
  ProcessOptions options;
  options.unfitted = true;  // the kit's lines as said
  return RunProcess(arguments, options);
}
ProcessResult Cut(const std::string& template_path, const std::string& skin) {
  return RunProcess({DRAVEX_EXE, template_path, skin});
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// A 24-bit picture decoded by the library, for pixel comparisons.
TBitmap LoadPicture(const std::string& path) {
  TBitmap picture;
  picture.LoadFromFile(path);
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  return picture;
}

// The texts the kit prints for its command line, byte for byte.
const char* const kUsage =
    "Usage: dravex-kit COMMAND ARGUMENTS\n"
    "\n"
    "  guide OUT.bmp [--overlay] [--force]\n"
    "                          write a guide template: every piece's rectangle in a\n"
    "                          colour of its own, outlined and labelled\n"
    "  pack SKINDIR OUT.bmp [--map MAP] [--force]\n"
    "                          paint the pieces of an existing skin into a template\n"
    "  check TEMPLATE [--map MAP] [--force]\n"
    "                          say what a dravex run would make of a template\n"
    "  cut TEMPLATE {SKINDIR | --folder-file FILE}\n"
    "                          cut a template into a skin folder as dravex does,\n"
    "                          after check's warnings\n"
    "  watch TEMPLATE SKINDIR  cut the template into a skin folder at each save\n"
    "  pieces                  print every piece's file, folder and rectangle as CSV\n"
    "  --version               print the version\n"
    "\n"
    "A TEMPLATE is a BMP, PNG, Photoshop (PSD, PSB), Krita (KRA) or OpenRaster\n"
    "(ORA) file. A picture written to a name ending in .png is a PNG, to any\n"
    "other name a BMP (a map's page aside).\n"
    "'dravex-kit COMMAND --help' tells more about a command.\n";

const char* const kGuideHelp =
    "Usage: dravex-kit guide OUT.bmp [--overlay] [--force]\n"
    "\n"
    "Writes a 667 x 1089 24-bit template in which every piece's rectangle is\n"
    "filled with a light colour of its own, outlined one pixel inside its edge\n"
    "and labelled with its file name where the name fits. Pieces that lie inside\n"
    "another (the base window's buttons and title bar, the dialog's parts) are\n"
    "drawn over it. Paint over it and cut it with dravex. OUT.bmp ending in\n"
    ".png, in any letter case, gets a PNG picture (RGB, 8 bits), any other\n"
    "name a BMP file.\n"
    "\n"
    "--overlay writes the guide's outlines and names alone on a transparent\n"
    "ground instead, as a PNG picture (RGBA), to lay over the painting as a\n"
    "layer and hide when done; the names are white with a dark edge, to show\n"
    "over any paint. It takes only a name ending in .png (a BMP has no\n"
    "transparency): any other gets one line saying so, and nothing is written.\n"
    "\n"
    "An existing OUT.bmp is not written over unless --force is given.\n"
    "\n"
    "Exit status: 0 written, 1 not written. Text that cannot be written to\n"
    "standard output or standard error (a full disk, a pipe closed by its\n"
    "reader) also gives 1; OUT.bmp, once written, stays.\n";

const char* const kPackHelp =
    "Usage: dravex-kit pack SKINDIR OUT.bmp [--map MAP] [--force]\n"
    "\n"
    "Reads the 198 files of an existing skin folder (any BMP kind dravex reads)\n"
    "and paints them into a new 667 x 1089 24-bit template, guide-coloured where\n"
    "a piece is missing. Pieces inside another are painted first and their\n"
    "container last, so the container's pixels win, as dravex takes them. Every\n"
    "problem is one line on standard error: a missing file, a file of the wrong\n"
    "size or kind (skipped), a piece that differs from its container, the two\n"
    "pieces of the same rectangle (btn_resize, dialog_resize) disagreeing. The\n"
    "template is written all the same, and one line on standard output says\n"
    "so: '198 pieces packed into OUT.bmp', with the problems counted. OUT.bmp\n"
    "ending in .png, in any letter case, gets a PNG picture (RGB, 8 bits), any\n"
    "other name a BMP file.\n"
    "\n"
    "--map MAP also writes a map of the new template, as check --map does: a\n"
    "page for a browser when MAP ends in .html or .htm, else a picture (PNG or\n"
    "BMP by its name's ending, as OUT.bmp is); every\n"
    "piece with a problem in yellow, and in the page its problem shown when\n"
    "pointing at it.\n"
    "\n"
    "An existing OUT.bmp or MAP is not written over unless --force is given, and\n"
    "one of the skin's own files never is.\n"
    "\n"
    "Exit status: 0 written without problems, 2 written with problems,\n"
    "1 nothing written. Text that cannot be written to standard output or\n"
    "standard error (a full disk, a pipe closed by its reader) also gives 1;\n"
    "the files written stay.\n";

const char* const kCheckHelp =
    "Usage: dravex-kit check TEMPLATE [--map MAP] [--force]\n"
    "\n"
    "Loads the template exactly as dravex does and says its kind, its size,\n"
    "whether every piece lies inside it, and where a dravex run would stop and\n"
    "why. Before that verdict, one line starting with 'warning: ' for each\n"
    "thing dravex accepts silently that changes a piece, naming the pieces it\n"
    "touches (the first three and how many more) and what their pixels become:\n"
    "  - the file ends inside its pixel data (or its header's image size ends\n"
    "    it): those rows come out as colour-table entry 0, or black;\n"
    "  - run-length data leaves pixels unset (by a delta, an early end of line\n"
    "    or of picture, the data ending): they come out black. Codes running\n"
    "    past a row's end are no warning: those pixels lie outside the picture;\n"
    "  - pixel indices past the entries of the colour table (black);\n"
    "  - channel masks that are 0 (that channel is always 0), have holes or\n"
    "    overlap: every piece;\n"
    "  - an alpha channel with transparent pixels: the cut keeps the colour\n"
    "    and drops the alpha. Only a file that declares alpha is looked at (bit\n"
    "    fields with a header of 56 bytes or more and a nonzero alpha mask); the\n"
    "    fourth byte of a plain 32-bit file is no alpha and is never warned about.\n"
    "    A PNG's transparent pixels (its alpha channel, or the colour its tRNS\n"
    "    chunk names) and its palette indices past the palette, likewise, and\n"
    "    a Photoshop file's merged transparency (its colour matted with white).\n"
    "Pixels outside every piece are never warned about. A PNG template (any\n"
    "colour type and bit depth, interlaced or not) is read by its signature: a\n"
    "colour profile or gamma it carries, which the cut ignores, gets a 'note: '\n"
    "line, which is no warning; a PNG that is not sound (a wrong CRC, image data\n"
    "that ends early) is not cut, and the line says which chunk or which row.\n"
    "A paint program's own file is read by its merged picture, the layers\n"
    "flattened as it saved them: Photoshop (PSD, PSB; RGB, Grayscale, Indexed,\n"
    "Bitmap or Duotone, the last as its grey channel, with a 'note: ' line),\n"
    "Krita (KRA) and OpenRaster (ORA). One saved without its merged picture,\n"
    "or in CMYK, Lab, Multichannel or 32 bits a channel, is not cut, and the\n"
    "line says what to turn on or change. GIMP's XCF keeps no merged picture:\n"
    "export it as PNG.\n"
    "Then, no warning, the pieces still to paint: 'not painted:' those whose\n"
    "own pixels are all still what dravex-kit guide draws there, 'partly\n"
    "painted:' those where at least half of them still are. The letters of\n"
    "the guide's labels count for neither; a template saved with fewer colours\n"
    "or through JPEG never matches the guide.\n"
    "\n"
    "--map MAP also writes a map of the template, a picture or a page:\n"
    "\n"
    "--map OUT.bmp (any name but a page's) writes a 24-bit picture of the\n"
    "template as dravex reads it, every piece outlined on its edge: green one\n"
    "pixel wide, no problem; yellow three pixels wide inside it and hatched,\n"
    "touched by a warning; red the same, the piece a dravex run would stop on\n"
    "(a piece under 7 pixels across is filled whole); a legend in a band below\n"
    "the picture. A name ending in .png, in any letter case, gets a PNG\n"
    "picture (RGB, 8 bits), any other a BMP file.\n"
    "\n"
    "--map OUT.html (a name ending in .html or .htm, in any letter case) writes\n"
    "a page to open in a browser instead: the template as dravex reads it, every\n"
    "piece at its rectangle in those colours (grey: not reached after the stop)\n"
    "and named, a mark on each piece still to paint and a switch to list only\n"
    "those, this report at the top, zoom from 1x to 32x, a search for a piece,\n"
    "and, pointing at a piece or focusing it, its file, folder, place, size and\n"
    "warnings. The page asks for nothing from anywhere.\n"
    "\n"
    "An existing MAP is not written over unless --force is given, and the\n"
    "template itself never is.\n"
    "\n"
    "Exit status: 0 a dravex run would complete and nothing was found,\n"
    "2 it would complete, with warnings, 1 it would not (or the map could not\n"
    "be written). Text that cannot be written to standard output or standard\n"
    "error (a full disk, a pipe closed by its reader) also gives 1; a map\n"
    "written stays.\n";

const char* const kCutHelp =
    "Usage: dravex-kit cut TEMPLATE {SKINDIR | --folder-file FILE}\n"
    "\n"
    "Cuts the template into the skin folder exactly as dravex does: the same\n"
    "loading, the same folders made, the same 198 pieces, each put in place only\n"
    "once it is complete, existing pieces of those names replaced. Before the\n"
    "cut, the 'warning: ' lines check prints for the template. It ends with one\n"
    "line, '198 pieces written to SKINDIR.' (', with N warnings' and ', N still\n"
    "to paint' before the full stop when there are any, as check counts the\n"
    "pieces not painted and partly painted), or, when the cut stops, dravex's own\n"
    "error report, with what dravex would have written by then.\n"
    "\n"
    "--folder-file FILE, in place of SKINDIR, cuts into the folder that FILE\n"
    "names: its first line that is not blank, without the blanks around it and\n"
    "one pair of double quotes around it. FILE is UTF-8 (with or without a\n"
    "byte-order mark) or UTF-16 with its byte-order mark, else in the system's\n"
    "ANSI code page (on Windows; taken as it is elsewhere). The last line names\n"
    "the folder whole, as it is from the current folder. A FILE that is missing,\n"
    "names no folder or holds a U+0000 character gets one line saying so, and\n"
    "nothing is written.\n"
    "\n"
    "Exit status: 0 all pieces written and nothing was found, 2 all pieces\n"
    "written, with warnings, 1 the cut stopped or FILE named no folder. Text\n"
    "that cannot be written to standard output or standard error (a full disk,\n"
    "a pipe closed by its reader) also gives 1: the pieces written stay, each\n"
    "complete; only the report is lost.\n";

const char* const kPiecesHelp =
    "Usage: dravex-kit pieces\n"
    "\n"
    "Prints the layout for scripts, as CSV: the header line\n"
    "  file,folder,x,y,width,height\n"
    "then one line per piece, in the order dravex cuts them. file is the\n"
    "piece's file name with .bmp; folder is empty for the skin folder itself\n"
    "and basic_interface for its subfolder; x and y are the piece's top-left\n"
    "pixel, counted from the template's top-left corner, width and height its\n"
    "size in pixels. The lines end in LF alone on every system.\n"
    "\n"
    "Exit status: 0, or 1 when the layout cannot be written (a full disk, a\n"
    "pipe closed by its reader).\n";

class KitRun : public ::testing::Test {
 protected:
  // The skin dravex cuts from a template whose every pixel tells its place:
  // consistent by construction.
  std::string CutSkin(const std::string& name = "skin") {
    const std::string template_path = dir_ / (name + ".bmp");
    WriteFile(template_path, Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
    EXPECT_EQ(Cut(template_path, dir_ / name).exit_code, 0);
    return dir_ / name;
  }
  TempDir dir_;
};

// Help asked for (anywhere before "--") goes to standard output with status
// 0; a bare "dravex-kit" gets the overview on standard error with status 64.
TEST_F(KitRun, HelpGoesToItsStream) {
  const std::map<std::string, std::string> texts = {
      {"overview", kUsage},  {"guide", kGuideHelp}, {"pack", kPackHelp},
      {"check", kCheckHelp}, {"cut", kCutHelp},     {"pieces", kPiecesHelp},
  };
  const std::string t = dir_ / "t.bmp", m = dir_ / "m.bmp", o = dir_ / "o.bmp";
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string text;  // the overview, or the command whose help it is
  };
  const Case cases[] = {
      {{}, 64, "overview"},
      {{"--help"}, 0, "overview"},
      {{"-h"}, 0, "overview"},
      {{"help"}, 0, "overview"},
      {{"--help", "guide"}, 0, "overview"},
      {{"guide", "--help"}, 0, "guide"},
      {{"guide", "-h"}, 0, "guide"},
      {{"guide", "--help", o}, 0, "guide"},
      {{"guide", o, "--help"}, 0, "guide"},
      {{"guide", "--force", "--help"}, 0, "guide"},
      {{"pack", "--help"}, 0, "pack"},
      {{"pack", "-h"}, 0, "pack"},
      {{"pack", dir_.path(), o, "-h"}, 0, "pack"},
      {{"check", "--help"}, 0, "check"},
      {{"check", "-h", t}, 0, "check"},
      {{"check", t, "--help"}, 0, "check"},
      {{"check", t, "-h"}, 0, "check"},
      {{"cut", "--help"}, 0, "cut"},
      {{"cut", t, "-h"}, 0, "cut"},
      {{"cut", t, "--folder-file", m, "--help"}, 0, "cut"},
      {{"pieces", "--help"}, 0, "pieces"},
      {{"pieces", "-h"}, 0, "pieces"},
      {{"pieces", t, "--help"}, 0, "pieces"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    // The help's own layout, byte for byte.
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), DRAVEX_KIT_EXE);
    const ProcessResult run = RunProcess(argv);
    EXPECT_EQ(run.exit_code, c.exit_code) << line;
    EXPECT_EQ(run.exit_code == 0 ? run.out : run.err, texts.at(c.text)) << line;
    EXPECT_EQ(run.exit_code == 0 ? run.err : run.out, "") << line;
  }
  EXPECT_TRUE(fs::is_empty(dir_.path())) << "a line asking for help wrote a file";
}

// A wrong command line gets three lines on standard error, which a console
// of 25 lines shows whole: what is wrong, the usage line, and where the rest
// is told; status 64, and nothing is touched.
TEST_F(KitRun, MistakesGetTheirLineAndTheUsageLine) {
  const std::string t = dir_ / "t.bmp", o = dir_ / "o.bmp";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"cut", t, "c:\\games\\skin\\my", "skin"},
       "dravex-kit cut: 3 arguments, not 2 ('c:\\games\\skin\\my', 'skin'); double-quote paths "
       "with blanks\n"
       "Usage: dravex-kit cut TEMPLATE {SKINDIR | --folder-file FILE}\n"
       "dravex-kit cut --help tells more\n"},
      {{"pack", dir_.path()},
       "dravex-kit pack: OUT.bmp is missing\n"
       "Usage: dravex-kit pack SKINDIR OUT.bmp [--map MAP] [--force]\n"
       "dravex-kit pack --help tells more\n"},
      {{"check", t, "--map"},
       "dravex-kit check: --map needs a file name\n"
       "Usage: dravex-kit check TEMPLATE [--map MAP] [--force]\n"
       "dravex-kit check --help tells more\n"},
      {{"check", "--force", "--map", t, t},
       "dravex-kit check: '" + t + "' is given as both TEMPLATE and --map MAP\n" +
           "Usage: dravex-kit check TEMPLATE [--map MAP] [--force]\n"
           "dravex-kit check --help tells more\n"},
      {{"--force", "guide", o},
       "dravex-kit guide: --force comes before the command; options come after it\n"
       "Usage: dravex-kit guide OUT.bmp [--overlay] [--force]\n"
       "dravex-kit guide --help tells more\n"},
      {{"watch", t, "--force"},
       "dravex-kit watch: unknown option '--force'\n"
       "Usage: dravex-kit watch TEMPLATE SKINDIR\n"
       "dravex-kit watch --help tells more\n"},
      {{"pieces", "--", "--help"},
       "dravex-kit pieces: 1 argument, not 0 ('--help'); double-quote paths with blanks\n"
       "Usage: dravex-kit pieces\n"
       "dravex-kit pieces --help tells more\n"},
      {{"frobnicate", t},
       "dravex-kit: unknown command 'frobnicate'\n"
       "Usage: dravex-kit COMMAND ARGUMENTS\n"
       "dravex-kit --help tells more\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    const ProcessResult run = Kit(c.arguments);
    EXPECT_EQ(run.exit_code, 64) << line;
    EXPECT_EQ(run.err, c.err) << line;
    EXPECT_EQ(run.out, "") << line;
  }
  EXPECT_TRUE(fs::is_empty(dir_.path())) << "a refused command line wrote a file";
}

// Options may come before, between or after the arguments, their value
// after a blank or after '='; "--" makes the words after it arguments, even
// those that look like options.
TEST_F(KitRun, OptionsGoAnywhere) {
  const std::string t = dir_ / "t.bmp";
  fs::copy_file(DRAVEX_SOURCE_DIR "/examples/template.bmp", t);
  const std::string m1 = dir_ / "m1.bmp", m2 = dir_ / "m2.bmp", m3 = dir_ / "m3.bmp",
                    m4 = dir_ / "m4.bmp", m5 = dir_ / "m5=.bmp";
  const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
      {m1, {"check", t, "--map", m1}},
      {m2, {"check", "--map", m2, t}},
      {m3, {"check", "--force", t, "--map", m3}},
      {m4, {"check", "--map", m4, "--", t}},
      {m5, {"check", "--map=" + m5, t}},
  };
  const ProcessResult first = Kit(lines[0].second);
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  for (const auto& [map, line] : lines) {
    const ProcessResult run = map == m1 ? first : Kit(line);
    EXPECT_EQ(run.exit_code, 0) << map;
    EXPECT_EQ(run.err, "") << map;
    EXPECT_EQ(run.out, first.out.substr(0, first.out.rfind("map: ")) + "map: " + map + "\n");
    EXPECT_EQ(ReadFile(map), ReadFile(m1)) << map;
  }

  // Names that begin with a dash, behind "--", from the folder they are in.
  ProcessOptions here;
  here.unfitted = true;  // the kit's lines as said
  here.cwd = dir_.path();
  fs::copy_file(t, dir_ / "--map");
  const ProcessResult dashed =
      RunProcess({DRAVEX_KIT_EXE, "check", "--map", "-m.bmp", "--", "--map"}, here);
  EXPECT_EQ(dashed.exit_code, 0) << dashed.out << dashed.err;
  EXPECT_EQ(dashed.out.find("template: --map\n"), 0u) << dashed.out;
  EXPECT_EQ(ReadFile(dir_ / "-m.bmp"), ReadFile(m1));
  const ProcessResult guide = RunProcess({DRAVEX_KIT_EXE, "guide", "--", "--force"}, here);
  EXPECT_EQ(guide.exit_code, 0) << guide.err;
  EXPECT_EQ(ReadFile(dir_ / "--force"), ReadFile(t));
}

// No command writes over a file that exists unless --force is given: one
// line names it, exit 1, decided before anything is read, nothing written or
// left behind. A dangling symbolic link holds its name too. With --force,
// first or last on the line, the file is replaced.
TEST_F(KitRun, ExistingOutputIsRefusedUnlessForced) {
  const std::string skin = CutSkin();
  const std::string t = dir_ / "skin.bmp", o = dir_ / "out/o.bmp";
  fs::create_directory(dir_ / "empty");
  struct Case {
    std::string command;
    std::vector<std::string> refused;  // with inputs that could not be read
    std::vector<std::string> forced;   // less the --force
  };
  const Case cases[] = {
      {"guide", {"guide", o}, {"guide", o}},
      {"pack", {"pack", dir_ / "empty", o}, {"pack", skin, o}},
      {"check", {"check", dir_ / "none.bmp", "--map", o}, {"check", t, "--map", o}},
  };
  const Bytes old(58, 0x77);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    for (const bool dangling : {false, true}) {
      fs::remove_all(dir_ / "out");
      fs::create_directory(dir_ / "out");
      if (dangling) {
        fs::create_symlink(dir_ / "nowhere.bmp", o);
      } else {
        WriteFile(o, old);
      }
      const ProcessResult run = Kit(c.refused);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err,
                "dravex-kit " + c.command + ": " + o + std::string(kExpectedExistsRefusal) + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(Listing(dir_ / "out"), std::set<std::string>{"o.bmp"});
      EXPECT_EQ(fs::is_symlink(o), dangling);
      if (!dangling) {
        EXPECT_EQ(ReadFile(o), old);
      }
    }
    for (const bool first : {true, false}) {
      WriteFile(o, old);
      std::vector<std::string> forced = c.forced;
      forced.insert(first ? forced.begin() + 1 : forced.end(), "--force");
      const ProcessResult run = Kit(forced);
      EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(Listing(dir_ / "out"), std::set<std::string>{"o.bmp"});
      EXPECT_EQ(LoadPicture(o).Width(), kTemplateWidth);
      if (c.command == "guide") {
        EXPECT_EQ(ReadFile(o), ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));
      }
    }
  }
}

// A file that --force replaces keeps its permission bits; one that no one
// may write is refused, with the save's own message, and stays as it was.
TEST_F(KitRun, AForcedFileKeepsItsPermissionBits) {
  struct Case {
    int mode;
    bool refused;
  };
  const std::string o = dir_ / "o.bmp";
  const Bytes old(58, 0x77);
  for (const Case c : {Case{0600, false}, Case{0640, false}, Case{0755, false}, Case{0444, true}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.mode);
    fs::remove(o);
    WriteFile(o, old);
    ASSERT_EQ(chmod(o.c_str(), static_cast<mode_t>(c.mode)), 0);
    const ProcessResult run = Kit({"guide", o, "--force"});
    if (c.refused) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, "dravex-kit guide: Cannot create file " + o + "\n");
      EXPECT_EQ(ReadFile(o), old);
    } else {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(ReadFile(o), ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));
    }
    EXPECT_EQ(PermissionBits(o), c.mode);
    EXPECT_EQ(Listing(dir_.path()), std::set<std::string>{"o.bmp"});
  }
}

// Not even with --force does a command write over a file it reads (cut's
// template or folder file), by whatever name it is given: a hard link, a
// symbolic link, another spelling of its path; nor are pack's two outputs
// one file by two spellings, whether or not it exists yet (its folder by
// identity, its name but for letter case). One line names the file and what
// it is, exit 1, and the command writes nothing.
TEST_F(KitRun, NoCommandWritesOverAFileItReads) {
  const std::string skin = CutSkin();
  const std::string t = dir_ / "skin.bmp", piece = skin + "/basic_interface/arw_up.bmp";
  fs::create_hard_link(t, dir_ / "hard.bmp");
  fs::create_symlink(t, dir_ / "soft.bmp");
  fs::create_hard_link(piece, dir_ / "piece_hard.bmp");
  fs::create_symlink(piece, dir_ / "piece_soft.bmp");
  fs::create_directory(dir_ / "sub");
  fs::create_directory_symlink(dir_.path(), dir_ / "linked");
  // A folder file that is a piece of the folder it names.
  const std::string named_skin = dir_ / "named", folder_piece = named_skin + "/btn_ok.bmp";
  fs::create_directory(named_skin);
  WriteFile(folder_piece, Bytes(named_skin.begin(), named_skin.end()));
  fs::create_hard_link(folder_piece, dir_ / "folder_hard.txt");
  const std::string n = dir_ / "n.bmp";
  const std::string relative_n = fs::relative(n, fs::current_path()).string();
  const std::string one_file = " name one file; nothing written\n";
  const std::string cut_over = " is the piece basic_interface/arw_up.bmp of " + skin +
                               ", which the cut would write over; " + "nothing written\n";
  const std::string template_is = " is the template being checked; nothing written\n";
  const std::string arw_up_is =
      " is basic_interface/arw_up.bmp of the skin being packed; nothing written\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
    bool forced_too = true;  // the command takes --force
  };
  const Case cases[] = {
      {{"cut", piece, skin}, "dravex-kit cut: " + piece + cut_over, false},
      {{"cut", dir_ / "piece_hard.bmp", skin},
       "dravex-kit cut: " + dir_ / "piece_hard.bmp" + cut_over,
       false},
      {{"cut", dir_ / "piece_soft.bmp", skin},
       "dravex-kit cut: " + dir_ / "piece_soft.bmp" + cut_over,
       false},
      {{"cut", t, "--folder-file", folder_piece},
       "dravex-kit cut: " + folder_piece + " is the piece btn_ok.bmp of " + named_skin +
           ", which the cut would write over; nothing written\n",
       false},
      {{"cut", t, "--folder-file", dir_ / "folder_hard.txt"},
       "dravex-kit cut: " + dir_ / "folder_hard.txt" + " is the piece btn_ok.bmp of " + named_skin +
           ", which the cut would write over; nothing written\n",
       false},
      {{"pack", skin, n, "--map", dir_ / "./n.bmp"},
       "dravex-kit pack: " + n + " and the map " + dir_ / "./n.bmp" + one_file},
      {{"pack", skin, n, "--map", dir_ / "sub/../n.bmp"},
       "dravex-kit pack: " + n + " and the map " + dir_ / "sub/../n.bmp" + one_file},
      {{"pack", skin, n, "--map", dir_ / "linked/n.bmp"},
       "dravex-kit pack: " + n + " and the map " + dir_ / "linked/n.bmp" + one_file},
      {{"pack", skin, n, "--map", dir_ / "N.BMP"},
       "dravex-kit pack: " + n + " and the map " + dir_ / "N.BMP" + one_file},
      {{"pack", skin, relative_n, "--map", n},
       "dravex-kit pack: " + relative_n + " and the map " + n + one_file},
      {{"check", t, "--map", dir_ / "hard.bmp"},
       "dravex-kit check: " + dir_ / "hard.bmp" + template_is},
      {{"check", t, "--map", dir_ / "soft.bmp"},
       "dravex-kit check: " + dir_ / "soft.bmp" + template_is},
      {{"check", t, "--map", dir_ / "./skin.bmp"},
       "dravex-kit check: " + dir_ / "./skin.bmp" + template_is},
      {{"pack", skin, dir_ / "piece_hard.bmp"},
       "dravex-kit pack: " + dir_ / "piece_hard.bmp" + arw_up_is},
      {{"pack", skin, dir_ / "piece_soft.bmp"},
       "dravex-kit pack: " + dir_ / "piece_soft.bmp" + arw_up_is},
      {{"pack", skin, skin + "/./btn_ok.bmp"},
       "dravex-kit pack: " + skin +
           "/./btn_ok.bmp is btn_ok.bmp of the skin being packed; "
           "nothing written\n"},
  };
  const Bytes template_bytes = ReadFile(t), piece_bytes = ReadFile(piece);
  const Bytes folder_piece_bytes = ReadFile(folder_piece);
  const std::set<std::string> listing = Listing(dir_.path()), pieces = Listing(skin);
  for (const Case& c : cases) {
    for (const bool force : {false, true}) {
      if (force && !c.forced_too) continue;
      std::vector<std::string> arguments = c.arguments;
      if (force) arguments.push_back("--force");
      const ProcessResult run = Kit(arguments);
      EXPECT_EQ(run.exit_code, 1) << c.err;
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_EQ(ReadFile(t), template_bytes);
  EXPECT_EQ(ReadFile(piece), piece_bytes);
  EXPECT_EQ(ReadFile(folder_piece), folder_piece_bytes);
  EXPECT_EQ(Listing(dir_.path()), listing);
  EXPECT_EQ(Listing(skin), pieces);
  EXPECT_EQ(Listing(named_skin), std::set<std::string>{"btn_ok.bmp"});

  // pack's two outputs that share only their folder or only their file name
  // are two files: both written.
  fs::create_directories(dir_ / "apart/a");
  fs::create_directories(dir_ / "apart/b");
  ASSERT_EQ(Kit({"pack", skin, dir_ / "apart/alone.bmp"}).exit_code, 0);
  const Bytes packed = ReadFile(dir_ / "apart/alone.bmp");
  struct Apart {
    std::string out, map;
  } const apart[] = {
      {dir_ / "apart/a/n.bmp", dir_ / "apart/b/n.bmp"},
      {dir_ / "apart/a/n.bmp", dir_ / "apart/a/m.bmp"},
  };
  for (const Apart& c : apart) {
    SCOPED_TRACE(c.map);
    fs::remove(c.out);
    fs::remove(c.map);
    const ProcessResult run = Kit({"pack", skin, c.out, "--map", c.map});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(c.out), packed);
    EXPECT_EQ(LoadPicture(c.map).Width(), kTemplateWidth);
    EXPECT_NE(ReadFile(c.map), packed);
  }
}

// A link to the new template's name made while nothing has it is a name of
// the template that the comparison of pack's two outputs cannot know: the
// last guard keeps the map off the template once it is written, with its
// own line; the template is whole and the link stays.
TEST_F(KitRun, PackKeepsItsMapOffTheTemplateItWrote) {
  const std::string skin = CutSkin();
  const std::string n = dir_ / "n.bmp", link = dir_ / "link.bmp";
  fs::create_symlink("n.bmp", link);
  const ProcessResult run = Kit({"pack", skin, n, "--map", link, "--force"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dravex-kit pack: the map " + link + " is " + n +
                         ", just written; the map is not written\n");
  EXPECT_EQ(run.out, "198 pieces packed into " + n + "\n");
  EXPECT_TRUE(fs::is_symlink(link));
  // The template whole, as pack writes it without a map.
  ASSERT_EQ(Kit({"pack", skin, dir_ / "p.bmp"}).exit_code, 0);
  EXPECT_EQ(ReadFile(n), ReadFile(dir_ / "p.bmp"));
}

// An output that cannot be made says why in the author's words after the
// system's own text: the folder is missing, a file stands where a folder
// should, a folder has the name.
TEST_F(KitRun, AnOutputNotWrittenSaysWhy) {
  const std::string skin = CutSkin();
  WriteFile(dir_ / "file", {});
  fs::create_directory(dir_ / "a folder");
  struct Case {
    std::vector<std::string> line;
    std::string start, end;
  } const cases[] = {
      {{"guide", dir_ / "nodir/g.bmp"},
       "dravex-kit guide: Cannot create file " + dir_ / "nodir/g.bmp" + ": ",
       "; " + dir_ / "nodir" + " does not exist\n"},
      {{"guide", dir_ / "file/g.bmp"},
       "dravex-kit guide: Cannot create file " + dir_ / "file/g.bmp" + ": ",
       "; " + dir_ / "file" + " is a file, not a folder\n"},
      {{"guide", dir_ / "a folder", "--force"},
       "dravex-kit guide: Cannot create file " + dir_ / "a folder",
       "; " + dir_ / "a folder" + " is a folder\n"},
      {{"pack", skin, dir_ / "nodir/t.bmp"},
       "dravex-kit pack: Cannot create file " + dir_ / "nodir/t.bmp" + ": ",
       "; " + dir_ / "nodir" + " does not exist; nothing written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line[1]);
    const ProcessResult run = Kit(c.line);
    EXPECT_EQ(run.exit_code, 1);
    ExpectFramed(run.err, c.start, c.end);
  }
}

// A full disk is said in words, naming the file, or for a cut the skin folder
// and the piece it could not take. Each run has a disk of its own, a small
// memory disk mounted where only that run sees it.
TEST_F(KitRun, AFullDiskIsSaidInWords) {
  const char* const kOnAFullDisk =
      "mount -t tmpfs -o size=64k dravex-full \"$1\" || exit 99; cd \"$1\" && shift && exec \"$@\"";
  const std::string disk = dir_ / "disk";
  fs::create_directory(disk);
  if (RunProcess({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", kOnAFullDisk, "sh", disk, "true"})
          .exit_code != 0) {
    GTEST_SKIP() << "no disk of its own can be mounted here (unshare -rm, a user and mount "
                    "namespace, is not allowed)";
  }
  const std::string skin = CutSkin();
  const std::string t = dir_ / "skin.bmp";
  struct Case {
    std::vector<std::string> line;
    std::string out_start, out_end, err_start, err_end;
  } const cases[] = {
      {{"guide", "g.bmp"},
       "",
       "",
       "dravex-kit guide: g.bmp: not written: Stream write error: ",
       "; the disk is full\n"},
      {{"pack", skin, "p.bmp"},
       "",
       "",
       "dravex-kit pack: p.bmp: not written: Stream write error: ",
       "; the disk is full; nothing written\n"},
      {{"check", t, "--map", "m.bmp"},
       "template: ",
       "\n",
       "dravex-kit check: m.bmp: not written: Stream write error: ",
       "; the disk is full\n"},
      {{"cut", t, "cut"},
       "Exception EWriteError in module dravex-kit at ",
       "; the disk is full\r\n",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line[0]);
    std::vector<std::string> argv = {"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                                     kOnAFullDisk,       "sh",  disk,      DRAVEX_KIT_EXE};
    argv.insert(argv.end(), c.line.begin(), c.line.end());
    ProcessOptions options;
    options.unfitted = true;  // the kit's lines as said
    const ProcessResult run = RunProcess(argv, options);
    EXPECT_EQ(run.exit_code, 1);
    ExpectFramed(run.out, c.out_start, c.out_end);
    ExpectFramed(run.err, c.err_start, c.err_end);
    if (c.line[0] == "cut") {
      EXPECT_NE(run.out.find("\r\nthe skin folder " + disk + "/cut cannot take "),
                std::string::npos)
          << run.out;
    }
  }
  EXPECT_TRUE(fs::is_empty(disk));
}

// A skin folder that cannot be made: dravex's report, then one line naming
// the folder as it resolved and where its name was read from.
TEST_F(KitRun, CutNamesTheSkinFolderThatCannotBeMade) {
  const std::string t = dir_ / "t.bmp";
  fs::copy_file(DRAVEX_SOURCE_DIR "/examples/template.bmp", t);
  WriteFile(dir_ / "typo.txt", Bytes{'t', 'y', 'p', 'o', '/', 's', 'k', 'i', 'n', '\n'});
  WriteFile(dir_ / "file", {});
  const std::string percent = "%HOME%/skin";
  WriteFile(dir_ / "percent.txt", Bytes(percent.begin(), percent.end()));
  // Percent signs that hold no name between them.
  const std::string doubled = dir_ / "a%%b%%c/skin";
  WriteFile(dir_ / "doubled.txt", Bytes(doubled.begin(), doubled.end()));
  struct Case {
    std::vector<std::string> line;
    std::string cwd, last;
  } const cases[] = {
      {{"cut", t, dir_ / "nodir/skin"},
       "",
       "the skin folder " + dir_ / "nodir/skin" + " cannot be made: " + dir_ / "nodir" +
           " does not exist\r\n"},
      {{"cut", t, dir_ / "file"},
       "",
       "the skin folder " + dir_ / "file" + " cannot be used: it is a file, not a folder\r\n"},
      {{"cut", t, "--folder-file", "typo.txt"},
       dir_.path(),
       "the skin folder " + dir_ / "typo/skin" + ", read from " + dir_ / "typo.txt" +
           ", cannot be made: " + dir_ / "typo" + " does not exist\r\n"},
      {{"cut", t, "--folder-file", dir_ / "percent.txt"},
       "",
       "the skin folder " + fs::current_path().string() + "/%HOME%/skin, read from " +
           dir_ / "percent.txt" + ", cannot be made: " + fs::current_path().string() +
           "/%HOME% does not exist (a %NAME% in it is not expanded: write the folder's whole "
           "path)\r\n"},
      {{"cut", t, "--folder-file", dir_ / "doubled.txt"},
       "",
       "the skin folder " + dir_ / "a%%b%%c/skin" + ", read from " + dir_ / "doubled.txt" +
           ", cannot be made: " + dir_ / "a%%b%%c" + " does not exist\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.back());
    std::vector<std::string> argv = c.line;
    argv.insert(argv.begin(), DRAVEX_KIT_EXE);
    ProcessOptions options;
    options.unfitted = true;  // the kit's lines as said
    options.cwd = c.cwd;
    const ProcessResult run = RunProcess(argv, options);
    EXPECT_EQ(run.exit_code, 1);
    ASSERT_TRUE(ParseReport(run.out)) << run.out;
    ExpectFramed(run.out, "", c.last);
  }
  EXPECT_FALSE(Exists(dir_ / "typo"));
}

// The map is written only where a name for it is given: an empty value is no map.
TEST_F(KitRun, CheckWritesTheMapOnlyToANameGiven) {
  const std::string t = dir_ / "t.bmp";
  fs::copy_file(DRAVEX_SOURCE_DIR "/examples/template.bmp", t);
  const ProcessResult plain = Kit({"check", t});
  EXPECT_EQ(plain.exit_code, 0) << plain.out;
  const ProcessResult empty = Kit({"check", t, "--map", ""});
  EXPECT_EQ(empty.exit_code, plain.exit_code);
  EXPECT_EQ(empty.out, plain.out);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
  const ProcessResult mapped = Kit({"check", t, "--map", dir_ / "m.bmp"});
  EXPECT_EQ(mapped.exit_code, plain.exit_code);
  EXPECT_EQ(mapped.out, plain.out + "map: " + dir_ / "m.bmp" + "\n");
  EXPECT_EQ(LoadPicture(dir_ / "m.bmp").Width(), kTemplateWidth);
}

// A map that cannot be written is one line on standard error, check's and
// pack's alike, and exit status 1; the template pack wrote stays.
TEST_F(KitRun, AMapNotWrittenIsOneLineOnStandardError) {
  const std::string t = dir_ / "t.bmp";
  fs::copy_file(DRAVEX_SOURCE_DIR "/examples/template.bmp", t);
  const std::string skin = CutSkin();
  const std::string map = dir_ / "nodir/m.html";
  // The system's own text stands between the two; its words differ from
  // system to system.
  struct Case {
    std::vector<std::string> line;
    std::string start, end;
  } const cases[] = {
      {{"check", t, "--map", map},
       "dravex-kit check: " + map + ": not written: Cannot create file " + map + ": ",
       "; " + dir_ / "nodir" + " does not exist\n"},
      {{"check", dir_ / "none.bmp", "--map", map},
       "dravex-kit check: " + map + ": not written: there is no picture to draw\n",
       ""},
      {{"pack", skin, dir_ / "packed.bmp", "--map", map},
       "dravex-kit pack: " + map + ": not written: Cannot create file " + map + ": ",
       "; " + dir_ / "nodir" + " does not exist\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Kit(c.line);
    EXPECT_EQ(run.exit_code, 1) << c.line[0];
    ExpectFramed(run.err, c.start, c.end);
    EXPECT_EQ(run.out.find("map: "), std::string::npos) << run.out;
  }
  EXPECT_TRUE(Exists(dir_ / "packed.bmp"));
}

// pieces prints the layout for scripts: a header line, then one line per
// piece in table order, its file name with ".bmp" and its folder apart, in
// LF line ends, nothing else.
TEST_F(KitRun, PiecesPrintsTheLayoutAsCsv) {
  const ProcessResult run = Kit({"pieces"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  ExpectLayoutCsv(run.out);

  // Every line is its entry of the table, the two parts of the name joined
  // again by the backslash.
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  const std::regex fields(
      "([a-z0-9_]+)\\.bmp,(|basic_interface),([0-9]+),([0-9]+),([0-9]+),([0-9]+)");
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_TRUE(std::getline(lines, line)) << e.Name;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, fields)) << line;
    std::string name = m[2].str();
    if (!name.empty()) name += '\\';
    EXPECT_EQ(name.append(m[1].str()), e.Name);
    EXPECT_EQ(std::stoi(m[3].str()), e.X) << line;
    EXPECT_EQ(std::stoi(m[4].str()), e.Y) << line;
    EXPECT_EQ(std::stoi(m[5].str()), e.Width) << line;
    EXPECT_EQ(std::stoi(m[6].str()), e.Height) << line;
  }
}

// Text that cannot be written is a command not done: exit status 1, and on
// standard error, where it can still be written, a line naming standard
// output and why, but none when what read it has gone (a pipe closed by its
// reader). What the command wrote to files stays, each file whole; a
// command with nothing to say is not failed by a stream that takes nothing.
TEST_F(KitRun, TextThatCannotBeWrittenEndsWithOne) {
  using Out = ProcessOptions::Stdout;
  using Err = ProcessOptions::Stderr;
  const std::string skin = CutSkin();
  fs::remove(skin + "/btn_ok.bmp");
  const std::string t = dir_ / "skin.bmp", cut = dir_ / "cut", packed = dir_ / "packed.bmp";
  const std::string full =
      "dravex-kit: standard output could not be written: No space left on device\n";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    Out out_to;
    Err err_to;
    int exit_code;
    std::string err;  // when standard error is the pipe
    std::string out;  // when standard output is the pipe
  };
  const std::string packed_line = "197 pieces packed into " + packed + ", with 1 problem\n";
  const Case cases[] = {
      {"pieces, full", {"pieces"}, Out::kFull, Err::kPipe, 1, full, ""},
      {"check, full", {"check", t}, Out::kFull, Err::kPipe, 1, full, ""},
      {"help, full", {"guide", "--help"}, Out::kFull, Err::kPipe, 1, full, ""},
      {"version, full", {"--version"}, Out::kFull, Err::kPipe, 1, full, ""},
      {"cut, full", {"cut", t, cut}, Out::kFull, Err::kPipe, 1, full, ""},
      {"pieces, closed",
       {"pieces"},
       Out::kClosed,
       Err::kPipe,
       1,
       "dravex-kit: standard output could not be written: Bad file descriptor\n",
       ""},
      {"pieces, reader gone", {"pieces"}, Out::kReaderGone, Err::kPipe, 1, "", ""},
      {"check, reader gone", {"check", t}, Out::kReaderGone, Err::kPipe, 1, "", ""},
      {"help, reader gone", {"guide", "--help"}, Out::kReaderGone, Err::kPipe, 1, "", ""},
      // pack's problems, on standard error alone: 2 when they are written.
      {"pack, errors full",
       {"pack", skin, packed, "--force"},
       Out::kPipe,
       Err::kFull,
       1,
       "",
       packed_line},
      {"pack, errors' reader gone",
       {"pack", skin, packed, "--force"},
       Out::kPipe,
       Err::kReaderGone,
       1,
       "",
       packed_line},
      {"a usage error, errors full", {"guide"}, Out::kPipe, Err::kFull, 1, "", ""},
      {"pack, as always",
       {"pack", skin, packed, "--force"},
       Out::kPipe,
       Err::kPipe,
       2,
       "btn_ok.bmp: missing\n",
       packed_line},
      {"help, as always", {"guide", "--help"}, Out::kPipe, Err::kPipe, 0, "", kGuideHelp},
      // Nothing to say: nothing fails.
      {"guide, full", {"guide", dir_ / "g.bmp", "--force"}, Out::kFull, Err::kFull, 0, "", ""},
      {"guide, reader gone",
       {"guide", dir_ / "g.bmp", "--force"},
       Out::kReaderGone,
       Err::kReaderGone,
       0,
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(cut);
    fs::remove(packed);
    ProcessOptions options;
    options.unfitted = true;  // the kit's lines as said
    options.stdout_mode = c.out_to;
    options.stderr_mode = c.err_to;
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), DRAVEX_KIT_EXE);
    const ProcessResult run = RunProcess(argv, options);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, c.out);
    if (c.arguments[0] == "cut") {
      // Every piece written, each whole: only the line that says so is lost.
      for (const LayoutEntry& e : SkinLayout) {
        ASSERT_EQ(ReadFile(PieceFile(cut, e.Name)),
                  ExpectedCutout(PositionColour, e.X, e.Y, e.Width, e.Height))
            << e.Name;
      }
    }
    if (c.arguments[0] == "pack") {
      EXPECT_EQ(LoadPicture(packed).Width(), kTemplateWidth);
    }
  }
  EXPECT_EQ(LoadPicture(dir_ / "g.bmp").Width(), kTemplateWidth);
}

// Both programs name the project's version, the one in the top CMakeLists.txt.
TEST_F(KitRun, VersionIsTheProjects) {
  const ProcessResult kit = Kit({"--version"});
  EXPECT_EQ(kit.exit_code, 0);
  EXPECT_EQ(kit.out, "dravex-kit (Dravex) 0.11 (" DRAVEX_SOURCE_COMMIT ")\n");
  const ProcessResult usage = RunProcess({DRAVEX_EXE});
  const std::string first_line = "Dravex  v0.11\r\n";
  EXPECT_EQ(usage.out.substr(0, first_line.size()), first_line);
}

TEST_F(KitRun, GuideIsTheBundledExample) {
  ASSERT_EQ(Kit({"guide", dir_ / "guide.bmp"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "guide.bmp"), ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));
  EXPECT_EQ(Kit({"guide", dir_ / "missing/guide.bmp"}).exit_code, 1);
}

// The build's check of the committed example passes on the guide the build
// made and fails on a copy with one byte changed.
TEST_F(KitRun, ExampleCheckCatchesAChangedByte) {
  auto check = [&](const std::string& expected) {
    return RunProcess({DRAVEX_CMAKE, "-DGENERATED=" DRAVEX_GENERATED_GUIDE,
                       "-DEXPECTED=" + expected, "-P", DRAVEX_COMPARE_GENERATED})
        .exit_code;
  };
  EXPECT_EQ(check(DRAVEX_SOURCE_DIR "/examples/template.bmp"), 0);
  Bytes changed = ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp");
  ASSERT_GT(changed.size(), 5000u);
  changed[5000] ^= 1;
  WriteFile(dir_ / "template.bmp", changed);
  EXPECT_NE(check(dir_ / "template.bmp"), 0);
}

// Packing a consistent skin and cutting the result gives the skin back, byte
// for byte; cutting a template and packing the pieces gives back every pixel
// some piece covers, and the guide's elsewhere.
TEST_F(KitRun, RoundTripsBothWays) {
  const std::string skin = CutSkin();
  const ProcessResult pack = Kit({"pack", skin, dir_ / "packed.bmp"});
  EXPECT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  ASSERT_EQ(Cut(dir_ / "packed.bmp", dir_ / "again").exit_code, 0);
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_EQ(ReadFile(PieceFile(dir_ / "again", e.Name)), ReadFile(PieceFile(skin, e.Name)))
        << e.Name;
  }

  const TBitmap packed = LoadPicture(dir_ / "packed.bmp");
  const TBitmap guide = kit::RenderGuide();
  for (int y = 0; y < kTemplateHeight; ++y) {
    for (int x = 0; x < kTemplateWidth; ++x) {
      const bool covered =
          std::any_of(SkinLayout.begin(), SkinLayout.end(), [&](const LayoutEntry& e) {
            return x >= e.X && x < e.X + e.Width && y >= e.Y && y < e.Y + e.Height;
          });
      const Rgb want = covered ? PositionColour(x, y) : PixelAt(guide, x, y);
      ASSERT_EQ(PixelAt(packed, x, y), want) << x << "," << y;
    }
  }
}

TEST_F(KitRun, PackReadsEveryKindOfPieceFile) {
  const std::string skin = CutSkin();
  // btn_back as an 8-bit file of the same pixels' first colour: a flat piece.
  BmpFields flat;
  flat.width = 42;
  flat.height = 20;
  flat.bit_count = 8;
  flat.clr_used = 1;
  flat.colour_table = {10, 20, 30, 0};
  flat.pixels = Bytes(44 * 20, 0);
  WriteFile(skin + "/btn_back.bmp", BuildBmp(flat));
  const ProcessResult pack = Kit({"pack", skin, dir_ / "packed.bmp"});
  ASSERT_EQ(pack.exit_code, 0);
  EXPECT_EQ(pack.out, "198 pieces packed into " + dir_ / "packed.bmp" + "\n");
  const TBitmap packed = LoadPicture(dir_ / "packed.bmp");
  EXPECT_EQ(PixelAt(packed, 282, 779), (Colour{30, 20, 10}));
}

TEST_F(KitRun, EveryProblemIsOneLineAndTheTemplateIsWrittenAllTheSame) {
  const std::string skin = CutSkin();
  fs::remove(skin + "/btn_ok.bmp");
  WriteFile(skin + "/shop.bmp", Bmp24(10, 10, PositionColour));             // wrong size
  WriteFile(skin + "/colorchip.bmp", {'n', 'o', 't', ' ', 'b', 'm', 'p'});  // no BMP at all
  BmpFields png;
  png.width = 11;
  png.height = 11;
  png.compression = kCompressionPng;
  png.pixels = Bytes(16, 0);
  WriteFile(skin + "/basic_interface/arw_up.bmp", BuildBmp(png));  // a refused kind
  // A button inside the base window, and the second of the identical pair,
  // painted apart from their containers.
  WriteFile(skin + "/basic_interface/btn_status_off.bmp", Bmp24(30, 20, [](int, int) {
              return Rgb{1, 2, 3};
            }));
  Bytes twin = ReadFile(skin + "/basic_interface/dialog_resize.bmp");
  twin[54] ^= 0xFF;
  WriteFile(skin + "/basic_interface/dialog_resize.bmp", twin);

  const ProcessResult pack = Kit({"pack", skin, dir_ / "packed.bmp"});
  EXPECT_EQ(pack.exit_code, 2);
  EXPECT_EQ(pack.out, "194 pieces packed into " + dir_ / "packed.bmp" + ", with 6 problems\n");
  EXPECT_EQ(Lines(pack.err),
            (std::set<std::string>{
                "btn_ok.bmp: missing",
                "shop.bmp: 10 x 10 pixels, the piece is 24 x 24, skipped",
                "colorchip.bmp: not a readable BMP file (EReadError: Stream read error), skipped",
                "basic_interface/arw_up.bmp: not a readable BMP file (EInvalidGraphic: Bitmap "
                "image is not valid), skipped",
                "basic_interface/btn_status_off.bmp: differs from basic_interface/basewin_bg.bmp "
                "in 600 pixels; the pixels of basic_interface/basewin_bg.bmp are used",
                "btn_resize.bmp and basic_interface/dialog_resize.bmp differ in 1 pixels; the "
                "pixels of btn_resize.bmp are used",
            }));
  // Written all the same: the containers' pixels, the guide where a piece is
  // missing.
  const TBitmap packed = LoadPicture(dir_ / "packed.bmp");
  EXPECT_EQ(PixelAt(packed, 207, 678), PositionColour(207, 678));
  // Inside btn_ok: its guide fill, as the example template has it.
  EXPECT_EQ(PixelAt(packed, 300, 870), (Colour{245, 183, 160}));
}

// The map of pack: each piece with a problem marked as check marks a warned
// one, in the page with its problem lines as its notes, in the picture in
// yellow.
TEST_F(KitRun, PackMapMarksThePiecesWithProblems) {
  const std::string skin = CutSkin();
  fs::remove(skin + "/btn_ok.bmp");
  Bytes twin = ReadFile(skin + "/basic_interface/dialog_resize.bmp");
  twin[54] ^= 0xFF;
  WriteFile(skin + "/basic_interface/dialog_resize.bmp", twin);
  const ProcessResult page = Kit({"pack", skin, dir_ / "p.bmp", "--map", dir_ / "p.HTML"});
  EXPECT_EQ(page.exit_code, 2) << page.err;
  EXPECT_EQ(page.out, "197 pieces packed into " + dir_ / "p.bmp" +
                          ", with 2 problems; its map is " + dir_ / "p.HTML" + "\n");
  const Bytes bytes = ReadFile(dir_ / "p.HTML");
  const std::string text(bytes.begin(), bytes.end());
  // btn_ok (entry 20), and both twins (30 and 125), with their lines.
  const std::string twins =
      "\"btn_resize.bmp and basic_interface/dialog_resize.bmp differ in 1 "
      "pixels; the pixels of btn_resize.bmp are used\"";
  const std::vector<std::string> marked = {
      "\"name\":\"btn_ok.bmp\",\"file\":\"btn_ok.bmp\",\"folder\":\"\",\"x\":282,\"y\":867,"
      "\"width\":42,\"height\":20,\"state\":1,\"paint\":0,\"notes\":[\"btn_ok.bmp: missing\"]",
      "\"x\":321,\"y\":641,\"width\":13,\"height\":13,\"state\":1,\"paint\":0,\"notes\":[" + twins +
          "]",
  };
  for (const std::string& piece : marked) EXPECT_NE(text.find(piece), std::string::npos) << piece;
  std::size_t states[2] = {};
  for (std::size_t at = text.find("\"state\":"); at != std::string::npos;
       at = text.find("\"state\":", at + 1)) {
    ++states[text[at + 8] == '1'];
  }
  EXPECT_EQ(states[0], 195u);
  EXPECT_EQ(states[1], 3u);
  EXPECT_NE(text.find("<pre id=\"report\">skin: " + skin + "\n"), std::string::npos);

  ASSERT_EQ(Kit({"pack", skin, dir_ / "q.bmp", "--map", dir_ / "q.bmp.map"}).exit_code, 2);
  const TBitmap picture = LoadPicture(dir_ / "q.bmp.map");
  EXPECT_EQ(PixelAt(picture, 282, 867), (Colour{255, 200, 0}));  // btn_ok: a problem
  EXPECT_EQ(PixelAt(picture, 282, 845), (Colour{0, 200, 0}));    // btn_sell: none
  EXPECT_EQ(ReadFile(dir_ / "q.bmp"), ReadFile(dir_ / "p.bmp"));
}

// A page is kept as the picture is: an existing one is refused unless
// forced, before anything is written, and a file read never is one.
TEST_F(KitRun, ThePageFollowsTheRulesOfEveryOutput) {
  const std::string skin = CutSkin();
  const std::string t = dir_ / "skin.bmp", page = dir_ / "m.htm", o = dir_ / "o.bmp";
  const Bytes old(10, 'x');
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"check", t, "--map", page},
        std::vector<std::string>{"pack", skin, o, "--map", page}}) {
    SCOPED_TRACE(line[0]);
    WriteFile(page, old);
    const ProcessResult refused = Kit(line);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "dravex-kit " + line[0] + ": " + page + std::string(kExpectedExistsRefusal) + "\n");
    EXPECT_EQ(ReadFile(page), old);
    EXPECT_FALSE(Exists(o));
    std::vector<std::string> forced = line;
    forced.push_back("--force");
    const ProcessResult written = Kit(forced);
    EXPECT_EQ(written.exit_code, 0) << written.err;
    const Bytes bytes = ReadFile(page);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "<!DOCTYPE html>");
  }
  const ProcessResult piece = Kit({"pack", skin, o, "--force", "--map", skin + "/btn_ok.bmp"});
  EXPECT_EQ(piece.exit_code, 1);
  EXPECT_EQ(piece.err, "dravex-kit pack: " + skin +
                           "/btn_ok.bmp is btn_ok.bmp of the skin being packed; nothing written\n");
}

TEST_F(KitRun, PackWritesNothingWithoutASkinFolderOrAPlaceToWrite) {
  const ProcessResult no_skin = Kit({"pack", dir_ / "none", dir_ / "packed.bmp"});
  EXPECT_EQ(no_skin.exit_code, 1);
  EXPECT_NE(no_skin.err.find("is not a folder"), std::string::npos) << no_skin.err;
  EXPECT_FALSE(Exists(dir_ / "packed.bmp"));
  const std::string skin = CutSkin();
  EXPECT_EQ(Kit({"pack", skin, dir_ / "missing/packed.bmp"}).exit_code, 1);
}

// A template of a kind dravex refuses: an embedded PNG.
Bytes RefusedKindTemplate() {
  BmpFields png;
  png.compression = kCompressionPng;
  png.pixels = Bytes(16, 0);
  return BuildBmp(png);
}

// An 8-bit template of the full size with no pixel data at all: every row
// comes out as colour 0.
Bytes EightBitWithoutPixels() {
  BmpFields eight;
  eight.width = kTemplateWidth;
  eight.height = kTemplateHeight;
  eight.bit_count = 8;
  eight.colour_table = Bytes(1024, 0x40);
  return BuildBmp(eight);
}

// check says what dravex then does: whether it completes, and if not, at
// which entry it stops and why.
TEST_F(KitRun, CheckAgreesWithWhatDravexDoes) {
  struct Case {
    const char* name;
    Bytes file;
    bool warns = false;  // check's warning lines, and its exit 2 where the run completes
  };
  const Case cases[] = {
      {"complete", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour)},
      // No pixel data at all: every row comes out as colour 0, which check warns of.
      {"8-bit", EightBitWithoutPixels(), true},
      {"larger", Bmp24(700, 1100, PositionColour)},
      {"1050 rows", Bmp24(kTemplateWidth, 1050, PositionColour)},
      {"1070 rows", Bmp24(kTemplateWidth, 1070, PositionColour)},
      {"600 columns", Bmp24(600, kTemplateHeight, PositionColour)},
      {"tiny", Bmp24(5, 5, PositionColour)},
      {"refused kind", RefusedKindTemplate()},
      {"empty", {}},
      {"cut short", {'B', 'M', 0, 0}},
  };
  const std::regex stop(
      "dravex would stop at entry ([0-9]+), .*, after writing ([0-9]+) pieces: "
      "(E[A-Za-z]+): (.*)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "t.bmp", c.file);
    const ProcessResult check = Kit({"check", dir / "t.bmp"});
    const ProcessResult run = Cut(dir / "t.bmp", dir / "skin");
    EXPECT_EQ(check.exit_code, run.exit_code == 0 ? (c.warns ? 2 : 0) : 1) << check.out;
    EXPECT_EQ(check.out.find("\nwarning: ") != std::string::npos, c.warns) << check.out;
    std::size_t written = 0;
    for (const LayoutEntry& e : SkinLayout)
      written += Exists(PieceFile(dir / "skin", e.Name)) ? 1 : 0;
    std::smatch match;
    if (run.exit_code == 0) {
      EXPECT_NE(check.out.find(std::string(test::kExpectedWholeCutVerdict) + "\n"),
                std::string::npos);
      EXPECT_NE(check.out.find(std::string(test::kExpectedAllPiecesInside) + "\n"),
                std::string::npos);
    } else if (std::regex_search(check.out, match, stop)) {
      EXPECT_EQ(std::stoul(match[2].str()), written);
      EXPECT_EQ(std::stoul(match[1].str()), written + 1);
      // The same error as the run's report (appended: g++ 12 warns, wrongly, on
      // a literal put before a temporary string).
      EXPECT_NE(run.out.find(std::string("Exception ").append(match[3].str()).append(" ")),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(std::string("\n").append(match[4].str())), std::string::npos)
          << run.out;
    } else {
      EXPECT_NE(check.out.find("dravex would stop before the first piece, writing nothing: "),
                std::string::npos)
          << check.out;
      EXPECT_FALSE(Exists(dir / "skin"));
    }
  }
}

TEST_F(KitRun, CheckNamesTheKindAndSize) {
  BmpFields f;
  f.width = 700;
  f.height = -1100;
  f.bit_count = 16;
  f.compression = kCompressionBitFields;
  f.mask_block = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  // Every pixel there, so that nothing is missing to warn of.
  f.pixels = Bytes(700 * 2 * 1100, 0);
  WriteFile(dir_ / "t.bmp", BuildBmp(f));
  const ProcessResult check = Kit({"check", dir_ / "t.bmp"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_NE(check.out.find("kind: 16-bit with channel masks red F800, green 7E0, blue 1F, rows "
                           "stored top row first\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("size: 700 x 1100 pixels\n"), std::string::npos);
}

// Every file under a folder, by its path inside it, with its bytes.
std::map<std::string, Bytes> Tree(const std::string& folder) {
  std::map<std::string, Bytes> tree;
  if (!Exists(folder)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    tree[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : Bytes{};
  }
  return tree;
}

// The lines of check's report that are warnings, as check prints them.
std::string WarningLines(const std::string& check_out) {
  std::string warnings;
  std::istringstream in(check_out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("warning: ", 0) == 0) warnings += line + "\n";
  }
  return warnings;
}

// cut's line counts the pieces still to paint, not painted and partly
// painted together, while any are.
TEST_F(KitRun, CutCountsThePiecesStillToPaint) {
  TBitmap guide = kit::RenderGuide();
  guide.SaveToFile(dir_ / "guide.bmp");
  for (const LayoutEntry& e : SkinLayout) {
    const std::string_view name = e.Name;
    const int rows = name == "btn_ok" ? 0 : name == "btn_ok_a" ? 1 : e.Height;
    for (int y = e.Y; y < e.Y + rows; ++y) {
      for (int x = e.X; x < e.X + e.Width; ++x) SetPixel(guide, x, y, {1, 2, 3});
    }
  }
  guide.SaveToFile(dir_ / "painted.bmp");
  struct Case {
    std::string name, line;
  } const cases[] = {
      {"guide", "198 pieces written to " + dir_ / "guide" + ", 198 still to paint.\n"},
      {"painted", "198 pieces written to " + dir_ / "painted" + ", 2 still to paint.\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Kit({"cut", dir_ / (c.name + ".bmp"), dir_ / c.name});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, c.line);
    EXPECT_EQ(run.err, "");
  }
}

// A PNG template is checked and cut as its BMP twin is: the same pieces,
// the same counts.
TEST_F(KitRun, APngTemplateIsCheckedAndCutAsItsBmpTwin) {
  const TBitmap guide = kit::RenderGuide();
  const auto pixel = [&](int x, int y) { return PixelAt(guide, x, y); };
  WriteFile(dir_ / "t.png", Rgb8Png(kTemplateWidth, kTemplateHeight, pixel));
  guide.SaveToFile(dir_ / "t.bmp");
  const ProcessResult check = Kit({"check", dir_ / "t.png"});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_NE(check.out.find("\nkind: PNG, RGB, 8 bits a sample\n"), std::string::npos) << check.out;
  for (const char* name : {"t.png", "t.bmp"}) {
    const ProcessResult run = Kit({"cut", dir_ / name, dir_ / (std::string(name) + ".skin")});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "198 pieces written to " + dir_ / (std::string(name) + ".skin") +
                           ", 198 still to paint.\n");
  }
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_EQ(ReadFile(PieceFile(dir_ / "t.png.skin", e.Name)),
              ReadFile(PieceFile(dir_ / "t.bmp.skin", e.Name)))
        << e.Name;
  }
}

// The kit's own lines fit an 80-column console, broken between words, so
// that the console cuts none mid-word: check's findings and verdict, cut's
// and pack's lines, its errors. dravex's own report, in cut's output, stays
// as dravex prints it.
TEST_F(KitRun, TheKitsLinesFitTheConsole) {
  Bytes cut_short = Bmp24(kTemplateWidth, kTemplateHeight, PositionColour);
  cut_short.resize(54 + 2004 * 1000);
  WriteFile(dir_ / "eight.bmp", EightBitWithoutPixels());
  WriteFile(dir_ / "cut short.bmp", cut_short);
  WriteFile(dir_ / "rows.bmp", Bmp24(kTemplateWidth, 1050, PositionColour));
  WriteFile(dir_ / "columns.bmp", Bmp24(600, kTemplateHeight, PositionColour));
  const std::string skin = CutSkin();
  fs::remove(skin + "/btn_ok.bmp");
  WriteFile(dir_ / "exists.bmp", Bytes(58, 0x77));
  struct Case {
    std::vector<std::string> line;
    std::string said;  // a line as said, longer than the console
  } const cases[] = {
      {{"check", dir_ / "rows.bmp"}, "dravex would stop at entry "},
      {{"check", dir_ / "columns.bmp"}, "dravex would stop at entry "},
      {{"check", dir_ / "eight.bmp"}, "warning: "},
      {{"check", dir_ / "cut short.bmp"}, "warning: "},
      {{"cut", dir_ / "cut short.bmp", dir_ / "skin short"}, "warning: "},
      {{"cut", dir_ / "eight.bmp", dir_ / "skin eight"}, "warning: "},
      {{"pack", skin, dir_ / "packed.bmp", "--map", dir_ / "packed map.bmp"},
       " pieces packed into "},
      {{"guide", dir_ / "exists.bmp"}, "dravex-kit guide: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line[0] + " " + c.line[1]);
    std::vector<std::string> argv = c.line;
    argv.insert(argv.begin(), DRAVEX_KIT_EXE);
    const ProcessResult run = RunProcess(argv);
    bool broken = false;
    for (const std::string* text : {&run.out, &run.err}) {
      std::istringstream lines(*text);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(FitsTheConsole(line)) << line;
        if (line.rfind("  ", 0) == 0) broken = true;
      }
    }
    EXPECT_TRUE(broken) << run.out << run.err;
    // Joined again, the long line is whole, its words in their order.
    const std::string said = Unfitted(run.out) + Unfitted(run.err);
    const std::size_t at = said.find(c.said);
    ASSERT_NE(at, std::string::npos) << said;
    const std::size_t start =
        said.rfind('\n', at) == std::string::npos ? 0 : said.rfind('\n', at) + 1;
    EXPECT_GT(ConsoleColumns(said.substr(start, said.find('\n', start) - start)), kConsoleColumns)
        << said;
  }
}

// cut is dravex's cut, told about: check's warning lines first, then one
// line of what was written, or dravex's own report with the kit's name and
// location in it (and for a file that is no BMP, check's line of what it
// is); the same files on disk as dravex leaves, whether the run completes
// or stops, and the exit status of check.
TEST_F(KitRun, CutIsDravexsCutAfterChecksWarnings) {
  Bytes cut_short = Bmp24(kTemplateWidth, kTemplateHeight, PositionColour);
  cut_short.resize(54 + 2004 * 1000);  // the bottom 1000 of 1089 rows
  Bytes short_cut_short = Bmp24(kTemplateWidth, 1050, PositionColour);
  short_cut_short.resize(54 + 2004 * 1000);
  struct Case {
    const char* name;
    std::optional<Bytes> file;  // none: no template at all
    int exit_code;
    std::size_t warnings = 0;
    const char* skin = "skin";
    const char* kind = "";  // the line after the report, the test's folder for each @
  };
  const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1};
  // Photoshop files of the template's size: read, saved without the
  // merged picture, and in a mode dravex does not read.
  PsdFile psd;
  psd.header = {1, 3, kTemplateHeight, kTemplateWidth, 8, kPsdRgb};
  psd.planes.assign(3, Bytes(std::size_t{kTemplateWidth} * kTemplateHeight, 128));
  PsdFile no_merged = psd;
  no_merged.resources = {{1057, VersionInfo(false), ""}};
  PsdFile cmyk = psd;
  cmyk.header.channels = 4;
  cmyk.header.mode = kPsdCmyk;
  cmyk.planes.push_back(cmyk.planes.back());
  const Case cases[] = {
      {"complete", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour), 0},
      {"larger", Bmp24(700, 1100, PositionColour), 0},
      // No pixel data at all: every row comes out as colour 0.
      {"8-bit without pixels", EightBitWithoutPixels(), 2, 1},
      {"rows missing", cut_short, 2, 1},
      {"1050 rows", Bmp24(kTemplateWidth, 1050, PositionColour), 1},
      {"1050 rows and rows missing", short_cut_short, 1, 1},
      {"600 columns", Bmp24(600, kTemplateHeight, PositionColour), 1},
      {"refused kind", RefusedKindTemplate(), 1},
      {"empty", Bytes{}, 1, 0, "skin",
       "kind: an empty file: save the template again from your paint program\r\n"},
      {"a JPEG", jpeg, 1, 0, "skin",
       "kind: a JPEG picture, not a BMP, PNG, PSD, KRA or ORA file: save it from your paint "
       "program as PNG or BMP\r\n"},
      {"a Photoshop file", BuildPsd(psd), 0},
      // The reader's words: what to turn on, what to change.
      {"a Photoshop file without its merged picture", BuildPsd(no_merged), 1, 0, "skin",
       "kind: Photoshop (PSD), RGB, 8 bits a channel; saved without its merged picture: turn on "
       "Maximize PSD and PSB File Compatibility (Preferences > File Handling) and save again\r\n"},
      {"a CMYK Photoshop file", BuildPsd(cmyk), 1, 0, "skin",
       "kind: Photoshop (PSD), CMYK, 8 bits a channel; it is in CMYK mode, which dravex does not "
       "read: choose Image > Mode > RGB Color and save again\r\n"},
      {"missing", std::nullopt, 1},
      // A file that loads is not told of when the cut stops elsewhere.
      {"a Photoshop file, its skin folder's parent missing", BuildPsd(psd), 1, 0, "none/skin",
       "the skin folder @/kit/none/skin cannot be made: @/kit/none does not exist\r\n"},
      {"skin folder's parent missing", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour), 1, 0,
       "none/skin",
       "the skin folder @/kit/none/skin cannot be made: @/kit/none does not exist\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string t = dir / "t.bmp";
    if (c.file) WriteFile(t, *c.file);
    const std::string kit_skin = dir / ("kit/" + std::string(c.skin));
    const std::string dravex_skin = dir / ("dravex/" + std::string(c.skin));
    fs::create_directory(dir / "kit");
    fs::create_directory(dir / "dravex");
    const ProcessResult check = Kit({"check", t});
    const ProcessResult run = Cut(t, dravex_skin);
    const ProcessResult cut = Kit({"cut", t, kit_skin});
    EXPECT_EQ(cut.exit_code, c.exit_code) << cut.out;
    EXPECT_EQ(cut.err, "");
    const std::string warnings = WarningLines(check.out);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), c.warnings) << check.out;
    ASSERT_EQ(cut.out.substr(0, warnings.size()), warnings);
    const std::string last = cut.out.substr(warnings.size());
    if (run.exit_code == 0) {
      std::string with;
      if (c.warnings == 1) with = ", with 1 warning";
      if (c.warnings > 1) with = ", with " + std::to_string(c.warnings) + " warnings";
      EXPECT_EQ(last, "198 pieces written to " + kit_skin + with + ".\n");
    } else {
      // dravex's report, byte for byte, but for the program's name and its
      // location in it.
      const std::optional<Report> report = ParseReport(last), expected = ParseReport(run.out);
      ASSERT_TRUE(report) << last;
      ASSERT_TRUE(expected) << run.out;
      EXPECT_EQ(report->module, "dravex-kit");
      const std::string dravex_head = " in module dravex at " + expected->location + ".\n";
      std::string want = run.out;
      want.replace(want.find(dravex_head), dravex_head.size(),
                   " in module dravex-kit at " + report->location + ".\n");
      std::string kind = c.kind;
      for (std::size_t at; (at = kind.find('@')) != std::string::npos;) {
        kind.replace(at, 1, dir.path());
      }
      EXPECT_EQ(last, want + kind);
    }
    EXPECT_EQ(Tree(dir / "kit"), Tree(dir / "dravex"));
  }
}

// The skin folder read from a file instead, in every way an editor saves a
// line: the folder named, from the folder the kit runs in.
TEST_F(KitRun, CutReadsTheSkinFolderFromAFile) {
  WriteFile(dir_ / "t.bmp", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  ASSERT_EQ(Cut(dir_ / "t.bmp", dir_ / "expected").exit_code, 0);
  const std::map<std::string, Bytes> expected = Tree(dir_ / "expected");
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    Bytes file;
    std::string folder;
  };
  const Case cases[] = {
      {text("skin\n"), "skin"},
      {text("\xEF\xBB\xBF  \"pele ação\"  \r\n\r\nother\r\n"), "pele ação"},
      {text("\r\n\t \n 스킨 폴더\t\r\n"), "스킨 폴더"},
      {Bytes{0xFF, 0xFE, 'a', 0, 'b', 0, '\r', 0, '\n', 0}, "ab"},  // UTF-16LE
      // Not UTF-8, and a name is bytes here: the bytes as they are.
      {text("pele a\xE7\xE3o\r\n"), "pele a\xE7\xE3o"},
      {text("\"" + dir_ / "full path" + "\"\r\n"), dir_ / "full path"},
  };
  ProcessOptions here;
  here.unfitted = true;  // the kit's lines as said
  here.cwd = dir_.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    WriteFile(dir_ / "folder.txt", c.file);
    const ProcessResult run =
        RunProcess({DRAVEX_KIT_EXE, "cut", "t.bmp", "--folder-file", "folder.txt"}, here);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Shown whole: the file's relative folder is the current folder's.
    const std::string skin = c.folder[0] == '/' ? c.folder : dir_ / c.folder;
    EXPECT_EQ(run.out, "198 pieces written to " + skin + ".\n");
    EXPECT_EQ(Tree(skin), expected);
    fs::remove_all(skin);
  }
}

// A folder file that names no folder, or none that can be read: one line
// naming it, exit status 1, nothing written.
TEST_F(KitRun, CutWithoutAFolderInTheFileWritesNothing) {
  WriteFile(dir_ / "t.bmp", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  fs::create_directory(dir_ / "a folder");
  const std::string no_folder =
      "': write the skin folder's path into it with a text editor such as Notepad\n";
  const std::string unreadable = "': write the skin folder's path into a text file of that name\n";
  struct Case {
    std::string name;
    std::optional<std::string> text;  // none: not written
    std::string err;
  };
  const Case cases[] = {
      {"empty.txt", "", "no skin folder in '" + dir_ / "empty.txt" + no_folder},
      {"blank.txt", "\xEF\xBB\xBF \t\r\n\r\n  \r\n",
       "no skin folder in '" + dir_ / "blank.txt" + no_folder},
      {"quotes.txt", "\"\"\r\n", "no skin folder in '" + dir_ / "quotes.txt" + no_folder},
      {"quote.txt", "\"\r\n", "no skin folder in '" + dir_ / "quote.txt" + no_folder},
      {"nul.txt", std::string("skin\0\r\n", 7),
       "'" + dir_ / "nul.txt" +
           "' holds a U+0000 character, which no folder's name has: save it again with a text "
           "editor such as Notepad, as UTF-8 or Unicode\n"},
      {"missing.txt", std::nullopt, "cannot read '" + dir_ / "missing.txt" + unreadable},
      {"a folder", std::nullopt, "cannot read '" + dir_ / "a folder" + unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) WriteFile(dir_ / c.name, Bytes(c.text->begin(), c.text->end()));
    const std::set<std::string> before = test::Listing(dir_.path());
    const ProcessResult run = Kit({"cut", dir_ / "t.bmp", "--folder-file", dir_ / c.name});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "dravex-kit cut: " + c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::Listing(dir_.path()), before);
    EXPECT_TRUE(fs::is_empty(dir_ / "a folder"));
  }
}

}  // namespace
}  // namespace dravex::test
