#include "tests/test_support.h"

#include <optional>

#include <gtest/gtest.h>

namespace dravex::test {

void ExpectReport(const ProcessResult& run, const std::string& kind, const std::string& message,
                  const std::string& module) {
  EXPECT_EQ(run.exit_code, 1);
  const std::optional<Report> report = ParseReport(run.out);
  ASSERT_TRUE(report.has_value()) << run.out;
  EXPECT_EQ(report->kind, kind);
  EXPECT_EQ(report->module, module);
  EXPECT_EQ(report->message, message);
}

void ExpectPicture(const TBitmap& image, int width, int height, const PixelFn& pixel) {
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

}  // namespace dravex::test
