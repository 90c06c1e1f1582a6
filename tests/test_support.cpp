#include "tests/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

namespace dravex::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dravex-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests take write rights away; give them back so the folder can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ignored);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::optional<Report> ParseReport(const std::string& out) {
  const std::string head = "Exception ", module_at = " in module ", location_at = " at ";
  const std::size_t line_end = out.find('\n');
  if (out.compare(0, head.size(), head) != 0 || line_end == std::string::npos ||
      out.size() < line_end + 3 || out.compare(out.size() - 2, 2, "\r\n") != 0) {
    return std::nullopt;
  }
  const std::string first = out.substr(0, line_end);
  const std::size_t m = first.find(module_at), a = first.rfind(location_at);
  if (m == std::string::npos || a == std::string::npos || a < m) return std::nullopt;
  Report report;
  report.kind = first.substr(head.size(), m - head.size());
  report.module = first.substr(m + module_at.size(), a - m - module_at.size());
  report.location = first.substr(a + location_at.size());
  report.message = out.substr(line_end + 1, out.size() - 2 - line_end - 1);
  const bool kind_ok = report.kind.size() > 1 && report.kind[0] == 'E' &&
                       report.kind.find_first_not_of(
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == std::string::npos;
  const bool location_ok = report.location.size() == 9 && report.location[8] == '.' &&
                           report.location.find_first_not_of("0123456789ABCDEF") == 8;
  if (!kind_ok || !location_ok) return std::nullopt;
  report.location.pop_back();
  return report;
}

void ExpectReport(const ProcessResult& run, const std::string& kind, const std::string& message,
                  const std::string& module) {
  EXPECT_EQ(run.exit_code, 1);
  const std::optional<Report> report = ParseReport(run.out);
  ASSERT_TRUE(report.has_value()) << run.out;
  EXPECT_EQ(report->kind, kind);
  EXPECT_EQ(report->module, module);
  EXPECT_EQ(report->message, message);
}

std::string PieceFile(const std::string& skin, const char* entry_name) {
  std::string name = entry_name;
  for (char& c : name) c = c == '\\' ? '/' : c;
  return skin + "/" + name + ".bmp";
}

namespace {

void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

Bytes BuildBmp(const BmpFields& f) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(f.type[0]));
  out.push_back(static_cast<std::uint8_t>(f.type[1]));
  Put32(out, 0);  // bfSize, patched below
  Put32(out, 0);  // reserved
  Put32(out, 0);  // bfOffBits, patched below
  Put32(out, f.header_size);
  if (f.header_size == kCoreHeaderSize) {
    Put16(out, static_cast<std::uint32_t>(f.width));
    Put16(out, static_cast<std::uint32_t>(f.height));
    Put16(out, f.planes);
    Put16(out, f.bit_count);
  } else {
    Put32(out, static_cast<std::uint32_t>(f.width));
    Put32(out, static_cast<std::uint32_t>(f.height));
    Put16(out, f.planes);
    Put16(out, f.bit_count);
    Put32(out, f.compression);
    Put32(out, f.size_image);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, f.clr_used);
    Put32(out, 0);
    // A header longer than any real one is left short: the file then ends
    // inside it.
    const std::size_t header_end = 14 + std::min<std::size_t>(f.header_size, 1024);
    for (std::uint32_t mask : f.header_masks) {
      if (out.size() < header_end) Put32(out, mask);
    }
    while (out.size() < header_end) out.push_back(0);
  }
  Append(out, f.mask_block);
  Append(out, f.colour_table);
  Append(out, f.gap);
  const std::size_t pixels_at = out.size();
  Append(out, f.pixels);
  const auto size = static_cast<std::uint32_t>(f.file_size >= 0 ? f.file_size : out.size());
  const auto off = static_cast<std::uint32_t>(f.off_bits >= 0 ? f.off_bits : pixels_at);
  for (int i = 0; i < 4; ++i) {
    out[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    out[10 + i] = static_cast<std::uint8_t>(off >> (8 * i));
  }
  return out;
}

Bytes Rows24(int width, int height, const PixelFn& pixel, bool top_down) {
  const int stride = (width * 3 + 3) / 4 * 4;
  Bytes out;
  out.reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  for (int i = 0; i < height; ++i) {
    const int y = top_down ? i : height - 1 - i;
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (int p = width * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

Bytes Bmp24(int width, int height, const PixelFn& pixel, bool top_down) {
  BmpFields f;
  f.width = width;
  f.height = top_down ? -height : height;
  f.pixels = Rows24(width, height, pixel, top_down);
  f.size_image = static_cast<std::uint32_t>(f.pixels.size());
  return BuildBmp(f);
}

Rgb PositionColour(int x, int y) {
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
          static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4))};
}

Bytes ExpectedCutout(const PixelFn& picture, int x, int y, int width, int height) {
  return Bmp24(width, height, [&](int cx, int cy) { return picture(x + cx, y + cy); });
}

}  // namespace dravex::test
