// dravex-kit watch: the skin follows the template as its author saves it.
// The template is polled (its write time, size and identity), never held
// open; each save that has settled (kit/commands/settling.h) is cut as
// dravex cuts, pieces that are on disk already left alone.
#include <chrono>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/skin_cut.h"
#include "bitmap/load_notes.h"
#include "kit/commands/commands.h"
#include "kit/commands/findings.h"
#include "kit/commands/settling.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

// Each line goes out as it happens, through the console, which shows names
// as typed on every system.
void Say(const std::string& line) {
  WriteStdoutQuietly(NativeLineEnds(LocalTimeOfDay() + " " + line + "\n"));
}

void SayReport(const Exception& error) {
  WriteStdoutQuietly(LocalTimeOfDay() + " " + ErrorReport(error));
}

std::string PieceCount(int count) {
  return std::to_string(count) + (count == 1 ? " piece" : " pieces");
}

std::string CountText(const SkinCutCount& count) {
  std::string text = PieceCount(count.written) + " written";
  if (count.unchanged > 0) text += ", " + std::to_string(count.unchanged) + " unchanged";
  return text;
}

class Watcher {
 public:
  Watcher(const std::string& template_path, const std::string& skin_folder)
      : shown_(template_path),
        template_(AbsolutePath(template_path)),
        skin_(AbsolutePath(skin_folder)) {}

  // The skin folder as a cut makes and enters it, the current folder left
  // as it was.
  void CheckSkinFolder() const {
    const std::optional<std::string> here = CurrentFolder();
    EnterSkinFolder(skin_);
    if (here) SetCurrentFolder(*here);
  }

  [[noreturn]] void Run() {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const auto now =
          std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
      const FileLook look = LookAt(template_);
      if (settling_.Observe(look, now) == Settling::Step::kLoad) CutOnce(look);
      if (settling_.SayWaiting()) Say("waiting for the save of " + shown_ + " to end");
      SleepFor(static_cast<int>(kPollInterval.count()));
    }
  }

 private:
  void CutOnce(const FileLook& look) {
    std::vector<std::string> warnings;
    bool asked = false;  // the template loaded, and `loaded` was asked
    SkinCutChoices choices;
    choices.share_template = true;
    choices.keep_equal = true;
    choices.restore_current_folder = true;
    choices.loaded = [&](const TBitmap& picture, const LoadNotes& notes) {
      asked = true;
      // Changed while it was read: the next poll sees the save go on.
      if (LookAt(template_) != look) return false;
      if (!settling_.Loaded(!notes.missing && !notes.empty_file)) return false;
      warnings = TemplateWarnings(notes, picture.Width(), picture.Height());
      return true;
    };
    try {
      SkinCutCount count;
      RunRaisingOutOfResources([&] { count = CutSkin(template_, skin_, choices); });
      if (!count.cut) return;
      Say(CountText(count));
    } catch (const Exception& error) {
      // A file that does not load is a save in progress until it has been
      // waited for.
      if (!asked && !settling_.Loaded(false)) return;
      SayReport(error);
    }
    for (const std::string& warning : warnings) Say(warning);
    if (!look.present) Say("waiting for " + shown_ + " to appear");
    settling_.Done();
  }

  const std::string shown_;     // as typed, for the lines
  const std::string template_;  // resolved once: the cuts enter the skin folder
  const std::string skin_;
  Settling settling_;
};

}  // namespace

int Watch(const std::string& template_path, const std::string& skin_folder) {
  Watcher watcher(template_path, skin_folder);
  try {
    watcher.CheckSkinFolder();
  } catch (const Exception& error) {
    WriteStdoutQuietly(ErrorReport(error));
    return kExitFailed;
  }
  // Ctrl+C, a closed console: the watch's own end, after the interrupt's
  // cleanup.
  TreatInterruptsAsNormalEnd();
  WriteStdoutQuietly(NativeLineEnds("watching " + template_path + ": each save is cut into " +
                                    skin_folder + "; Ctrl+C ends the watch\n"));
  watcher.Run();
}

}  // namespace dravex::kit
