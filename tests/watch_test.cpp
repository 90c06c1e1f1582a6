// dravex-kit watch as an author meets it: the real program started with a
// pipe on its standard output, the template saved the ways paint programs
// save it, and the skin folder looked at after each of the watch's lines.
// Every wait is for a line of the watch (or its end), with a hang guard.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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

// A hang guard only: every line comes within a few seconds.
constexpr std::chrono::minutes kGuard{2};

constexpr int kPieces = static_cast<int>(std::size(SkinLayout));

// Two templates that differ in every piece.
Rgb Inverted(int x, int y) {
  const Rgb c = PositionColour(x, y);
  return {static_cast<std::uint8_t>(~c.r), static_cast<std::uint8_t>(~c.g),
          static_cast<std::uint8_t>(~c.b)};
}

Bytes Template(const PixelFn& picture, int height = kTemplateHeight) {
  return Bmp24(kTemplateWidth, height, picture);
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    ASSERT_GT(put, 0);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// The write time moves on, the bytes stay: a save of the same picture.
void Touch(const std::string& path) {
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  timespec times[2] = {info.st_atim, info.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Where and when a piece's file was last put in place.
struct PieceStamp {
  ino_t inode;
  std::int64_t modified;
  bool operator==(const PieceStamp&) const = default;
};

std::map<std::string, PieceStamp> Stamps(const std::string& skin) {
  std::map<std::string, PieceStamp> stamps;
  for (const LayoutEntry& e : SkinLayout) {
    struct stat info {};
    const std::string path = PieceFile(skin, e.Name);
    if (stat(path.c_str(), &info) != 0) continue;
    stamps[path] = {info.st_ino,
                    std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
  }
  return stamps;
}

// Every piece of the skin folder as dravex cuts it from the picture.
void ExpectSkinOf(const std::string& skin, const PixelFn& picture) {
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_EQ(ReadFile(PieceFile(skin, e.Name)),
              ExpectedCutout(picture, e.X, e.Y, e.Width, e.Height))
        << e.Name;
  }
}

class Watch : public ::testing::Test {
 protected:
  void TearDown() override {
    if (watch_) {
      EXPECT_EQ(Stop(SIGINT), 0);
    }
  }

  // Starts the watch with these arguments after "watch".
  void Start(const std::vector<std::string>& arguments, const std::string& cwd = "",
             const std::string& exe = DRAVEX_KIT_EXE,
             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    ProcessOptions options;
    options.cwd = cwd;
    options.stdin_null = true;
    options.read_output = true;
    options.environment = environment;
    std::vector<std::string> argv{exe, "watch"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    watch_ = std::make_unique<BackgroundProcess>(argv, options);
  }

  // Starts it on t.bmp and skin in the test's folder and waits for its first
  // cut, of a template of `picture`.
  void StartOn(const PixelFn& picture) {
    WriteFile(template_, Template(picture));
    Start({template_, skin_});
    EXPECT_EQ(Header(), "watching " + template_ + ": each save is cut into " + skin_ +
                            "; Ctrl+C ends the watch");
    EXPECT_EQ(NextCut(), std::to_string(kPieces) + " pieces written");
  }

  std::string Header() {
    const std::optional<std::string> line = watch_->ReadLine(kGuard);
    return line ? *line : "(no line)";
  }

  // The next line, with the time of day in front of it checked and taken off.
  std::string Next() {
    const std::optional<std::string> line = watch_->ReadLine(kGuard);
    if (!line) return "(no line)";
    const bool timed = line->size() > 9 && std::isdigit((*line)[0]) && std::isdigit((*line)[1]) &&
                       (*line)[2] == ':' && std::isdigit((*line)[3]) && std::isdigit((*line)[4]) &&
                       (*line)[5] == ':' && std::isdigit((*line)[6]) && std::isdigit((*line)[7]) &&
                       (*line)[8] == ' ';
    EXPECT_TRUE(timed) << *line;
    return timed ? line->substr(9) : *line;
  }

  // The next line that is not the word of waiting, which a save written in
  // more than one step may or may not bring, as the polls fall.
  std::string NextCut() {
    for (;;) {
      const std::string line = Next();
      if (line != Waiting()) return line;
    }
  }

  std::string Waiting() const { return "waiting for the save of " + shown_ + " to end"; }

  // Every line up to the cut of a save that changes nothing: a mark that no
  // cut of the save before it is still to come.
  std::vector<std::string> LinesUpToAMark() {
    Touch(template_);
    std::vector<std::string> lines;
    for (std::string line; (line = NextCut()) != "0 pieces written, 198 unchanged";) {
      lines.push_back(line);
      if (line == "(no line)") break;
    }
    return lines;
  }

  int Stop(int signal) {
    watch_->Signal(signal);
    // The end of its output comes with its end.
    while (watch_->ReadLine(kGuard)) {
    }
    for (int waited = 0; waited < 12000; ++waited) {
      if (const std::optional<int> code = watch_->Ended()) {
        watch_.reset();
        return *code;
      }
      poll(nullptr, 0, 10);
    }
    ADD_FAILURE() << "the watch did not end within two minutes of its signal";
    const int code = watch_->Kill();
    watch_.reset();
    return code;
  }

  TempDir dir_;
  const std::string template_ = dir_ / "t.bmp";
  const std::string skin_ = dir_ / "skin";
  std::string shown_ = template_;  // the template as the command line names it
  std::unique_ptr<BackgroundProcess> watch_;
};

// Each way of saving gives exactly one cut, of the complete picture. The
// save in two halves waits between them for the watch to say that it waits,
// so that the watch has seen the half-written file, and must not cut it.
//
// The watch cuts a short file all the same once it has stayed unchanged for
// two seconds after its load, which comes at least half a second after the
// file last changed. A second half written within two seconds of the first
// is therefore always in time, however the polls fall; a test held up for
// longer (a loaded machine) has shown nothing, and makes the save again.
TEST_F(Watch, EverySaveStyleGivesOneCutOfTheCompletePicture) {
  const Bytes next = Template(Inverted);
  const std::size_t half = next.size() / 2;
  bool in_time = true;  // the save in two halves wrote its second half in time
  struct Style {
    const char* name;
    std::function<void()> save;
  };
  const Style styles[] = {
      {"written in place",
       [&] {
         const int fd = open(template_.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         WriteAll(fd, next.data(), next.size());
         close(fd);
       }},
      {"truncated, then written with a pause half-way through",
       [&] {
         const int fd = open(template_.c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(fd, 0);
         WriteAll(fd, next.data(), half);
         const auto first_half = std::chrono::steady_clock::now();
         EXPECT_EQ(Next(), Waiting());
         WriteAll(fd, next.data() + half, next.size() - half);
         in_time = std::chrono::steady_clock::now() - first_half < std::chrono::seconds(2);
         close(fd);
       }},
      {"written to a temporary file and renamed over",
       [&] {
         WriteFile(dir_ / "t.bmp.new", next);
         ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
       }},
      {"deleted and written anew",
       [&] {
         ASSERT_EQ(unlink(template_.c_str()), 0);
         WriteFile(template_, next);
       }},
  };
  for (const Style& style : styles) {
    SCOPED_TRACE(style.name);
    StartOn(PositionColour);
    style.save();
    for (int again = 0; !in_time && again < 5; ++again) {
      EXPECT_EQ(Stop(SIGINT), 0);
      fs::remove_all(skin_);
      StartOn(PositionColour);
      style.save();
    }
    ASSERT_TRUE(in_time) << "the test was held up for two seconds in each of six saves";
    EXPECT_EQ(NextCut(), std::to_string(kPieces) + " pieces written");
    ExpectSkinOf(skin_, Inverted);
    EXPECT_EQ(LinesUpToAMark(), std::vector<std::string>{});
    EXPECT_EQ(Stop(SIGINT), 0);
    fs::remove_all(skin_);
  }
}

// A save that changes one pixel rewrites the pieces holding it and no other:
// their files are new (another inode and write time), every other file is
// the one it was.
TEST_F(Watch, SaveRewritesOnlyThePiecesItChanges) {
  StartOn(PositionColour);
  const auto before = Stamps(skin_);
  ASSERT_EQ(before.size(), std::size(SkinLayout));
  // The first pixel of the first piece, and of every piece lying over it.
  const LayoutEntry& changed = SkinLayout[0];
  const auto painted = [&](int x, int y) {
    return x == changed.X && y == changed.Y ? Rgb{1, 2, 3} : PositionColour(x, y);
  };
  std::set<std::string> holding;
  for (const LayoutEntry& e : SkinLayout) {
    if (changed.X >= e.X && changed.X < e.X + e.Width && changed.Y >= e.Y &&
        changed.Y < e.Y + e.Height) {
      holding.insert(PieceFile(skin_, e.Name));
    }
  }
  WriteFile(dir_ / "t.bmp.new", Template(painted));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  const int n = static_cast<int>(holding.size());
  EXPECT_EQ(NextCut(), std::to_string(n) + (n == 1 ? " piece" : " pieces") + " written, " +
                           std::to_string(kPieces - n) + " unchanged");
  ExpectSkinOf(skin_, painted);
  const auto after = Stamps(skin_);
  for (const auto& [path, stamp] : before) {
    SCOPED_TRACE(path);
    const PieceStamp now = after.at(path);
    if (holding.count(path) != 0) {
      EXPECT_NE(now.inode, stamp.inode);
    } else {
      EXPECT_EQ(now, stamp);
    }
  }
}

// A piece deleted meanwhile is written again by the next save, alone.
TEST_F(Watch, DeletedPieceIsWrittenAgainOnTheNextSave) {
  StartOn(PositionColour);
  const LayoutEntry& gone = SkinLayout[100];
  ASSERT_EQ(unlink(PieceFile(skin_, gone.Name).c_str()), 0);
  Touch(template_);
  EXPECT_EQ(NextCut(), "1 piece written, 197 unchanged");
  ExpectSkinOf(skin_, PositionColour);
}

// A template of too few rows is cut as dravex cuts it: its report, the
// pieces above the failing one written. The watch goes on to the next save.
TEST_F(Watch, TooFewRowsIsReportedAndTheNextGoodSaveIsCut) {
  StartOn(PositionColour);
  WriteFile(dir_ / "t.bmp.new", Template(PositionColour, 1000));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  const std::string head = "Exception EInvalidGraphicOperation in module dravex-kit at ";
  EXPECT_EQ(NextCut().substr(0, head.size()), head);
  EXPECT_EQ(watch_->ReadLine(kGuard), "Scan line index out of range.");
  // dravex on the same template: the same pieces written, the same stop.
  const ProcessResult dravex = RunProcess({DRAVEX_EXE, template_, dir_ / "other"});
  EXPECT_NE(dravex.out.find("\nScan line index out of range.\r\n"), std::string::npos);
  for (const LayoutEntry& e : SkinLayout) {
    const std::string cut = PieceFile(dir_ / "other", e.Name);
    if (Exists(cut)) {
      ASSERT_EQ(ReadFile(PieceFile(skin_, e.Name)), ReadFile(cut)) << e.Name;
    }
  }

  WriteFile(dir_ / "t.bmp.new", Template(Inverted));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  EXPECT_EQ(NextCut(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
}

// A file whose pixel data ends early and stays so is what the author saved:
// it is cut after the wait, with check's warning, and dravex's pieces.
TEST_F(Watch, ShortFileThatStaysShortIsCutWithChecksWarning) {
  StartOn(PositionColour);
  const Bytes whole = Template(Inverted);
  const Bytes short_file(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  WriteFile(dir_ / "t.bmp.new", short_file);
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  EXPECT_EQ(Next(), Waiting());
  const std::string count = Next();
  EXPECT_NE(count.find(" written"), std::string::npos) << count;
  const ProcessResult check = RunProcess({DRAVEX_KIT_EXE, "check", template_});
  std::string warning = check.out.substr(check.out.find("warning: "));
  warning = warning.substr(0, warning.find('\n'));
  EXPECT_EQ(Next(), warning);
  const ProcessResult dravex = RunProcess({DRAVEX_EXE, template_, dir_ / "other"});
  EXPECT_EQ(dravex.exit_code, 0);
  for (const LayoutEntry& e : SkinLayout) {
    ASSERT_EQ(ReadFile(PieceFile(skin_, e.Name)), ReadFile(PieceFile(dir_ / "other", e.Name)));
  }
}

// Ctrl+C, a kill, a closed terminal: the watch's normal end, exit status 0,
// nothing left beside the pieces.
TEST_F(Watch, InterruptEndsItWithExitZero) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    StartOn(PositionColour);
    EXPECT_EQ(Stop(signal), 0);
    EXPECT_EQ(Temporaries(skin_), std::set<std::string>{});
    EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"skin", "t.bmp"}));
    fs::remove_all(skin_);
  }
}

// Interrupted in the middle of a save (the watch's cut with its save's file
// calls traced, stopped at its 100th piece's write): the temporary goes and
// the watch ends with exit status 0.
TEST_F(Watch, InterruptDuringASaveRemovesTheTemporary) {
  WriteFile(template_, Template(PositionColour));
  const std::string mark = dir_ / "stopped";
  Start({template_, skin_}, "", DRAVEX_INTERRUPTED_RUN,
        {{"DRAVEX_STOP_CALL", "write"}, {"DRAVEX_STOP_AT", "100"}, {"DRAVEX_STOP_MARK", mark}});
  EXPECT_EQ(Header().substr(0, 9), "watching ");
  // A hang guard only: the first cut comes to its 100th piece within seconds.
  for (int waited = 0; waited < 12000 && !Exists(mark) && !watch_->Ended(); ++waited) {
    poll(nullptr, 0, 10);
  }
  ASSERT_TRUE(Exists(mark));
  EXPECT_EQ(Temporaries(skin_).size(), 1u);
  EXPECT_EQ(Stop(SIGINT), 0);
  EXPECT_EQ(Temporaries(skin_), std::set<std::string>{});
}

// A relative template path keeps naming the template after the cuts, which
// enter the skin folder; between cuts the watch is back in its own folder.
TEST_F(Watch, RelativePathsKeepWorking) {
  WriteFile(template_, Template(PositionColour));
  shown_ = "t.bmp";
  Start({"t.bmp", "skin"}, dir_.path());
  EXPECT_EQ(Header(), "watching t.bmp: each save is cut into skin; Ctrl+C ends the watch");
  EXPECT_EQ(NextCut(), std::to_string(kPieces) + " pieces written");
  const std::string cwd = "/proc/" + std::to_string(watch_->Pid()) + "/cwd";
  EXPECT_EQ(fs::read_symlink(cwd), fs::canonical(dir_.path()));
  WriteFile(dir_ / "t.bmp.new", Template(Inverted));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  EXPECT_EQ(NextCut(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
  EXPECT_EQ(fs::read_symlink(cwd), fs::canonical(dir_.path()));
}

// A template missing at the start is reported, and its arrival is a save.
TEST_F(Watch, MissingTemplateIsReportedAndAwaited) {
  Start({template_, skin_});
  EXPECT_EQ(Header().substr(0, 9), "watching ");
  EXPECT_EQ(Next().substr(0, 46), "Exception EFOpenError in module dravex-kit at ");
  EXPECT_EQ(watch_->ReadLine(kGuard), "Cannot open file " + template_ + ".");
  EXPECT_EQ(Next(), "waiting for " + template_ + " to appear");
  WriteFile(dir_ / "t.bmp.new", Template(PositionColour));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  EXPECT_EQ(NextCut(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, PositionColour);
}

// A skin folder that cannot be used ends the watch at once with dravex's
// report and exit status 1; nothing is made.
TEST(WatchStart, UnusableSkinFolderEndsItWithDravexsReport) {
  TempDir dir;
  WriteFile(dir / "t.bmp", Template(PositionColour));
  WriteFile(dir / "file", {});
  struct Case {
    std::string skin, message;
  };
  for (const Case& c :
       {Case{dir / "missing/skin", "System Error.  Code: 2.\r\nNo such file or directory."},
        Case{dir / "file", "System Error.  Code: 20.\r\nNot a directory."}}) {
    SCOPED_TRACE(c.skin);
    ProcessOptions options;
    options.stdin_null = true;
    options.timeout = kGuard;  // a hang guard only
    const ProcessResult run = RunProcess({DRAVEX_KIT_EXE, "watch", dir / "t.bmp", c.skin}, options);
    ExpectReport(run, "EOSError", c.message, "dravex-kit");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"file", "t.bmp"}));
  }
}

}  // namespace
}  // namespace dravex::test
