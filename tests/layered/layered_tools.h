// What the tests of layered templates (Photoshop files, Krita and
// OpenRaster archives) share: the painted test picture, the independent
// decoder of their merged pictures (layered_pixels.py: psd-tools for
// Photoshop files, zipfile and Pillow for archives), and the tool's cut of
// a file set against its cut of a 24-bit BMP twin.
#pragma once

#include <string>

#include "tests/png/png_tools.h"

namespace dravex::test {

// The test picture, at 8 bits a sample: the guide with paint over it, as an
// author paints on a layer above it. A vertical gradient and flat colours,
// which compress well in every writer's file, one area at alpha 128 and one
// at alpha 0, each holding a colour of its own.
Sample Painted(int x, int y);
// The picture with (alpha) or without its alpha channel.
SourcePicture PaintedPicture(bool alpha);
// The picture as an 8-bit PNG, with or without its alpha channel.
Bytes PaintedPng(bool alpha);

// Why the decoder cannot run here, or empty when it can: Debian's python3
// must import psd_tools and PIL (packages python3-psd-tools, python3-pil).
const std::string& DecoderMissing();

// The decoder's reading of `file`: the line it prints, saying what the file
// is, its colours as stored written to the 24-bit BMP `bmp`. When it fails,
// "exit code N: " and what it said.
std::string Decode(const std::string& file, const std::string& bmp);

// Expects the tool to cut `file` without a word, exactly as it cuts the
// 24-bit BMP `twin`, named `twin_name` in a failure's text; `label` names
// the case. The skins go into folders of `dir` named after `label`.
void ExpectCutAs(const TempDir& dir, const std::string& label, const std::string& file,
                 const std::string& twin, const std::string& twin_name);

}  // namespace dravex::test
