#include "app/skin_cut.h"

#include <memory>
#include <optional>

#include "app/cutter.h"
#include "app/layout.h"
#include "bitmap/bitmap.h"
#include "bitmap/load_notes.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/system.h"

namespace dravex {
namespace {

// The subfolder of the skin folder that takes the basic_interface pieces.
constexpr const char* kSubfolder = "basic_interface";

// Frees the template when the cut ends, however it ends.
struct TemplateRelease {
  ~TemplateRelease() { TemplateBitmap.reset(); }
};

// Goes back to the current folder it found, when asked to and when the
// system named one; a folder that cannot be entered again is left.
class FolderReturn {
 public:
  explicit FolderReturn(bool wanted) {
    if (wanted) folder_ = CurrentFolder();
  }
  ~FolderReturn() {
    if (!folder_) return;
    try {
      SetCurrentFolder(*folder_);
    } catch (const Exception&) {
    }
  }
  FolderReturn(const FolderReturn&) = delete;
  FolderReturn& operator=(const FolderReturn&) = delete;

 private:
  std::optional<std::string> folder_;
};

}  // namespace

void EnterSkinFolder(const std::string& skin_folder) {
  const int why_missing = CreateFolder(skin_folder);
  SetCurrentFolder(skin_folder, why_missing);
}

SkinCutCount CutSkin(const std::string& template_path, const std::string& skin_folder,
                     const SkinCutChoices& choices) {
  const TemplateRelease release;
  // The template is read whole and closed before anything on disk changes.
  TemplateBitmap = std::make_unique<TBitmap>();
  // Noted only for a caller that asks: dravex's own load takes no notes.
  LoadNotes notes;
  {
    TFileStream file(template_path,
                     choices.share_template ? FileMode::kOpenShared : FileMode::kOpenRead);
    TemplateBitmap->LoadTemplateFromStream(file, kMaxPixelBytes, choices.loaded ? &notes : nullptr);
  }
  TemplateBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  SkinCutCount count;
  if (choices.loaded && !choices.loaded(*TemplateBitmap, notes)) return count;
  count.cut = true;

  const FolderReturn back(choices.restore_current_folder);
  // The skin folder must be usable before anything goes into it; the
  // subfolder is then made inside it, never from the bare argument, so an
  // empty or unusable argument creates nothing anywhere.
  EnterSkinFolder(skin_folder);
  CreateFolder(kSubfolder);

  for (const LayoutEntry& piece : SkinLayout) {
    try {
      if (CutRegion(piece.X, piece.Y, piece.Width, piece.Height, piece.Name, choices.keep_equal)) {
        ++count.written;
      } else {
        ++count.unchanged;
      }
    } catch (const EFCreateError& error) {
      if (!choices.held || !error.Held()) throw;
      choices.held(piece);
      ++count.held;
    }
  }
  return count;
}

}  // namespace dravex
