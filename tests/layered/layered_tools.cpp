/*
 * Computes one synthetic picture pixel by pixel and checks the tool's cut of a file against its
 * cut of a twin. Painted is the one source of the samples, so the SourcePicture and the PNG agree
 * everywhere. Decode reports failure only through its returned text, so callers ask DecoderMissing
 * first and compare that text with the line they expect.
 */
#include "tests/layered/layered_tools.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/layout.h"
#include "support/png_builder.h"

namespace dravex::test {

Sample Painted(int x, int y) {
  const auto in = [&](int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
  };
  // The bounds are half-open, so both samples fit 8 bits: row 100 gives red 50 and green 255, row
  // 199 gives red 248 and green 156.
  if (in(0, 100, kTemplateWidth, 200)) {
    return {static_cast<std::uint16_t>(50 + 2 * (y - 100)), static_cast<std::uint16_t>(355 - y), 64,
            255};
  }
  if (in(50, 300, 300, 500)) return {200, 40, 90, 255};
  if (in(350, 600, 650, 800)) return {30, 160, 220, 255};
  // Row 1000 is outside this area and belongs to the next, so alpha 128 and alpha 0 meet without
  // overlapping.
  if (in(100, 900, 600, 1000)) return {250, 200, 0, 128};
  if (in(100, 1000, 600, 1040)) return {10, 220, 30, 0};
  const Rgb c = GuidePixel(x, y);
  return {c.r, c.g, c.b, 255};
}

SourcePicture PaintedPicture(bool alpha) {
  return {alpha ? 4 : 3, 8, [](int x, int y) { return Painted(x, y); }};
}

Bytes PaintedPng(bool alpha) {
  const std::size_t channels = alpha ? 4 : 3;
  // PNG colour type 6 is RGB with alpha, 2 is RGB; it must agree with the samples written per
  // pixel below.
  std::vector<PngChunk> chunks{Ihdr(static_cast<std::uint32_t>(kTemplateWidth),
                                    static_cast<std::uint32_t>(kTemplateHeight), 8,
                                    static_cast<std::uint8_t>(alpha ? 6 : 2))};
  chunks.push_back({"IDAT", Deflated(StoredRows(kTemplateHeight, [&](int y) {
                      Bytes row;
                      for (int x = 0; x < kTemplateWidth; ++x) {
                        const Sample s = Painted(x, y);
                        for (std::size_t c = 0; c < channels; ++c) {
                          row.push_back(static_cast<std::uint8_t>(s[c]));
                        }
                      }
                      return row;
                    }))});
  chunks.push_back({"IEND", {}});
  return BuildPng(chunks);
}

namespace {

std::vector<std::string> Script(const std::string& file, const std::string& bmp) {
  return {DRAVEX_PYTHON3, DRAVEX_LAYERED_TEST_DIR "/layered_pixels.py", file, bmp};
}

}  // namespace

const std::string& DecoderMissing() {
  // Being static, the reason is worked out once per process, so Python is not started again for
  // each test that asks.
  static const std::string reason = []() -> std::string {
    if (!PillowMissing().empty()) return PillowMissing();
    if (Run({DRAVEX_PYTHON3, "-c", "import psd_tools"}).exit_code != 0) {
      return "psd-tools is not installed (" DRAVEX_PYTHON3
             " cannot import psd_tools; Debian package python3-psd-tools)";
    }
    return "";
  }();
  return reason;
}

std::string Decode(const std::string& file, const std::string& bmp) {
  ProcessOptions options;
  options.stdin_null = true;
  const ProcessResult run = RunProcess(Script(file, bmp), options);
  if (run.exit_code != 0) return "exit code " + std::to_string(run.exit_code) + ": " + run.err;
  // Trailing newlines go so that the line can equal a described form exactly.
  std::string line = run.out;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

void ExpectCutAs(const TempDir& dir, const std::string& label, const std::string& file,
                 const std::string& twin, const std::string& twin_name) {
  // Labels must differ between calls sharing a dir, or their outputs would have the same names.
  const std::string ours = dir / (label + ".file"), theirs = dir / (label + ".twin");
  const ProcessResult cut = Run({DRAVEX_EXE, file, ours});
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_EQ(cut.exit_code, 0) << label << ": " << cut.out;
  EXPECT_EQ(cut.out, "") << label;
  const ProcessResult cut_twin = Run({DRAVEX_EXE, twin, theirs});
  ASSERT_EQ(cut_twin.exit_code, 0) << label << " (" << twin_name << "): " << cut_twin.out;
  const CutDifference d = CompareCuts(ours, theirs, "the file", twin_name);
  EXPECT_EQ(d.files, 0u) << label << " is cut unlike " << twin_name << " in " << d.files
                         << " files; the first, " << d.first;
}

}  // namespace dravex::test
