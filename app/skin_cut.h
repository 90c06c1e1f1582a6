// dravex's whole cut of one skin, for dravex itself and for dravex-kit cut:
// one load, one folder making, one cut of every piece, one report.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/load_notes.h"

namespace dravex {

class Exception;

// Called once the template is loaded and set to 24 bits, before anything on
// disk changes, with the image and what the loader noted about it.
using TemplateLoaded = std::function<void(const TBitmap& image, const LoadNotes& notes)>;

// Reads the template whole, makes the skin folder (its parent must exist)
// and its subfolder basic_interface, enters the skin folder and cuts every
// piece of the layout into it, in table order. None after a complete cut;
// else the error report dravex prints for what stopped it (ErrorReport),
// with whatever the cut had written by then left in place. Either way the
// template is freed; the current directory is the skin folder once the cut
// has entered it.
std::optional<std::string> CutSkin(const std::string& template_path, const std::string& skin_folder,
                                   const TemplateLoaded& loaded = nullptr);

// The report dravex prints for an error of the running program: its module
// name and the error's location in it (FormatErrorReport).
std::string ErrorReport(const Exception& error);

}  // namespace dravex
