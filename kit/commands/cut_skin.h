// cut-skin.exe, the Windows release's drop target for a cut: a template
// dropped onto it in Explorer is cut into the folder that skin-folder.txt
// beside it names. Explorer hands an exe the dropped paths as its arguments,
// whole, so that a name holds any character and any length the system does.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace dravex::kit {

// The file beside cut-skin.exe that names the skin folder.
inline constexpr std::string_view kSkinFolderFile = "skin-folder.txt";

// What a start with nothing dropped says.
inline constexpr std::string_view kNothingDropped =
    "No template was dropped onto cut-skin.exe.\n"
    "Write the skin folder's path into skin-folder.txt with Notepad, then drop\n"
    "your template picture (a .bmp, .png, .psd, .psb, .kra or .ora file) onto\n"
    "cut-skin.exe to cut it there.\n";

// The one line for two or more files, or a folder, dropped at once.
inline constexpr std::string_view kOneAtATime =
    "cut-skin.exe cuts one template at a time: drop one template (a .bmp, .png, .psd, .psb, .kra "
    "or .ora file) onto it.";
inline constexpr std::string_view kFolderDropped =
    "A folder was dropped onto cut-skin.exe: drop a template (a .bmp, .png, .psd, .psb, .kra or "
    ".ora file) onto it.";

// Cuts the one template in `words` (the arguments) as
// "dravex-kit cut TEMPLATE --folder-file FOLDER\skin-folder.txt" does, a
// relative skin folder starting from `folder` (cut-skin.exe's own, as the
// current folder); anything else dropped gets its line on `err` and
// kExitUsage, nothing written. Its exit code; a report on `report`.
int CutDroppedTemplate(const std::vector<std::string>& words, const std::string& folder,
                       std::ostream& out, std::ostream& err, std::ostream& report);

}  // namespace dravex::kit
