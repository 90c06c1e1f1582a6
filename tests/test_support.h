// The tests' helpers: the shared library of support/, and the
// expectations built on GoogleTest.
#pragma once

#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "support/bmp_builder.h"
#include "support/expected_texts.h"
#include "support/files.h"
#include "support/process.h"
#include "support/reports.h"

namespace dravex::test {

// Expects the run to have ended with exit code 1 and one report of this kind,
// module and message (the location may be anything of the right form).
void ExpectReport(const ProcessResult& run, const std::string& kind, const std::string& message,
                  const std::string& module);

// Expects the text to begin with `start` and end with `end`, apart: our
// words around the system's own text, which each system words its way.
void ExpectFramed(const std::string& text, const std::string& start, const std::string& end);

// Expects a 24-bit image of this size holding the picture, pixel for pixel.
void ExpectPicture(const TBitmap& image, int width, int height, const PixelFn& pixel);

// Expects dravex-kit pieces' text: the header line and the first and last
// pieces' lines, literally, 198 pieces, LF line ends only.
void ExpectLayoutCsv(const std::string& out);

// A template whose cut raises a report at a known place: the function that
// raises it and its source file, as addr2line names them.
struct RaisingTemplate {
  std::string name, function, file;
};
// Writes into `dir` one template for each kind of report that reading and
// cutting raise (one stays missing), and gives them.
std::vector<RaisingTemplate> WriteRaisingTemplates(const std::string& dir);
// Expects addr2line -f -C's answer to name the template's function, then its
// file once from the project's root, after the compile folder "." (debug
// information that joins the build folder to the file's name gives
// ./bitmap/./bitmap/bitmap.cpp).
void ExpectResolvesTo(const std::string& answer, const RaisingTemplate& site);

// A working file as a paint program saves it, of the picture: a Photoshop
// file (PSD, RGB, 8 bits a channel, PackBits, no layers), and a Krita or
// OpenRaster archive whose merged picture is an 8-bit RGB PNG, deflated.
Bytes PhotoshopFile(int width, int height, const PixelFn& pixel);
Bytes KritaArchive(int width, int height, const PixelFn& pixel);
Bytes OpenRasterArchive(int width, int height, const PixelFn& pixel);

}  // namespace dravex::test
