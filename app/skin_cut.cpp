#include "app/skin_cut.h"

#include <new>

#include "app/cutter.h"
#include "app/driver.h"
#include "app/layout.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace dravex {

namespace {

// The subfolder of the skin folder that takes the basic_interface pieces.
constexpr const char* kSubfolder = "basic_interface";

void Cut(const std::string& template_path, const std::string& skin_folder,
         const TemplateLoaded& loaded) {
  // The template is read whole and closed before anything on disk changes.
  TemplateBitmap = std::make_unique<TBitmap>();
  LoadNotes notes;
  TemplateBitmap->LoadFromFile(template_path, kMaxPixelBytes, loaded ? &notes : nullptr);
  TemplateBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  if (loaded) loaded(*TemplateBitmap, notes);

  const int why_missing = CreateFolder(skin_folder);
  // The skin folder must be usable before anything goes into it; the
  // subfolder is then made inside it, never from the bare argument, so an
  // empty or unusable argument creates nothing anywhere.
  SetCurrentFolder(skin_folder, why_missing);
  CreateFolder(kSubfolder);

  for (const LayoutEntry& entry : SkinLayout) {
    CutRegion(entry.X, entry.Y, entry.Width, entry.Height, entry.Name);
  }
  TemplateBitmap.reset();
}

}  // namespace

std::optional<std::string> CutSkin(const std::string& template_path, const std::string& skin_folder,
                                   const TemplateLoaded& loaded) {
  try {
    Cut(template_path, skin_folder, loaded);
    return std::nullopt;
  } catch (const Exception& error) {
    TemplateBitmap.reset();
    return ErrorReport(error);
  } catch (const std::bad_alloc&) {
    TemplateBitmap.reset();
    return ErrorReport(EOutOfResources(kOutOfSystemResources));
  }
}

std::string ErrorReport(const Exception& error) {
  const std::uintptr_t offset = error.Address() == 0 ? 0 : CodeOffset(error.Address());
  return FormatErrorReport(error, ModuleFileName(), offset);
}

}  // namespace dravex
