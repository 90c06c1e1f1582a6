// dravex-kit watch: the skin follows the template as its author saves it.
// The system says when a save is over (platform/file_watch.h: its writer
// closed the file, or a file was moved onto its name); only then is the
// template read, and only a whole one is cut, as dravex cuts, pieces that are
// on disk already left alone. Where the system sends no notices the template
// is polled (kit/commands/settling.h). The template is never held open
// between looks.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cutter.h"
#include "app/driver.h"
#include "app/layout.h"
#include "app/layout_facts.h"
#include "app/skin_cut.h"
#include "bitmap/bitmap.h"
#include "bitmap/load_notes.h"
#include "kit/commands/commands.h"
#include "kit/commands/file_kind.h"
#include "kit/commands/findings.h"
#include "kit/commands/line_fit.h"
#include "kit/commands/output.h"
#include "kit/commands/reasons.h"
#include "kit/commands/settling.h"
#include "kit/render/paint_left.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/file_watch.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

using Clock = std::chrono::steady_clock;

// A held template is said to be so once it has been held this long: a
// paint program's own save is over well within it.
constexpr std::chrono::seconds kHeldSaid{5};
// How often a piece that another program holds is tried again.
constexpr std::chrono::seconds kRetryEvery{1};

// Each line goes out as it happens, through the console, which shows names
// as typed on every system.
// Returns the time it was said at, as the line shows it.
std::string Say(const std::string& line) {
  std::string now = LocalTimeOfDay();
  // Its further parts start under the line's first word, past the time.
  SayNow(NativeLineEnds(FitLine(now + " " + line, now.size() + 1) + "\n"));
  return now;
}

// A report (ErrorReport) as the watch says it, after the time of day.
std::string SayReport(const std::string& report) {
  std::string now = LocalTimeOfDay();
  WriteStdoutQuietly(now + " " + report);
  return now;
}

std::string PieceCount(int count) {
  return std::to_string(count) + (count == 1 ? " piece" : " pieces");
}

std::string CountText(const SkinCutCount& count, std::size_t to_paint) {
  std::string text = PieceCount(count.written) + " written";
  if (count.unchanged > 0) text += ", " + std::to_string(count.unchanged) + " unchanged";
  if (count.held > 0) {
    text += ", " + std::to_string(count.held) +
            " held open by another program (tried again each second until written)";
  }
  return text + StillToPaintText(to_paint);
}

// The 24-bit pixels of a loaded template, to tell a template that comes back
// as it was from one with other pixels.
struct Pixels {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Pixels&, const Pixels&) = default;
};

Pixels PixelsOf(const TBitmap& picture) {
  Pixels pixels{picture.Width(), picture.Height(), {}};
  const auto row_bytes = static_cast<std::size_t>(picture.Width()) * 3;
  pixels.bytes.reserve(row_bytes * static_cast<std::size_t>(picture.Height()));
  for (std::int32_t row = 0; row < picture.Height(); ++row) {
    const std::uint8_t* line = picture.ScanLine(row);
    pixels.bytes.insert(pixels.bytes.end(), line, line + row_bytes);
  }
  return pixels;
}

class Watcher {
 public:
  Watcher(const std::string& template_path, const std::string& skin_folder)
      : shown_(template_path),
        skin_shown_(skin_folder),
        template_(AbsolutePath(template_path)),
        skin_(AbsolutePath(skin_folder)) {}

  int Run() {
    if (const std::optional<std::string> problem = SkinFolderProblem(skin_)) {
      WriteStdoutQuietly(NativeLineEnds(FitLine(*problem) + "\n"));
      return kExitFailed;
    }
    // Listening before the first look, so that no save falls between.
    files_ = std::make_unique<FileWatch>(template_);
    FileWatch& files = *files_;
    // Ctrl+C, a closed console: the watch's own end, after the interrupt's
    // cleanup.
    TreatInterruptsAsNormalEnd();
    std::string start =
        "watching " + shown_ + ": each save is cut into " + skin_shown_ + "; Ctrl+C ends the watch";
    if (!files.WhyNot().empty()) {
      start += "; the system sends no word of saves here (" + files.WhyNot() +
               "), so the template is looked at 4 times a second";
    }
    WriteStdoutQuietly(NativeLineEnds(FitLine(start) + "\n"));
    const FileLook first = Act();
    if (files.WhyNot().empty()) Listen(files);
    Poll(files, first);
  }

 private:
  // Waits in the system for the news of each save.
  void Listen(FileWatch& files) {
    // The notices can fail later (the folder's watch cannot be made again):
    // the polls take over.
    while (files.WhyNot().empty()) {
      const FileNews news = files.Wait(RetryWait());
      if (news.folder_gone && !gone_) {
        Say(*news.folder_gone + " is gone; waiting for it to come back");
        gone_ = true;
      }
      if (news.held) SayHeld();
      if (news.look || (news.touched && LookAt(template_) != last_look_)) Act();
      RetryIfDue();
    }
  }

  // Looks at the template each kPollInterval; acts on a change once it has
  // settled.
  [[noreturn]] void Poll(FileWatch& files, const FileLook& first) {
    Settling settling;
    settling.Done(first);
    const Clock::time_point start = Clock::now();
    for (;;) {
      const auto now = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
      if (settling.Observe(LookAt(template_), now)) settling.Done(Act());
      (void)files.Wait(kPollInterval);
      RetryIfDue();
    }
  }

  // While a writer holds the template (Windows): said once it has for a while.
  void SayHeld() {
    const Clock::time_point now = Clock::now();
    if (!held_since_) held_since_ = now;
    if (!held_said_ && now - *held_since_ >= kHeldSaid) {
      Say(shown_ + " is held open by another program; waiting");
      held_said_ = true;
    }
  }

  void SayGone() {
    if (gone_) return;
    Say(seen_ ? shown_ + " is gone; waiting for it to come back"
              : "waiting for " + shown_ + " to appear");
    gone_ = true;
  }

  void SayUnfinished(const std::string& reason) {
    std::string line = shown_ + " is not whole (" + reason + "); ";
    if (cut_at_) {
      line += "the skin keeps the pieces cut at " + *cut_at_;
    } else if (IsFolder(skin_)) {
      line += "the skin keeps the pieces it had";
    } else {
      Say(line + "nothing is cut from it");
      return;
    }
    Say(line + "; dravex-kit pack " + skin_shown_ + " OUT.bmp makes a template of them");
  }

  // The end of a wait: the line just said closes it.
  void Answered() {
    gone_ = false;
    held_said_ = false;
    held_since_.reset();
  }

  // How a look at the template ended.
  enum class End {
    kGone,         // nothing is there
    kChanged,      // changed while it was read, or saved again: its news comes next
    kAsCut,        // the file as it was last cut: news that came in after its cut
    kBack,         // back, after a line said it was gone, with the pixels last cut
    kUnfinished,   // loaded, and not whole
    kDoesNotLoad,  // it does not load
    kIsAPiece,     // it is one of the skin's pieces, which the cut would write over
    kCut,          // cut
    kFailed,       // the cut began, and stopped at an error
  };

  // What a look found, and what its lines need.
  struct Found {
    End end = End::kGone;
    FileLook seen;                           // what the look saw of the file
    std::string reason;                      // kUnfinished, kDoesNotLoad: why it is not whole
    const LayoutEntry* piece = nullptr;      // kIsAPiece: the piece it is
    SkinCutCount count;                      // kCut
    std::size_t to_paint = 0;                // kCut
    std::vector<std::string> warnings;       // kCut, kFailed: check's, of the template
    std::string report;                      // kFailed: the error's report
    std::optional<std::string> folder_line;  // kFailed: what the error says of the skin folder
    // kCut, kFailed: the pieces another program held, with their bytes.
    std::map<const LayoutEntry*, std::vector<std::uint8_t>> held;
  };

  // Looks at the template as it is now, and cuts it when it is whole and
  // new.
  Found LookAndCut() {
    Found result;
    result.seen = LookAt(template_);
    const FileLook& look = result.seen;
    last_look_ = look;
    if (!look.present) return result;
    seen_ = true;
    bool loaded = false;  // the template loaded, and `loaded` was asked

    SkinCutChoices choices;
    choices.share_template = true;
    choices.keep_equal = true;
    choices.restore_current_folder = true;
    choices.loaded = [&](const TBitmap& picture, const LoadNotes& notes) {
      loaded = true;
      result.end = Loaded(look, picture, notes, result);
      return result.end == End::kCut;
    };
    choices.held = [&](const LayoutEntry& entry) {
      result.held[&entry] =
          CutPiece(*TemplateBitmap, entry.X, entry.Y, entry.Width, entry.Height).SaveToBytes();
    };

    try {
      RunRaisingOutOfResources([&] { result.count = CutSkin(template_, skin_, choices); });
    } catch (const Exception& error) {
      if (loaded) {
        result.end = End::kFailed;
        result.report = ErrorReport(error);
        result.folder_line = SkinFolderLine(error, skin_);
        return result;
      }
      // Gone or changed since the look: its news comes next.
      const FileLook now = LookAt(template_);
      if (!now.present) {
        result.seen = now;
        result.end = End::kGone;
      } else if (now != look || files_->More()) {
        result.end = End::kChanged;
      } else {
        result.end = End::kDoesNotLoad;
        result.reason = "it does not load: " + error.Message();
      }
    }
    return result;
  }

  // What the cut of the loaded template comes to, before anything on disk
  // changes: kCut to go on, with its warnings and count of pieces to paint
  // in `result`.
  End Loaded(const FileLook& look, const TBitmap& picture, const LoadNotes& notes, Found& result) {
    // Changed while it was read, or saved again meanwhile: the news of that
    // comes next.
    if (LookAt(template_) != look || files_->More()) return End::kChanged;
    if (std::optional<std::string> unfinished = UnfinishedSave(notes)) {
      result.reason = std::move(*unfinished);
      return End::kUnfinished;
    }
    // Renamed into the skin since, say: the cut would write over it.
    result.piece = PieceTheTemplateIs(template_, skin_);
    if (result.piece) return End::kIsAPiece;
    Pixels pixels = PixelsOf(picture);
    if (gone_ && cut_ && pixels == *cut_) return End::kBack;
    // The file as it was cut, by its look and its pixels: the news came in
    // after the cut it asked for (Windows may tell of a writer's last writes
    // once the probe has already found the file free), and there is nothing
    // to say. The pixels are asked too: a file system with coarse times
    // shows two saves of one size within a tick alike.
    if (cut_ && look == cut_look_ && pixels == *cut_) return End::kAsCut;
    result.warnings = TemplateWarnings(notes, picture.Width(), picture.Height());
    result.to_paint = StillToPaint(PaintLeft(picture));
    // This cut's pixels replace those a piece still waits to be written with.
    retries_.clear();
    cut_ = std::move(pixels);
    cut_look_ = look;
    return End::kCut;
  }

  // Looks at the template as it is now, and says what the look found: gone,
  // not whole, back as it was, or cut. Returns what it looked at.
  FileLook Act() {
    const Found result = LookAndCut();
    switch (result.end) {
      case End::kGone: SayGone(); return result.seen;
      case End::kChanged:
      case End::kAsCut: return result.seen;
      case End::kDoesNotLoad:
        SayUnfinished(result.reason);
        if (const std::optional<std::string> kind = ForeignKindOfFile(template_)) {
          Say("kind: " + *kind);
        }
        Answered();
        return result.seen;
      case End::kUnfinished: SayUnfinished(result.reason); break;
      case End::kIsAPiece:
        Say(shown_ + " is the piece " + ShownFileName(*result.piece) + " of " + skin_shown_ +
            ", which the cut would write over; not cut");
        break;
      case End::kBack: Say(shown_ + " is back, unchanged"); break;
      case End::kCut:
        // The time the skin's pieces are told by is the one its line shows.
        cut_at_ = Say(CountText(result.count, result.to_paint));
        break;
      case End::kFailed:
        cut_at_ = SayReport(result.report);
        if (result.folder_line) Say(*result.folder_line);
        break;
    }
    for (const std::string& warning : result.warnings) Say(warning);
    retries_.insert(result.held.begin(), result.held.end());
    if (!retries_.empty()) next_retry_ = Clock::now() + kRetryEvery;
    Answered();
    return result.seen;
  }

  // How long the system may keep the watch waiting: until the next retry.
  std::optional<milliseconds> RetryWait() const {
    if (retries_.empty()) return std::nullopt;
    const auto left = std::chrono::duration_cast<milliseconds>(next_retry_ - Clock::now());
    return std::max(left, milliseconds(0));
  }

  // Each piece another program held is tried again, without waiting for it:
  // the next try comes a second later.
  void RetryIfDue() {
    if (retries_.empty() || Clock::now() < next_retry_) return;
    for (auto piece = retries_.begin(); piece != retries_.end();) {
      const LayoutEntry& entry = *piece->first;
      try {
        TFileStream file(JoinPath(skin_, ShownFileName(entry)), FileMode::kCreate,
                         Patience(milliseconds(0)));
        file.WriteBuffer(piece->second.data(), piece->second.size());
        file.Commit();
        Say(ShownFileName(entry) + " written, now that no other program holds it");
      } catch (const EFCreateError& error) {
        if (error.Held()) {
          ++piece;
          continue;
        }
        SayReport(ErrorReport(error));
      } catch (const Exception& error) {
        SayReport(ErrorReport(error));
      }
      piece = retries_.erase(piece);
    }
    next_retry_ = Clock::now() + kRetryEvery;
  }

  const std::string shown_;       // as typed, for the lines
  const std::string skin_shown_;  // as typed, for the lines
  const std::string template_;    // resolved once: the cuts enter the skin folder
  const std::string skin_;

  std::unique_ptr<FileWatch> files_;   // what the system says of the template
  FileLook last_look_;                 // what the last look saw
  bool seen_ = false;                  // the template was there at some look
  bool gone_ = false;                  // a line says it is gone, and no line has closed it
  std::optional<Pixels> cut_;          // the pixels last cut
  FileLook cut_look_;                  // what the look saw of the file they came from
  std::optional<std::string> cut_at_;  // when
  std::optional<Clock::time_point> held_since_;
  bool held_said_ = false;
  // Pieces another program held, with the pixels of the cut they belong to.
  std::map<const LayoutEntry*, std::vector<std::uint8_t>> retries_;
  Clock::time_point next_retry_;
};

}  // namespace

int Watch(const std::string& template_path, const std::string& skin_folder) {
  return Watcher(template_path, skin_folder).Run();
}

}  // namespace dravex::kit
