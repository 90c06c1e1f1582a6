// dravex-kit watch as an author meets it: the real program started with a
// pipe on its standard output, the template saved the ways paint programs
// save it, and the skin folder looked at after each of the watch's lines.
// Every wait is for a line of the watch (or its end), with a hang guard.
// The same saves go through the watch as it runs where the system sends no
// notices of them (the traced kit with DRAVEX_NO_NOTICES=1).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "support/png_builder.h"
#include "support/psd_builder.h"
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

// A writer that dies in the middle of its save: the file cut short after
// `bytes` and closed by the system as the writer ends.
void WriterKilledAfter(const std::string& path, const Bytes& next, std::size_t bytes) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd >= 0 && write(fd, next.data(), bytes) == static_cast<ssize_t>(bytes)) {
      raise(SIGKILL);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer did not die";
}

// An 8-bit run-length template: each row one run per 255 pixels of the
// row's grey, then the end of the line; `rows` rows, then the end of the
// picture (`end_code`) or nothing.
Bytes RunLengthTemplate(int rows, bool end_code) {
  BmpFields f;
  f.width = kTemplateWidth;
  f.height = kTemplateHeight;
  f.bit_count = 8;
  f.compression = kCompressionRle8;
  std::vector<Rgb> greys;
  for (int i = 0; i < 256; ++i) {
    greys.push_back(
        {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
  }
  f.colour_table = ColourTable(greys);
  for (int y = 0; y < rows; ++y) {
    for (int left = kTemplateWidth; left > 0; left -= 255) {
      f.pixels.push_back(static_cast<std::uint8_t>(std::min(left, 255)));
      f.pixels.push_back(static_cast<std::uint8_t>(y % 251));
    }
    f.pixels.insert(f.pixels.end(), {0, 0});
  }
  if (end_code) f.pixels.insert(f.pixels.end(), {0, 1});
  return BuildBmp(f);
}

// How the watch runs: as shipped, or as where the system sends no notices.
enum class Notices { kHeard, kPolled };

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
    options.unfitted = true;  // the kit's lines as said
    options.cwd = cwd;
    options.stdin_null = true;
    options.read_output = true;
    options.environment = environment;
    std::vector<std::string> argv{exe, "watch"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    watch_ = std::make_unique<BackgroundProcess>(argv, options);
  }

  void StartAs(Notices notices, const std::vector<std::string>& arguments) {
    if (notices == Notices::kHeard) return Start(arguments);
    Start(arguments, "", DRAVEX_INTERRUPTED_RUN, {{"DRAVEX_NO_NOTICES", "1"}});
  }

  std::string StartLine(Notices notices) const {
    std::string line =
        "watching " + shown_ + ": each save is cut into " + skin_ + "; Ctrl+C ends the watch";
    if (notices == Notices::kPolled) {
      line += "; the system sends no word of saves here (inotify_init1: " +
              std::string(std::strerror(EMFILE)) +
              "), so the template is looked at 4 times a second";
    }
    return line;
  }

  // Starts it on t.bmp and skin in the test's folder and waits for its first
  // cut, of a template of `picture`.
  void StartOn(const PixelFn& picture, Notices notices = Notices::kHeard) {
    WriteFile(template_, Template(picture));
    StartAs(notices, {template_, skin_});
    EXPECT_EQ(Header(), StartLine(notices));
    EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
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
    if (!timed) return *line;
    const std::string text = line->substr(9);
    if (text.find(" written") != std::string::npos) last_cut_at_ = line->substr(0, 8);
    return text;
  }

  std::string Gone() const { return shown_ + " is gone; waiting for it to come back"; }

  // The next line past the word that the template is gone, which a save
  // that removes the name first may or may not bring, as its events fall
  // into one read of the system's or two.
  std::string NextPastGone() {
    for (;;) {
      const std::string line = Next();
      if (line != Gone()) return line;
    }
  }

  // The line that says the template is not whole, for this reason.
  std::string NotWhole(const std::string& reason) const {
    return shown_ + " is not whole (" + reason + "); the skin keeps the pieces cut at " +
           last_cut_at_ + "; dravex-kit pack " + skin_ + " OUT.bmp makes a template of them";
  }

  // Every line up to the cut of a save that changes nothing: a mark that no
  // cut of the save before it is still to come.
  std::vector<std::string> LinesUpToAMark() {
    Touch(template_);
    std::vector<std::string> lines;
    for (std::string line; (line = Next()) != "0 pieces written, 198 unchanged";) {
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
  std::string last_cut_at_;        // the time of day of the last cut's line
  std::unique_ptr<BackgroundProcess> watch_;
};

// Each way of saving gives exactly one cut, of the complete picture, and a
// writer that dies in the middle none: the skin keeps what it had. The
// watch hears of a save when its writer closes the file or a file is moved
// onto the name, so the save held open for 3 s between its halves is not
// looked at before it is over; where the system sends no notices the watch
// may look at a half-written file once it has stayed the same for a while,
// and says it is not whole, but never cuts it.
TEST_F(Watch, EverySaveStyleGivesOneCutOfTheCompletePicture) {
  const Bytes next = Template(Inverted);
  const std::size_t half = next.size() / 2;
  const int missing_rows =
      kTemplateHeight - static_cast<int>((half - 54) / (std::size_t{kTemplateWidth} * 3 + 3));
  const std::string half_reason = "the file ends inside its pixel data, " +
                                  std::to_string(missing_rows) + " of " +
                                  std::to_string(kTemplateHeight) + " rows missing";
  struct Style {
    const char* name;
    std::function<void()> save;
    bool dies = false;  // the writer dies half-way: no cut
  };
  const Style styles[] = {
      {"written in place",
       [&] {
         const int fd = open(template_.c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(fd, 0);
         WriteAll(fd, next.data(), next.size());
         close(fd);
       }},
      {"written in two halves, held open for 3 s between them",
       [&] {
         const int fd = open(template_.c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(fd, 0);
         WriteAll(fd, next.data(), half);
         // The writer's own pause: whatever the watch does meanwhile is
         // seen in its lines.
         std::this_thread::sleep_for(std::chrono::seconds(3));
         WriteAll(fd, next.data() + half, next.size() - half);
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
      {"renamed to a backup, then written anew",
       [&] {
         ASSERT_EQ(std::rename(template_.c_str(), (dir_ / "t.bak").c_str()), 0);
         WriteFile(template_, next);
       }},
      {"written by a writer killed half-way", [&] { WriterKilledAfter(template_, next, half); },
       true},
  };
  for (const Notices notices : {Notices::kHeard, Notices::kPolled}) {
    for (const Style& style : styles) {
      SCOPED_TRACE(std::string(style.name) +
                   (notices == Notices::kPolled ? ", without notices" : ""));
      StartOn(PositionColour, notices);
      const auto before = Stamps(skin_);
      style.save();
      std::string line = NextPastGone();
      // Without notices the watch may look at the file wherever the writer
      // stalls for its settling time (a loaded machine stalls it anywhere),
      // and say that it is not whole; never more.
      const auto past_stalls = [&](std::string seen, const std::string& until) {
        while (notices == Notices::kPolled && seen != until &&
               seen.find(" is not whole (") != std::string::npos) {
          seen = NextPastGone();
        }
        return seen;
      };
      if (style.dies) {
        line = past_stalls(line, NotWhole(half_reason));
        EXPECT_EQ(line, NotWhole(half_reason));
        EXPECT_EQ(Stamps(skin_), before);
        // The next whole save is the next cut.
        WriteFile(dir_ / "t.bmp.new", next);
        ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
        line = Next();
      } else {
        line = past_stalls(line, "");
      }
      EXPECT_EQ(line, std::to_string(kPieces) + " pieces written");
      ExpectSkinOf(skin_, Inverted);
      EXPECT_EQ(LinesUpToAMark(), std::vector<std::string>{});
      EXPECT_EQ(Stop(SIGINT), 0);
      fs::remove_all(skin_);
      fs::remove(dir_ / "t.bak");
    }
  }
}

// Saves as paint programs make them of their working files, from what
// strace shows of GIMP 2.10 and Krita 5.1 here and what is published of
// Photoshop's: the new bytes written in place, or written beside and moved
// over the file.
//
// In place, in 64 KiB writes as a buffered stream writes; with `patch`,
// the section lengths in bytes 26 to 37 (a Photoshop file's) first written
// as 0xFF and set at the end by a seek back before the close, as GIMP's
// export fills in the lengths once it knows them.
void SaveInPlace(const std::string& path, const Bytes& bytes, bool patch = false) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  Bytes first = bytes;
  if (patch) std::fill(first.begin() + 26, first.begin() + 38, 0xFF);
  for (std::size_t at = 0; at < first.size(); at += 65536) {
    WriteAll(fd, first.data() + at, std::min<std::size_t>(65536, first.size() - at));
  }
  if (patch) {
    ASSERT_EQ(lseek(fd, 26, SEEK_SET), 26);
    WriteAll(fd, bytes.data() + 26, 12);
  }
  ASSERT_EQ(close(fd), 0);
}

// As Qt's QSaveFile saves (Krita's save): the bytes written to a file opened
// in the folder without a name (O_TMPFILE), linked to the name when nothing
// is there, else linked beside it as NAME.XXXXXX and moved over it; closed
// last.
void SaveLinked(const std::string& path, const Bytes& bytes) {
  const int fd = open(fs::path(path).parent_path().c_str(), O_TMPFILE | O_WRONLY, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  WriteAll(fd, bytes.data(), bytes.size());
  const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    ASSERT_EQ(errno, EEXIST);
    const std::string beside = path + ".aBc123";
    ASSERT_EQ(linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, beside.c_str(), AT_SYMLINK_FOLLOW), 0);
    ASSERT_EQ(std::rename(beside.c_str(), path.c_str()), 0);
  }
  ASSERT_EQ(close(fd), 0);
}

// Each paint program's save of its working file (Photoshop's and GIMP's
// PSD, Krita's KRA) gives exactly one cut, of the whole new picture; the
// backup that Krita makes beside the file of its old bytes first (NAME~,
// removed and copied anew by QFile::copy; written here as Qt writes a new
// file) is no save of it.
// Krita's first save of a file that is not there yet, linked straight to
// the name, is cut too. Also where the system sends no notices.
TEST_F(Watch, EachPaintProgramsSaveOfItsWorkingFileIsCutOnce) {
  using Format = Bytes (*)(int, int, const PixelFn&);
  struct Writer {
    const char* name;
    const char* file;
    Format format;
    std::function<void(const std::string& path, const Bytes& bytes)> save;
    bool first = false;   // the file is not there before the save
    bool linked = false;  // saved by SaveLinked
  };
  const Writer writers[] = {
      {"Photoshop, in place", "t.psd", PhotoshopFile,
       [](const std::string& path, const Bytes& bytes) { SaveInPlace(path, bytes); }},
      {"Photoshop, a temporary beside it moved over it", "t.psd", PhotoshopFile,
       [](const std::string& path, const Bytes& bytes) {
         WriteFile(path + ".tmp", bytes);
         ASSERT_EQ(std::rename((path + ".tmp").c_str(), path.c_str()), 0);
       }},
      {"GIMP's export, in place, its lengths filled in last", "t.psd", PhotoshopFile,
       [](const std::string& path, const Bytes& bytes) { SaveInPlace(path, bytes, true); }},
      {"Krita, its backup of the old file made first", "t.kra", KritaArchive,
       [](const std::string& path, const Bytes& bytes) {
         (void)std::remove((path + "~").c_str());
         SaveLinked(path + "~", ReadFile(path));
         SaveLinked(path, bytes);
       },
       false, true},
      {"Krita's first save of a new file", "t.kra", KritaArchive,
       [](const std::string& path, const Bytes& bytes) { SaveLinked(path, bytes); }, true, true},
  };
  // Files opened without a name, where this file system makes them.
  const int unnamed = open(dir_.path().c_str(), O_TMPFILE | O_WRONLY, 0644);
  const std::string no_unnamed = unnamed < 0 ? std::strerror(errno) : "";
  if (unnamed >= 0) close(unnamed);
  std::set<std::string> skipped;
  for (const Notices notices : {Notices::kHeard, Notices::kPolled}) {
    for (const Writer& writer : writers) {
      SCOPED_TRACE(std::string(writer.name) +
                   (notices == Notices::kPolled ? ", without notices" : ""));
      if (writer.linked && !no_unnamed.empty()) {
        skipped.insert(writer.name);
        continue;
      }
      shown_ = dir_ / writer.file;
      const PixelFn straight = PositionColour, inverted = Inverted;
      if (!writer.first)
        WriteFile(shown_, writer.format(kTemplateWidth, kTemplateHeight, straight));
      StartAs(notices, {shown_, skin_});
      EXPECT_EQ(Header(), StartLine(notices));
      EXPECT_EQ(Next(), writer.first ? "waiting for " + shown_ + " to appear"
                                     : std::to_string(kPieces) + " pieces written");
      writer.save(shown_, writer.format(kTemplateWidth, kTemplateHeight, inverted));
      std::string line = NextPastGone();
      // Without notices the watch may look at the file before the save is
      // whole, and say that it is not; never more.
      while (notices == Notices::kPolled && line.find(" is not whole (") != std::string::npos) {
        line = NextPastGone();
      }
      EXPECT_EQ(line, std::to_string(kPieces) + " pieces written");
      ExpectSkinOf(skin_, Inverted);
      // A save of the same picture: the next line, so no second cut of the
      // save before it is still to come.
      writer.save(shown_, writer.format(kTemplateWidth, kTemplateHeight, inverted));
      EXPECT_EQ(NextPastGone(), "0 pieces written, 198 unchanged");
      EXPECT_EQ(Stop(SIGINT), 0);
      fs::remove_all(skin_);
      for (const std::string name : {"t.psd", "t.kra", "t.kra~"}) fs::remove(dir_ / name);
    }
  }
  for (const std::string& name : skipped) {
    GTEST_SKIP() << name << ": not run, this file system makes no file without a name (O_TMPFILE: "
                 << no_unnamed << ")";
  }
}

// The guide (the committed example is one) with these pieces painted over
// whole in one colour that the guide has nowhere.
Bytes GuidePainted(const std::set<std::string>& pieces) {
  Bytes file = ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp");
  const std::size_t stride = (kTemplateWidth * 3 + 3) / 4 * 4;
  for (const LayoutEntry& e : SkinLayout) {
    if (pieces.count(e.Name) == 0) continue;
    for (int y = e.Y; y < e.Y + e.Height; ++y) {
      for (int x = e.X; x < e.X + e.Width; ++x) {
        const std::size_t at = 54 + static_cast<std::size_t>(kTemplateHeight - 1 - y) * stride +
                               3 * static_cast<std::size_t>(x);
        file.at(at) = 1, file.at(at + 1) = 2, file.at(at + 2) = 3;
      }
    }
  }
  return file;
}

// Each cut's line counts the pieces still to paint while any are.
TEST_F(Watch, EachCutCountsThePiecesStillToPaint) {
  WriteFile(template_, GuidePainted({}));
  Start({template_, skin_});
  EXPECT_EQ(Header(), StartLine(Notices::kHeard));
  EXPECT_EQ(Next(), "198 pieces written, 198 still to paint");
  std::set<std::string> all_but_ok;
  for (const LayoutEntry& e : SkinLayout) {
    if (std::string_view(e.Name) != "btn_ok") all_but_ok.insert(e.Name);
  }
  WriteFile(dir_ / "t.bmp.new", GuidePainted(all_but_ok));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  EXPECT_EQ(Next(), "197 pieces written, 1 unchanged, 1 still to paint");
  all_but_ok.insert("btn_ok");
  WriteFile(dir_ / "t.bmp.new", GuidePainted(all_but_ok));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  EXPECT_EQ(Next(), "1 piece written, 197 unchanged");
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
  EXPECT_EQ(Next(), std::to_string(n) + (n == 1 ? " piece" : " pieces") + " written, " +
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
  EXPECT_EQ(Next(), "1 piece written, 197 unchanged");
  ExpectSkinOf(skin_, PositionColour);
}

// A piece the cut cannot write (read-only, or a folder in its place) stops
// the cut there with its report, said once: only a piece another program
// holds is tried again. A read-only piece that holds the new cut already is
// kept, as every equal piece is. Made writable again, the next save writes
// what the first one left.
TEST_F(Watch, APieceThatCannotBeWrittenIsReportedOnceOrKeptWhenEqual) {
  const LayoutEntry& e = SkinLayout[6];  // btn_cancel.bmp, the 7th piece
  const std::string piece = PieceFile(skin_, e.Name);
  const std::string head = "Exception EFCreateError in module dravex-kit at ";
  struct Case {
    const char* name;
    std::function<void()> block, unblock;
    std::string answer;    // to the save; empty: the report that it cannot be written
    std::string next;      // to the save once the piece can be written again
    std::string why = "";  // after the report: what the skin folder holds in its place
  };
  const Case cases[] = {
      {"read-only", [&] { ASSERT_EQ(chmod(piece.c_str(), 0444), 0); },
       [&] { ASSERT_EQ(chmod(piece.c_str(), 0644), 0); }, "", "192 pieces written, 6 unchanged"},
      {"a folder in its place",
       [&] {
         fs::remove(piece);
         fs::create_directory(piece);
       },
       [&] { fs::remove(piece); }, "", "192 pieces written, 6 unchanged",
       "the skin folder " + skin_ + " cannot take btn_cancel.bmp: " + piece + " is a folder"},
      {"read-only, holding the new cut already",
       [&] {
         WriteFile(piece, ExpectedCutout(Inverted, e.X, e.Y, e.Width, e.Height));
         ASSERT_EQ(chmod(piece.c_str(), 0444), 0);
       },
       [&] { ASSERT_EQ(chmod(piece.c_str(), 0644), 0); }, "197 pieces written, 1 unchanged",
       "0 pieces written, 198 unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOn(PositionColour);
    c.block();
    WriteFile(dir_ / "t.bmp.new", Template(Inverted));
    ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
    if (c.answer.empty()) {
      EXPECT_EQ(Next().substr(0, head.size()), head);
      EXPECT_EQ(watch_->ReadLine(kGuard), "Cannot create file btn_cancel.bmp.");
      if (!c.why.empty()) {
        EXPECT_EQ(Next(), c.why);
      }
    } else {
      EXPECT_EQ(Next(), c.answer);
    }
    c.unblock();
    Touch(template_);
    EXPECT_EQ(Next(), c.next);
    ExpectSkinOf(skin_, Inverted);
    EXPECT_EQ(Stop(SIGINT), 0);
    fs::remove_all(skin_);
  }
}

// What a save leaves that is not a whole picture changes no piece, and one
// line says why and how to get a template of the skin back; a file whose
// header ends the data early while the file holds it all, or whose
// run-length codes end the picture with their own code, is what its writer
// meant: cut, with check's warning.
TEST_F(Watch, OnlyAWholeTemplateIsCut) {
  struct Case {
    const char* name;
    Bytes file;
    std::string reason;     // empty: cut, with check's warnings
    std::string kind = "";  // the line of what the file is, after the reason's
  };
  const Bytes whole = Template(Inverted);
  Bytes sized_short = whole;
  // biSizeImage: half the pixel data.
  const std::uint32_t half_data = (static_cast<std::uint32_t>(whole.size()) - 54) / 2;
  for (int i = 0; i < 4; ++i) sized_short[34 + i] = static_cast<std::uint8_t>(half_data >> 8 * i);
  const Bytes run_length = RunLengthTemplate(kTemplateHeight, true);
  // The run-length data held whole, its header's image size half of it.
  Bytes run_length_sized_short = run_length;
  const std::uint32_t half_codes = (static_cast<std::uint32_t>(run_length.size()) - 54 - 1024) / 2;
  for (int i = 0; i < 4; ++i) {
    run_length_sized_short[34 + i] = static_cast<std::uint8_t>(half_codes >> 8 * i);
  }
  const Bytes png = Rgb8Png(kTemplateWidth, kTemplateHeight, Inverted);
  PsdFile cmyk;
  cmyk.header = {1, 4, kTemplateHeight, kTemplateWidth, 8, kPsdCmyk};
  const Case cases[] = {
      {"empty", {}, "the file is empty"},
      {"a PNG template", png, ""},
      {"a PNG cut short in its image data",
       Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)),
       "it does not load: Bitmap image is not valid"},
      {"not a picture",
       Bytes{'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P', '.', '.', '.', '.', '.', '.', '.', '.'},
       "it does not load: Bitmap image is not valid"},
      {"a JPEG picture",
       Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1},
       "it does not load: Bitmap image is not valid",
       "kind: a JPEG picture, not a BMP, PNG, PSD, KRA or ORA file: save it from your paint "
       "program as PNG or BMP"},
      {"a CMYK Photoshop file", BuildPsd(cmyk), "it does not load: Bitmap image is not valid",
       "kind: Photoshop (PSD), CMYK, 8 bits a channel; it is in CMYK mode, which dravex does not "
       "read: choose Image > Mode > RGB Color and save again"},
      {"run-length data cut short",
       Bytes(run_length.begin(), run_length.begin() + static_cast<long>(run_length.size() / 2)),
       "the file ends inside its run-length data, before the end of the picture"},
      {"the header's image size ends the pixel data early", sized_short, ""},
      {"run-length codes that end the picture early", RunLengthTemplate(500, true), ""},
      {"the header's image size ends the run-length data early", run_length_sized_short, ""},
  };
  StartOn(PositionColour);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = Stamps(skin_);
    WriteFile(dir_ / "t.bmp.new", c.file);
    ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
    if (!c.reason.empty()) {
      EXPECT_EQ(Next(), NotWhole(c.reason));
      if (!c.kind.empty()) {
        EXPECT_EQ(Next(), c.kind);
      }
      EXPECT_EQ(Stamps(skin_), before);
    } else {
      EXPECT_NE(Next().find(" written"), std::string::npos);
      ProcessOptions as_said;
      as_said.unfitted = true;
      const ProcessResult check = RunProcess({DRAVEX_KIT_EXE, "check", template_}, as_said);
      std::istringstream lines(check.out);
      for (std::string warning; std::getline(lines, warning);) {
        if (warning.rfind("warning: ", 0) == 0) {
          EXPECT_EQ(Next(), warning);
        }
      }
      const ProcessResult dravex = RunProcess({DRAVEX_EXE, template_, dir_ / "other"});
      EXPECT_EQ(dravex.exit_code, 0);
      for (const LayoutEntry& e : SkinLayout) {
        ASSERT_EQ(ReadFile(PieceFile(skin_, e.Name)), ReadFile(PieceFile(dir_ / "other", e.Name)));
      }
      fs::remove_all(dir_ / "other");
    }
    // Each case goes back to the good template, so that the next starts
    // from a skin of known pieces.
    WriteFile(dir_ / "t.bmp.new", Template(PositionColour));
    ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
    EXPECT_NE(Next().find(" written"), std::string::npos);
    ExpectSkinOf(skin_, PositionColour);
  }
}

// A template of too few rows loads whole and is cut as dravex cuts it: its
// report, the pieces above the failing one written. The watch goes on to
// the next save.
TEST_F(Watch, TooFewRowsIsReportedAndTheNextGoodSaveIsCut) {
  StartOn(PositionColour);
  WriteFile(dir_ / "t.bmp.new", Template(PositionColour, 1000));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  const std::string head = "Exception EInvalidGraphicOperation in module dravex-kit at ";
  EXPECT_EQ(Next().substr(0, head.size()), head);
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
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
}

// Each wait the watch announces is closed by the line that follows it: a
// template deleted or renamed away is gone until it comes back, as it was
// (no piece written) or with other pixels (the usual cut).
TEST_F(Watch, GoneAndBackAreSaidAndNothingIsCutForTheSamePixels) {
  struct Case {
    const char* name;
    std::function<void()> away, back;
    std::string answer;
  };
  const Case cases[] = {
      {"deleted, then written again with the same pixels",
       [&] { ASSERT_EQ(unlink(template_.c_str()), 0); },
       [&] { WriteFile(template_, Template(PositionColour)); }, shown_ + " is back, unchanged"},
      {"renamed away and back",
       [&] { ASSERT_EQ(std::rename(template_.c_str(), (dir_ / "away.bmp").c_str()), 0); },
       [&] { ASSERT_EQ(std::rename((dir_ / "away.bmp").c_str(), template_.c_str()), 0); },
       shown_ + " is back, unchanged"},
      {"deleted, then written with other pixels", [&] { ASSERT_EQ(unlink(template_.c_str()), 0); },
       [&] { WriteFile(template_, Template(Inverted)); },
       std::to_string(kPieces) + " pieces written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOn(PositionColour);
    const auto before = Stamps(skin_);
    c.away();
    EXPECT_EQ(Next(), Gone());
    c.back();
    EXPECT_EQ(Next(), c.answer);
    if (c.answer == shown_ + " is back, unchanged") {
      EXPECT_EQ(Stamps(skin_), before);
    }
    EXPECT_EQ(LinesUpToAMark(), std::vector<std::string>{});
    EXPECT_EQ(Stop(SIGINT), 0);
    fs::remove_all(skin_);
  }
}

// The template's folder moved away is waited for, and heard of again at its
// place when it comes back.
TEST_F(Watch, FolderMovedAwayAndBackIsWaitedFor) {
  const std::string art = dir_ / "art";
  fs::create_directory(art);
  shown_ = art + "/t.bmp";
  WriteFile(shown_, Template(PositionColour));
  Start({shown_, skin_});
  EXPECT_EQ(Header(), StartLine(Notices::kHeard));
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  fs::rename(art, dir_ / "art.old");
  EXPECT_EQ(Next(), art + " is gone; waiting for it to come back");
  fs::rename(dir_ / "art.old", art);
  EXPECT_EQ(Next(), shown_ + " is back, unchanged");
  // Heard of at its place again: a save in it is cut.
  WriteFile(art + "/t.new", Template(Inverted));
  ASSERT_EQ(std::rename((art + "/t.new").c_str(), shown_.c_str()), 0);
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
}

// Stopped while more events come than inotify queues for it, the folder
// moved away and made anew among those it lost: let go, the watch makes its
// watches again, and the template there is cut, and so is its next save.
TEST_F(Watch, FolderMadeAnewWhileEventsWereLostIsHeardAgain) {
  std::size_t queued = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued == 0 || queued > 1000000) {
    GTEST_SKIP() << "inotify queues " << queued << " events here: no burst of files to outrun it";
  }
  const std::string art = dir_ / "art";
  fs::create_directory(art);
  shown_ = art + "/t.bmp";
  WriteFile(shown_, Template(PositionColour));
  Start({shown_, skin_});
  EXPECT_EQ(Header(), StartLine(Notices::kHeard));
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  watch_->Signal(SIGSTOP);
  // Stopped once the system says so; until then it might read some events.
  const std::string stat = "/proc/" + std::to_string(watch_->Pid()) + "/stat";
  const auto state = [&] {
    std::string line;
    std::getline(std::ifstream(stat), line);
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
  };
  for (int waited = 0; waited < 12000 && state() != 'T'; ++waited) poll(nullptr, 0, 10);
  ASSERT_EQ(state(), 'T');
  // Two events each (made, closed): the queue overflows well before the
  // folder goes.
  for (std::size_t i = 0; i < queued; ++i) {
    const int fd = open((art + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  fs::rename(art, dir_ / "art.old");
  fs::create_directory(art);
  WriteFile(shown_, Template(Inverted));
  watch_->Signal(SIGCONT);
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
  WriteFile(art + "/t.new", Template(PositionColour));
  ASSERT_EQ(std::rename((art + "/t.new").c_str(), shown_.c_str()), 0);
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, PositionColour);
}

// A template named through a symbolic link is the file the link points to:
// a save of that file in its own folder is cut, and so is the file the link
// is pointed at next.
TEST_F(Watch, TemplateThroughASymbolicLinkFollowsItsTarget) {
  const std::string art = dir_ / "art";
  fs::create_directory(art);
  WriteFile(art + "/real.bmp", Template(PositionColour));
  fs::create_symlink(art + "/real.bmp", template_);
  Start({template_, skin_});
  EXPECT_EQ(Header(), StartLine(Notices::kHeard));
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  WriteFile(art + "/real.new", Template(Inverted));
  ASSERT_EQ(std::rename((art + "/real.new").c_str(), (art + "/real.bmp").c_str()), 0);
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
  // The link pointed elsewhere, in one step, as `ln -sf` does it.
  WriteFile(art + "/other.bmp", Template(PositionColour));
  fs::create_symlink(art + "/other.bmp", dir_ / "t.link");
  ASSERT_EQ(std::rename((dir_ / "t.link").c_str(), template_.c_str()), 0);
  EXPECT_EQ(NextPastGone(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, PositionColour);
  WriteFile(art + "/other.new", Template(Inverted));
  ASSERT_EQ(std::rename((art + "/other.new").c_str(), (art + "/other.bmp").c_str()), 0);
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
}

// A template that has become one of the skin's pieces (here a hard link to
// one, renamed onto the template's name) is not cut: the cut would write
// over it.
TEST_F(Watch, TemplateThatIsAPieceIsNotCut) {
  StartOn(PositionColour);
  const auto before = Stamps(skin_);
  const std::string piece = PieceFile(skin_, "btn_ok");
  fs::create_hard_link(piece, dir_ / "t.link");
  ASSERT_EQ(std::rename((dir_ / "t.link").c_str(), template_.c_str()), 0);
  EXPECT_EQ(NextPastGone(), shown_ + " is the piece btn_ok.bmp of " + skin_ +
                                ", which the cut would write over; not cut");
  EXPECT_EQ(Stamps(skin_), before);
}

// Saves of other files beside the template are no saves of it: nothing is
// cut for them, nor for the cut's own pieces when the skin folder is the
// template's own.
TEST_F(Watch, OtherNamesInTheFolderAreIgnored) {
  StartOn(PositionColour);
  WriteFile(dir_ / "t.bmp.bak", Template(Inverted));
  WriteFile(dir_ / "notes.txt", Bytes{'x'});
  EXPECT_EQ(LinesUpToAMark(), std::vector<std::string>{});
  EXPECT_EQ(Stop(SIGINT), 0);
  // The skin beside the template, in the same folder.
  Start({template_, dir_.path()});
  EXPECT_EQ(Header().substr(0, 9), "watching ");
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  EXPECT_EQ(LinesUpToAMark(), std::vector<std::string>{});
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
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  const std::string cwd = "/proc/" + std::to_string(watch_->Pid()) + "/cwd";
  EXPECT_EQ(fs::read_symlink(cwd), fs::canonical(dir_.path()));
  WriteFile(dir_ / "t.bmp.new", Template(Inverted));
  ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
  EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
  ExpectSkinOf(skin_, Inverted);
  EXPECT_EQ(fs::read_symlink(cwd), fs::canonical(dir_.path()));
}

// A template missing at the start is waited for in one line; the skin
// folder is made only by the first cut, once it has come.
TEST_F(Watch, MissingTemplateIsAwaited) {
  for (const Notices notices : {Notices::kHeard, Notices::kPolled}) {
    SCOPED_TRACE(notices == Notices::kPolled ? "without notices" : "with notices");
    StartAs(notices, {template_, skin_});
    EXPECT_EQ(Header(), StartLine(notices));
    EXPECT_EQ(Next(), "waiting for " + template_ + " to appear");
    EXPECT_FALSE(fs::exists(skin_));
    WriteFile(dir_ / "t.bmp.new", Template(PositionColour));
    ASSERT_EQ(std::rename((dir_ / "t.bmp.new").c_str(), template_.c_str()), 0);
    EXPECT_EQ(Next(), std::to_string(kPieces) + " pieces written");
    ExpectSkinOf(skin_, PositionColour);
    EXPECT_EQ(Stop(SIGINT), 0);
    fs::remove_all(skin_);
    fs::remove(template_);
  }
}

// A skin folder that cannot be made or used ends the watch at once: one
// line naming it and why, exit status 1, nothing made.
TEST(WatchStart, UnusableSkinFolderEndsItInOneLine) {
  TempDir dir;
  WriteFile(dir / "t.bmp", Template(PositionColour));
  WriteFile(dir / "file", {});
  struct Case {
    std::string skin, line;
  };
  const Case cases[] = {
      {dir / "missing/skin", "the skin folder " + (dir / "missing/skin") +
                                 " cannot be made: " + (dir / "missing") + " does not exist"},
      {dir / "file",
       "the skin folder " + (dir / "file") + " cannot be used: it is a file, not a folder"},
      {dir / "file/skin", "the skin folder " + (dir / "file/skin") +
                              " cannot be made: " + (dir / "file") + " is a file, not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    ProcessOptions options;
    options.unfitted = true;  // the kit's lines as said
    options.stdin_null = true;
    options.timeout = kGuard;  // a hang guard only
    const ProcessResult run = RunProcess({DRAVEX_KIT_EXE, "watch", dir / "t.bmp", c.skin}, options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, c.line + "\n");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"file", "t.bmp"}));
  }
}

// A parent folder that takes no new files: the system refuses, but not to
// root, who may write anywhere.
TEST(WatchStart, SkinFolderWithoutTheRightToMakeItEndsItInOneLine) {
  if (geteuid() == 0) GTEST_SKIP() << "root may make folders anywhere: no refusal to see";
  TempDir dir;
  WriteFile(dir / "t.bmp", Template(PositionColour));
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  ProcessOptions options;
  options.unfitted = true;  // the kit's lines as said
  options.stdin_null = true;
  options.timeout = kGuard;  // a hang guard only
  const ProcessResult run =
      RunProcess({DRAVEX_KIT_EXE, "watch", dir / "t.bmp", dir / "locked/skin"}, options);
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "the skin folder " + (dir / "locked/skin") +
                         " cannot be made: no right to make folders in " + (dir / "locked") + "\n");
  EXPECT_EQ(Listing(dir / "locked"), std::set<std::string>{});
}

// A watch whose lines nothing reads any more (a pipe closed by its reader)
// ends at its next line, with exit status 1: the cut it has just made
// stays, whole; a template it waits for is waited for no longer. The same
// where the system sends no notices.
TEST(WatchStart, OutputWithoutAReaderEndsItWithOne) {
  struct Case {
    const char* what;
    bool template_there;
    const char* exe;
    std::vector<std::pair<std::string, std::string>> environment;
  };
  const Case cases[] = {
      {"cut, then its line", true, DRAVEX_KIT_EXE, {}},
      {"waiting for the template", false, DRAVEX_KIT_EXE, {}},
      {"cut where no notices come", true, DRAVEX_INTERRUPTED_RUN, {{"DRAVEX_NO_NOTICES", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.template_there) WriteFile(dir / "t.bmp", Template(PositionColour));
    ProcessOptions options;
    options.unfitted = true;  // the kit's lines as said
    options.stdin_null = true;
    options.stdout_mode = ProcessOptions::Stdout::kReaderGone;
    options.environment = c.environment;
    options.timeout = kGuard;  // a hang guard only
    const ProcessResult run = RunProcess({c.exe, "watch", dir / "t.bmp", dir / "skin"}, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "");
    if (c.template_there) {
      ExpectSkinOf(dir / "skin", PositionColour);
    } else {
      EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});
    }
  }
}

}  // namespace
}  // namespace dravex::test
