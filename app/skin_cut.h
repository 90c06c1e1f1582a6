// The whole cut of a skin, as dravex makes it: the template loaded whole,
// the skin folder and its subfolder made, every piece of the layout cut and
// saved in table order. dravex runs it as it is; dravex-kit watch runs it
// for each save of the template, with the choices below.
#pragma once

#include <functional>
#include <string>

namespace dravex {

class TBitmap;
struct LoadNotes;
struct LayoutEntry;

// What a cut does beyond dravex's own; the defaults are dravex's.
struct SkinCutChoices {
  // The template is opened with write and delete sharing on Windows, so
  // that a paint program may save it while it is read.
  bool share_template = false;
  // Called once the template is loaded, set to 24 bits and closed, before
  // anything on disk changes, with the picture and what the load noted
  // (bitmap/load_notes.h); false ends the cut there, nothing made or
  // written.
  std::function<bool(const TBitmap& picture, const LoadNotes& notes)> loaded;
  // A piece whose file holds its bytes already is not saved again.
  bool keep_equal = false;
  // Called, while TemplateBitmap still holds the picture, for a piece that
  // could not be saved because another program held its file for longer
  // than the save waits; the cut goes on with the next piece. Without it
  // that failure ends the cut, as every other does.
  std::function<void(const LayoutEntry& piece)> held;
  // The current folder after the cut, failed or not, is the one before it.
  bool restore_current_folder = false;
};

struct SkinCutCount {
  bool cut = false;   // the pieces were cut: `loaded` said go on
  int written = 0;    // pieces saved
  int unchanged = 0;  // pieces whose file held them already (keep_equal)
  int held = 0;       // pieces another program held (`held` was called)
};

// Makes the skin folder (its parent must exist) and enters it, as a cut
// does; EOSError when it cannot be used (SetCurrentFolder).
void EnterSkinFolder(const std::string& skin_folder);

// Loads the template into TemplateBitmap, makes the skin folder (its parent
// must exist) and enters it, makes basic_interface there and cuts every
// piece (CutRegion). The first error passes to the caller, the pieces before
// it saved; TemplateBitmap is freed again either way.
SkinCutCount CutSkin(const std::string& template_path, const std::string& skin_folder,
                     const SkinCutChoices& choices = {});

}  // namespace dravex
