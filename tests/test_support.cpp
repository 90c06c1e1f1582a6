/*
 * Shared assertions and sample inputs for the tests. The builders paint files from a pixel
 * function, and ExpectPicture compares an image with such a function, so one function can serve as
 * both source and expectation. WriteRaisingTemplates pairs each unusable template with the
 * function and source file where its error should arise, and ExpectResolvesTo checks an answer
 * against such a pair.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "support/png_builder.h"
#include "support/psd_builder.h"
#include "support/zip_builder.h"

namespace dravex::test {

void ExpectReport(const ProcessResult& run, const std::string& kind, const std::string& message,
                  const std::string& module) {
  EXPECT_EQ(run.exit_code, 1);
  const std::optional<Report> report = ParseReport(run.out);
  // Stops before the empty optional is read. ASSERT leaves only this helper, so the calling test
  // goes on.
  ASSERT_TRUE(report.has_value()) << run.out;
  EXPECT_EQ(report->kind, kind);
  EXPECT_EQ(report->module, module);
  EXPECT_EQ(report->message, message);
}

void ExpectPicture(const TBitmap& image, int width, int height, const PixelFn& pixel) {
  // The size comes first so that the loops ask only for pixels inside the image; the first wrong
  // pixel then ends the comparison.
  ASSERT_EQ(image.Width(), width);
  ASSERT_EQ(image.Height(), height);
  ASSERT_EQ(image.PixelFormat(), TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb want = pixel(x, y), got = PixelAt(image, x, y);
      ASSERT_EQ(got, want) << "pixel " << x << "," << y << ": got " << int(got.r) << ","
                           << int(got.g) << "," << int(got.b) << ", want " << int(want.r) << ","
                           << int(want.g) << "," << int(want.b);
    }
  }
}

void ExpectLayoutCsv(const std::string& out) {
  const std::string first =
      "file,folder,x,y,width,height\n"
      "btn_back.bmp,,282,779,42,20\n";
  const std::string last = "txtbox_btn_c.bmp,basic_interface,387,630,18,18\n";
  EXPECT_EQ(out.substr(0, first.size()), first);
  // The subtraction below is unsigned: a shorter text would wrap it round and make substr throw.
  ASSERT_GE(out.size(), last.size());
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  // One heading line and 198 rows, each ended by a line feed.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 198);
}

void ExpectFramed(const std::string& text, const std::string& start, const std::string& end) {
  EXPECT_EQ(text.substr(0, start.size()), start) << text;
  // The two parts may not overlap: "abc" does not pass for start "ab" and end "bc", as 3 is less
  // than 4.
  EXPECT_TRUE(text.size() >= start.size() + end.size() &&
              text.compare(text.size() - end.size(), end.size(), end) == 0)
      << text;
}

std::vector<RaisingTemplate> WriteRaisingTemplates(const std::string& dir) {
  // Each template fails in its own way: too few rows, too few columns, or no bitmap at all. The
  // list below also names missing.bmp, which is not written here.
  WriteFile(dir + "/short.bmp", Bmp24(kTemplateWidth, 100, PositionColour));
  WriteFile(dir + "/narrow.bmp", Bmp24(600, kTemplateHeight, PositionColour));
  WriteFile(dir + "/text.bmp", Bytes(100, 'x'));
  return {
      {"missing.bmp", "TFileStream::TFileStream", "platform/file_stream.cpp:"},
      {"short.bmp", "TBitmap::RowOffset", "bitmap/bitmap.cpp:"},
      {"narrow.bmp", "CopyRegion", "app/cutter.cpp:"},
      {"text.bmp", "ReadBmpHeader", "bitmap/bmp_header.cpp:"},
  };
}

void ExpectResolvesTo(const std::string& answer, const RaisingTemplate& site) {
  // The answer's first line holds the function, the next one the source position.
  const std::size_t end_of_function = answer.find('\n');
  ASSERT_NE(end_of_function, std::string::npos) << answer;
  EXPECT_NE(answer.substr(0, end_of_function).find(site.function), std::string::npos) << answer;
  // The compile folder "." before it, once or, from clang, twice.
  std::size_t file = end_of_function + 1;
  while (answer.compare(file, 2, "./") == 0) file += 2;
  // Only the start is compared, up to the colon in site.file, so the line number may change:
  // "./app/cutter.cpp:120" matches from offset 2.
  EXPECT_EQ(answer.compare(file, site.file.size(), site.file), 0) << answer;
}

Bytes PhotoshopFile(int width, int height, const PixelFn& pixel) {
  PsdFile file;
  file.header.height = static_cast<std::uint32_t>(height);
  file.header.width = static_cast<std::uint32_t>(width);
  file.compression = kPsdPackBits;
  // Three separate planes, filled row by row: at width 5, pixel (1, 2) lands at index 11 of each.
  file.planes.assign(3, {});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      file.planes[0].push_back(c.r), file.planes[1].push_back(c.g), file.planes[2].push_back(c.b);
    }
  }
  return BuildPsd(file);
}

namespace {

Bytes ArchiveOf(const std::string& mimetype, int width, int height, const PixelFn& pixel) {
  return BuildZip(LayeredArchive(mimetype, Rgb8Png(width, height, pixel), 8)).file;
}

}  // namespace

Bytes KritaArchive(int width, int height, const PixelFn& pixel) {
  return ArchiveOf("application/x-krita", width, height, pixel);
}

Bytes OpenRasterArchive(int width, int height, const PixelFn& pixel) {
  return ArchiveOf("image/openraster", width, height, pixel);
}

}  // namespace dravex::test
