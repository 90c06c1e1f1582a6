// A template dropped onto dravex-kit.exe in Explorer, or opened with it:
// Explorer starts the kit in a console of its own with one argument, the
// file's absolute path. Where that line would only show the usage before the
// window closes, the kit checks the template and shows check's page in the
// browser.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace dravex::kit {

// What the file system says of a path.
enum class PathKind { kNothing, kFile, kFolder };

enum class DropAction {
  kNone,     // an ordinary command line, read as the kit reads every other
  kCheck,    // one template dropped: check it and show its page
  kExplain,  // a folder, or two or more files, dropped: say what a drop does
};

// The decision, from the console (whether it is the kit's own), the
// arguments and what the file system says of each (kinds[i] of words[i]):
// only what Explorer passes, every argument an absolute path to something
// that exists, in a console of the kit's own, is a drop.
DropAction ReadDrop(bool own_console, const std::vector<std::string>& words,
                    const std::vector<PathKind>& kinds);

// The one line a drop of anything but one file gets.
inline constexpr std::string_view kDropExplained =
    "Drop one template (a .bmp, .png, .psd, .psb, .kra or .ora file) onto dravex-kit.exe to "
    "check it and see its map in your browser.";

// What the overview starts with where a drop starts a program (Windows),
// for an author who double-clicked the kit: the two drops the release has.
inline constexpr std::string_view kDropsTold =
    "Drop a template onto dravex-kit.exe to check it and see its map in your\n"
    "browser; drop it onto cut-skin.exe to cut it into the folder named in\n"
    "skin-folder.txt.\n"
    "\n";

// The line below check's when the system started no program for the page
// (no browser is set for .html files, say).
inline constexpr std::string_view kDropNotOpened =
    "map: not opened in a browser: open the file above yourself";

// The kit's command line, if it is a drop (ReadDrop, the console and the
// file system as they are now): its exit code, check's text on `out` or the
// one line on `err`. None for every other command line. A template's page
// is "Dravex\check.html" in the user's temporary folder, each drop's
// replacing the last, opened in the default browser.
std::optional<int> RunDrop(const std::vector<std::string>& words, std::ostream& out,
                           std::ostream& err);

}  // namespace dravex::kit
