// Runs of the built tool in a temporary folder: what it prints, its exit
// code, and exactly what it leaves on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

using RunResult = ProcessResult;

struct RunOptions : ProcessOptions {
  std::string exe = DRAVEX_EXE;
};

RunOptions InFolder(const std::string& cwd) {
  RunOptions o;
  o.cwd = cwd;
  return o;
}
RunOptions AsExe(const std::string& exe) {
  RunOptions o;
  o.exe = exe;
  return o;
}
RunOptions StdoutClosed() {
  RunOptions o;
  o.stdout_mode = ProcessOptions::Stdout::kClosed;
  return o;
}
RunOptions StdoutFull() {
  RunOptions o;
  o.stdout_mode = ProcessOptions::Stdout::kFull;
  return o;
}
RunOptions FileSizeLimit(std::uint64_t bytes) {
  RunOptions o;
  o.file_size_limit = bytes;
  return o;
}
RunOptions AddressSpaceLimit(std::uint64_t bytes) {
  RunOptions o;
  o.address_space_limit = bytes;
  return o;
}

// Starts the tool with exactly these arguments.
RunResult RunTool(std::vector<std::string> arguments, const RunOptions& options = {}) {
  arguments.insert(arguments.begin(), options.exe);
  return RunProcess(arguments, options);
}

std::string ExeName() { return fs::path(DRAVEX_EXE).filename().string(); }

// The report with any location: KIND, then the second line as given.
void ExpectReport(const RunResult& run, const std::string& kind, const std::string& second_line,
                  const std::string& module = ExeName()) {
  test::ExpectReport(run, kind, second_line, module);
}

// Entries before `first_missing` (1-based) are written exactly; it and every
// later entry are absent.
void ExpectPiecesUpTo(const std::string& skin, std::size_t first_missing, const PixelFn& picture) {
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    const std::string file = PieceFile(skin, e.Name);
    if (i + 1 < first_missing) {
      ASSERT_TRUE(Exists(file)) << file;
      ASSERT_EQ(ReadFile(file), ExpectedCutout(picture, e.X, e.Y, e.Width, e.Height)) << file;
    } else {
      ASSERT_FALSE(Exists(file)) << file;
    }
  }
}

class ToolRun : public ::testing::Test {
 protected:
  // A template of the given size whose every pixel tells its position.
  std::string MakeTemplate(int width = kTemplateWidth, int height = kTemplateHeight,
                           bool top_down = false, const std::string& name = "template.bmp") {
    const std::string path = dir_ / name;
    WriteFile(path, Bmp24(width, height, PositionColour, top_down));
    return path;
  }
  std::string Skin() const { return dir_ / "skin"; }

  TempDir dir_;
};

// ------------------------------------------------------------ command line

TEST_F(ToolRun, FewerThanTwoArgumentsPrintTheUsage) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"x.bmp"}}) {
    const RunResult run = RunTool(arguments, InFolder(dir_.path()));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, kExpectedUsageText);
    EXPECT_TRUE(Listing(dir_.path()).empty());
  }
}

TEST_F(ToolRun, UsageThatCannotBeWrittenStillEndsWithOne) {
  EXPECT_EQ(RunTool({}, StdoutClosed()).exit_code, 1);
  EXPECT_EQ(RunTool({}, StdoutFull()).exit_code, 1);
}

// ------------------------------------------------------------ complete runs

TEST_F(ToolRun, CompleteRunWritesEveryPieceExactlyAndPrintsNothing) {
  const RunResult run = RunTool({MakeTemplate(), Skin()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  ExpectPiecesUpTo(Skin(), SkinLayout.size() + 1, PositionColour);
  EXPECT_EQ(Listing(Skin()).size(), 75u);  // 74 pieces and the subfolder
  EXPECT_EQ(Listing(Skin() + "/basic_interface").size(), 124u);
  // The identical pair holds the same pixels.
  EXPECT_EQ(ReadFile(Skin() + "/btn_resize.bmp"),
            ReadFile(Skin() + "/basic_interface/dialog_resize.bmp"));
}

TEST_F(ToolRun, SamePiecesWhateverTheRowOrderOrExtraSize) {
  struct Case {
    int width, height;
    bool top_down;
  };
  for (const Case c : {Case{kTemplateWidth, kTemplateHeight, true}, Case{700, 1200, false},
                       Case{700, 1100, true}}) {
    TempDir dir;
    const std::string template_path = dir / "t.bmp";
    WriteFile(template_path, Bmp24(c.width, c.height, PositionColour, c.top_down));
    const RunResult run = RunTool({template_path, dir / "skin", "third", "fourth"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    ExpectPiecesUpTo(dir / "skin", SkinLayout.size() + 1, PositionColour);
  }
}

TEST_F(ToolRun, RelativePathsResolveAgainstTheStartingFolder) {
  MakeTemplate(kTemplateWidth, kTemplateHeight, false, "rel.bmp");
  const RunResult run = RunTool({"rel.bmp", "skins/../myskin/"}, InFolder(dir_.path()));
  ASSERT_EQ(run.exit_code, 1) << "the parent skins/ is missing";
  fs::create_directory(dir_ / "skins");
  const RunResult again = RunTool({"rel.bmp", "skins/../myskin/"}, InFolder(dir_.path()));
  EXPECT_EQ(again.exit_code, 0) << again.out;
  ExpectPiecesUpTo(dir_ / "myskin", SkinLayout.size() + 1, PositionColour);
}

TEST_F(ToolRun, TemplateStoredUnderACutoutsNameIsReadFirst) {
  fs::create_directories(Skin() + "/basic_interface");
  const std::string inside = MakeTemplate(kTemplateWidth, kTemplateHeight, false,
                                          "skin/basic_interface/collection_bg.bmp");
  const RunResult run = RunTool({inside, Skin()});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  ExpectPiecesUpTo(Skin(), SkinLayout.size() + 1, PositionColour);
}

TEST_F(ToolRun, ExistingSkinKeepsOtherFilesAndLosesOldBytes) {
  fs::create_directories(Skin() + "/basic_interface");
  WriteFile(Skin() + "/readme.txt", {'h', 'i'});
  WriteFile(Skin() + "/basic_interface/other.bmp", {1, 2, 3});
  WriteFile(Skin() + "/btn_back.bmp", Bytes(50000, 0x11));  // longer than the new file
  const RunResult run = RunTool({MakeTemplate(), Skin()});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  ExpectPiecesUpTo(Skin(), SkinLayout.size() + 1, PositionColour);
  EXPECT_EQ(ReadFile(Skin() + "/readme.txt"), (Bytes{'h', 'i'}));
  EXPECT_EQ(ReadFile(Skin() + "/basic_interface/other.bmp"), (Bytes{1, 2, 3}));
  EXPECT_EQ(Listing(Skin()).size(), 76u);
}

TEST_F(ToolRun, LinkWithACutoutsNameIsReplacedNotWrittenThrough) {
  fs::create_directories(Skin());
  const Bytes outside(64, 0x42);
  WriteFile(dir_ / "outside.bmp", outside);
  fs::create_symlink(dir_ / "outside.bmp", Skin() + "/btn_back.bmp");
  const RunResult run = RunTool({MakeTemplate(), Skin()});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(ReadFile(dir_ / "outside.bmp"), outside);
  EXPECT_FALSE(fs::is_symlink(Skin() + "/btn_back.bmp"));
}

// ------------------------------------------------------------ bad templates

TEST_F(ToolRun, TemplateThatCannotBeOpened) {
  fs::create_directory(dir_ / "folder.bmp");
  const std::string cases[] = {dir_ / "missing.bmp", dir_ / "folder.bmp", ""};
  for (const std::string& path : cases) {
    const RunResult run = RunTool({path, Skin()});
    ExpectReport(run, "EFOpenError", "Cannot open file " + path + ".");
    EXPECT_FALSE(Exists(Skin()));
  }
  // A path ending in a full stop gets no second one.
  ExpectReport(RunTool({dir_ / "t.", Skin()}), "EFOpenError", "Cannot open file " + (dir_ / "t."));
}

TEST_F(ToolRun, BrokenTemplatesTouchNothing) {
  struct Case {
    Bytes file;
    std::string kind, message;
  };
  BmpFields planes;
  planes.planes = 2;
  BmpFields png;  // compression 5: embedded PNG data
  png.compression = kCompressionPng;
  png.pixels = Bytes(16, 0);
  BmpFields cut_table;  // an 8-bit file ending inside its colour table
  cut_table.bit_count = 8;
  cut_table.colour_table = Bytes(100, 0);
  const Case cases[] = {
      {{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "EInvalidGraphic",
       "Bitmap image is not valid."},
      {{'B', 'M', 1, 2, 3}, "EReadError", "Stream read error."},
      {BuildBmp(planes), "EInvalidGraphic", "Bitmap image is not valid."},
      {BuildBmp(png), "EInvalidGraphic", "Bitmap image is not valid."},
      {BuildBmp(cut_table), "EReadError", "Stream read error."},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "t.bmp", c.file);
    ExpectReport(RunTool({dir_ / "t.bmp", Skin()}), c.kind, c.message);
    EXPECT_FALSE(Exists(Skin()));
  }
}

// Whether this build, and so the tool it runs, has AddressSanitizer.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Allocation held to 512 MiB: by an address-space ceiling, or, since
// AddressSanitizer reserves terabytes of address space at start-up, by a
// sanitized tool's own allocator.
RunOptions AllocationLimit() {
  RunOptions options = AddressSpaceLimit(std::uint64_t{512} << 20);
  if (kAddressSanitizer) {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    options = RunOptions();
    options.environment = {{"ASAN_OPTIONS", std::string(inherited ? inherited : "") +
                                                ":allocator_may_return_null=1"
                                                ":max_allocation_size_mb=512"}};
  }
  return options;
}

TEST_F(ToolRun, AbsurdHeaderIsRefusedWithoutAllocating) {
  BmpFields huge;
  huge.width = 60000;
  huge.height = -60000;
  WriteFile(dir_ / "t.bmp", BuildBmp(huge));
  // Were the declared 10 GB asked for, the run would end "out of resources".
  ExpectReport(RunTool({dir_ / "t.bmp", Skin()}, AllocationLimit()), "EInvalidGraphic",
               "Bitmap image is not valid.");
  EXPECT_FALSE(Exists(Skin()));
}

TEST_F(ToolRun, MemoryThatCannotBeHadBelowTheCap) {
  // 16000 x 16000 at 24 bits is 768 MB: allowed, but more than the run may have.
  BmpFields large;
  large.width = 16000;
  large.height = 16000;
  WriteFile(dir_ / "t.bmp", BuildBmp(large));
  const RunResult run = RunTool({dir_ / "t.bmp", Skin()}, AllocationLimit());
  ExpectReport(run, "EOutOfResources", "Out of system resources.");
  // Like every report, it says where the failure arose.
  const std::optional<Report> report = ParseReport(run.out);
  ASSERT_TRUE(report);
  EXPECT_NE(report->location, "00000000");
  EXPECT_FALSE(Exists(Skin()));
}

TEST_F(ToolRun, OneEnormousRowIsReadInPartsOfTheBlock) {
  // 120 million pixels at 16 bits in a file of a few bytes: the 24-bit
  // picture (360 MB) fits under 512 MiB, but not beside a buffer of its
  // whole stored row (240 MB). The run gets as far as the first piece.
  BmpFields wide;
  wide.width = 120'000'000;
  wide.height = 1;
  wide.bit_count = 16;
  wide.pixels = Bytes(4096, 0x5A);
  WriteFile(dir_ / "t.bmp", BuildBmp(wide));
  ExpectReport(RunTool({dir_ / "t.bmp", Skin()}, AllocationLimit()), "EInvalidGraphicOperation",
               "Scan line index out of range.");
}

// ------------------------------------------------------------ runs that stop

TEST_F(ToolRun, ShortTemplatesStopAtTheFirstPieceBelowTheLastRow) {
  struct Case {
    int height;
    std::size_t stops_at;
  };
  for (const Case c : {Case{1050, 46}, Case{1070, 120}, Case{1088, 120}}) {
    TempDir dir;
    WriteFile(dir / "t.bmp", Bmp24(kTemplateWidth, c.height, PositionColour));
    const RunResult run = RunTool({dir / "t.bmp", dir / "skin"});
    ExpectReport(run, "EInvalidGraphicOperation", "Scan line index out of range.");
    ExpectPiecesUpTo(dir / "skin", c.stops_at, PositionColour);
  }
}

TEST_F(ToolRun, EmptyTemplateStopsAtTheFirstPiece) {
  WriteFile(dir_ / "t.bmp", {});
  ExpectReport(RunTool({dir_ / "t.bmp", Skin()}), "EInvalidGraphicOperation",
               "Scan line index out of range.");
  EXPECT_EQ(Listing(Skin()), std::set<std::string>{"basic_interface"});
}

TEST_F(ToolRun, NarrowTemplateStopsAtTheFirstPiecePastTheLastColumn) {
  // esc_01c (entry 39) is the first whose right edge lies past column 599.
  WriteFile(dir_ / "t.bmp", Bmp24(600, kTemplateHeight, PositionColour));
  ExpectReport(RunTool({dir_ / "t.bmp", Skin()}), "EInvalidGraphicOperation",
               "Scan line column out of range.");
  ExpectPiecesUpTo(Skin(), 39, PositionColour);
}

TEST_F(ToolRun, ReadOnlyCutoutStopsTheRunAndStaysAsItWas) {
  struct Case {
    std::size_t entry;  // 1-based
    std::string shown;
  };
  for (const Case& c : {Case{7, "btn_cancel.bmp"}, Case{75, "basic_interface/arw_up.bmp"}}) {
    TempDir dir;
    fs::create_directories(dir / "skin/basic_interface");
    const std::string file = PieceFile(dir / "skin", SkinLayout[c.entry - 1].Name);
    const Bytes old(123, 0x77);
    WriteFile(file, old);
    chmod(file.c_str(), 0444);
    WriteFile(dir / "t.bmp", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
    ExpectReport(RunTool({dir / "t.bmp", dir / "skin"}), "EFCreateError",
                 "Cannot create file " + c.shown + ".");
    EXPECT_EQ(ReadFile(file), old);
    for (std::size_t i = 0; i + 1 < c.entry; ++i) {
      EXPECT_TRUE(Exists(PieceFile(dir / "skin", SkinLayout[i].Name)));
    }
    EXPECT_FALSE(Exists(PieceFile(dir / "skin", SkinLayout[c.entry].Name)));
  }
}

// A piece that the cut replaces keeps its permission bits; one that no one
// may write stops the run there, as above, and stays as it was. A piece that
// holds the new bytes already is replaced all the same (a new file, read-only
// refused), as "existing files are replaced" promises: only the watch keeps
// equal pieces.
TEST_F(ToolRun, ReplacedPiecesKeepTheirPermissionBits) {
  struct Case {
    int mode;
    bool refused;
    bool equal = false;  // the old file holds the new piece's bytes
  };
  const auto inode = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_ino;
  };
  const LayoutEntry& e = SkinLayout[6];  // btn_cancel.bmp
  const Bytes piece = ExpectedCutout(PositionColour, e.X, e.Y, e.Width, e.Height);
  for (const Case c : {Case{0600, false}, Case{0640, false}, Case{0755, false}, Case{0444, true},
                       Case{0644, false, true}, Case{0444, true, true}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.mode << (c.equal ? ", equal" : ""));
    TempDir dir;
    fs::create_directories(dir / "skin/basic_interface");
    const std::string file = PieceFile(dir / "skin", e.Name);
    const Bytes old = c.equal ? piece : Bytes(123, 0x77);
    WriteFile(file, old);
    const ino_t before = inode(file);
    ASSERT_EQ(chmod(file.c_str(), static_cast<mode_t>(c.mode)), 0);
    WriteFile(dir / "t.bmp", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
    const RunResult run = RunTool({dir / "t.bmp", dir / "skin"});
    if (c.refused) {
      ExpectReport(run, "EFCreateError", "Cannot create file btn_cancel.bmp.");
      EXPECT_EQ(ReadFile(file), old);
      EXPECT_EQ(inode(file), before);
    } else {
      EXPECT_EQ(run.exit_code, 0) << run.out;
      EXPECT_EQ(ReadFile(file), piece);
      EXPECT_NE(inode(file), before);
    }
    EXPECT_EQ(PermissionBits(file), c.mode);
  }
}

TEST_F(ToolRun, CutoutThatCannotBeCreated) {
  // A folder where the first piece's file belongs.
  fs::create_directories(Skin() + "/btn_back.bmp");
  ExpectReport(RunTool({MakeTemplate(), Skin()}), "EFCreateError",
               "Cannot create file btn_back.bmp.");
  EXPECT_EQ(Listing(Skin()), (std::set<std::string>{"basic_interface", "btn_back.bmp"}));

  // A file where the subfolder belongs: the skin folder's own 74 are written.
  TempDir dir;
  fs::create_directories(dir / "skin");
  WriteFile(dir / "skin/basic_interface", {});
  WriteFile(dir / "t.bmp", Bmp24(kTemplateWidth, kTemplateHeight, PositionColour));
  ExpectReport(RunTool({dir / "t.bmp", dir / "skin"}), "EFCreateError",
               "Cannot create file basic_interface/arw_up.bmp.");
  EXPECT_EQ(Listing(dir / "skin").size(), 75u);
}

TEST_F(ToolRun, FolderWithoutWriteRightRefusesTheFirstPiece) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  fs::create_directories(Skin() + "/basic_interface");
  chmod(Skin().c_str(), 0555);
  ExpectReport(RunTool({MakeTemplate(), Skin()}), "EFCreateError",
               "Cannot create file btn_back.bmp.");
}

TEST_F(ToolRun, RefusedWriteIsAStreamWriteErrorAndLosesNoFile) {
  fs::create_directories(Skin());
  const Bytes old(100, 0x33);
  WriteFile(Skin() + "/btn_back.bmp", old);
  // 2614 bytes are needed for the first piece.
  const RunResult run = RunTool({MakeTemplate(), Skin()}, FileSizeLimit(2000));
  ExpectReport(run, "EWriteError", "Stream write error.");
  EXPECT_EQ(ReadFile(Skin() + "/btn_back.bmp"), old);
  EXPECT_EQ(Listing(Skin()), (std::set<std::string>{"basic_interface", "btn_back.bmp"}));
}

// ------------------------------------------------------------ unusable skin folder

TEST_F(ToolRun, UnusableSkinFolderWritesNothingAnywhere) {
  const std::string template_path = MakeTemplate();
  WriteFile(dir_ / "file", {});
  struct Case {
    std::string skin, message;
  };
  const bool root_had_it = Exists("/basic_interface");
  const Case cases[] = {
      {dir_ / "missing/skin", "System Error.  Code: 2.\r\nNo such file or directory."},
      {dir_ / "file", "System Error.  Code: 20.\r\nNot a directory."},
      {"", "System Error.  Code: 2.\r\nNo such file or directory."},
  };
  for (const Case& c : cases) {
    const RunResult run = RunTool({template_path, c.skin}, InFolder(dir_.path()));
    ExpectReport(run, "EOSError", c.message);
  }
  EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"file", "template.bmp"}));
  EXPECT_EQ(Exists("/basic_interface"), root_had_it);
}

// A skin folder that cannot be made is reported with the making's error, not
// with the entering's "No such file or directory".
TEST_F(ToolRun, SkinFolderThatCannotBeMadeReportsWhy) {
  const std::string parent = dir_ / "parent";
  fs::create_directory(parent);
  std::vector<std::string> argv;
  if (geteuid() == 0) {
    // Root may make folders anywhere; the run goes as the user nobody, for
    // whom the root-owned parent (mode 0755) refuses new entries.
    const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534",
                                                "--regid=65534", "--clear-groups"};
    std::vector<std::string> probe = as_nobody;
    probe.push_back("/bin/true");
    if (access(as_nobody[0].c_str(), X_OK) != 0 || RunProcess(probe).exit_code != 0) {
      GTEST_SKIP() << "running as root, and setpriv cannot run the tool as the user nobody";
    }
    argv = as_nobody;
    chmod(dir_.path().c_str(), 0755);
    chmod(parent.c_str(), 0755);
  } else {
    chmod(parent.c_str(), 0555);
  }
  // The tool and the template where that user can reach them.
  fs::copy_file(DRAVEX_EXE, dir_ / "dravex");
  chmod((dir_ / "dravex").c_str(), 0755);
  const std::string template_path = MakeTemplate();
  chmod(template_path.c_str(), 0644);
  argv.insert(argv.end(), {dir_ / "dravex", template_path, parent + "/skin"});

  test::ExpectReport(RunProcess(argv), "EOSError", "System Error.  Code: 13.\r\nPermission denied.",
                     "dravex");
  EXPECT_TRUE(Listing(parent).empty());
}

// ------------------------------------------------------------ the report

TEST_F(ToolRun, LongReportIsCutAfter1024Characters) {
  std::string path = dir_.path();
  while (path.size() < 1500) path += "/" + std::string(100, 'd');
  const RunResult run = RunTool({path, Skin()});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.out.size(), 1026u);
  EXPECT_EQ(run.out.substr(1024), "\r\n");
}

TEST_F(ToolRun, ReportNamesTheExecutableAsItIsCalled) {
  const std::string renamed = dir_ / "skincutter";
  fs::copy_file(DRAVEX_EXE, renamed);
  chmod(renamed.c_str(), 0755);
  test::ExpectReport(RunTool({dir_ / "none.bmp", Skin()}, AsExe(renamed)), "EFOpenError",
                     "Cannot open file " + (dir_ / "none.bmp") + ".", "skincutter");
  // The usage text keeps its fixed name.
  EXPECT_EQ(RunTool({}, AsExe(renamed)).out, kExpectedUsageText);
}

// Each kind of report resolves to the function that raised it and its source
// file.
TEST_F(ToolRun, LocationNamesTheRaisingFunctionAndSourceLine) {
  if (std::system("command -v addr2line >/dev/null 2>&1") != 0) GTEST_SKIP() << "no addr2line";
  for (const RaisingTemplate& t : WriteRaisingTemplates(dir_.path())) {
    SCOPED_TRACE(t.name);
    const RunResult run = RunTool({dir_ / t.name, dir_ / ("skin-" + t.name)});
    const std::string marker = " at ";
    const std::size_t at = run.out.find(marker);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string offset = run.out.substr(at + marker.size(), 8);
    const std::string command = "addr2line -f -C -e '" + std::string(DRAVEX_EXE) + "' 0x" + offset +
                                " > '" + (dir_ / "line.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes bytes = ReadFile(dir_ / "line.txt");
    ExpectResolvesTo(std::string(bytes.begin(), bytes.end()), t);
  }
}

}  // namespace
}  // namespace dravex::test
