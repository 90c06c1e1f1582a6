#include "tests/png/png_tools.h"

#include <unistd.h>

#include "bitmap/be_bytes.h"
#include "bitmap/png_reader.h"

namespace dravex::test {

ProcessResult Run(const std::vector<std::string>& arguments) {
  ProcessOptions options;
  options.stderr_into_out = true;
  options.stdin_null = true;
  return RunProcess(arguments, options);
}

ProcessResult RunScript(const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> command{DRAVEX_PYTHON3, std::string(DRAVEX_PNG_TEST_DIR) + "/" + script};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Run(command);
}

const std::string& PillowMissing() {
  static const std::string reason = []() -> std::string {
    if (access(DRAVEX_PYTHON3, X_OK) != 0) {
      return "python3 is not installed (no " DRAVEX_PYTHON3 "; Debian package python3)";
    }
    const ProcessResult run = Run({DRAVEX_PYTHON3, "-c", "import PIL"});
    if (run.exit_code != 0) {
      return "Pillow is not installed (" DRAVEX_PYTHON3
             " cannot import PIL; Debian package python3-pil)";
    }
    return "";
  }();
  return reason;
}

const std::string& ImageMagickMissing() {
  static const std::string reason = []() -> std::string {
    const std::string missing =
        "ImageMagick is not installed (no working " DRAVEX_CONVERT "; Debian package imagemagick)";
    if (access(DRAVEX_CONVERT, X_OK) != 0) return missing;
    const ProcessResult run = Run({DRAVEX_CONVERT, "-version"});
    if (run.exit_code != 0 || run.out.find("Version: ImageMagick") == std::string::npos) {
      return missing;
    }
    return "";
  }();
  return reason;
}

PngHeader ReadPngHeader(const Bytes& file) {
  static constexpr std::uint8_t kIhdr[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  PngHeader h;
  if (file.size() < 8 + 8 + 13) return h;
  for (std::size_t i = 0; i < 8; ++i) {
    if (file[i] != kPngSignature[i] || file[8 + i] != kIhdr[i]) return h;
  }
  h.found = true;
  h.width = BigEndian32(file.data() + 16);
  h.height = BigEndian32(file.data() + 20);
  h.bit_depth = file[24];
  h.colour_type = file[25];
  h.interlace = file[28];
  return h;
}

std::string Describe(const PngHeader& header) {
  if (!header.found) return "no PNG header";
  return std::to_string(header.width) + " x " + std::to_string(header.height) + ", bit depth " +
         std::to_string(header.bit_depth) + ", colour type " + std::to_string(header.colour_type) +
         (header.interlace == 0 ? ", not interlaced"
                                : ", interlace " + std::to_string(header.interlace));
}

// Appended piece by piece: g++ 12 warns (-Wrestrict, wrongly) on a literal
// put before a temporary string.
std::string Point(int x, int y) {
  std::string text = "(";
  return text.append(std::to_string(x)).append(", ").append(std::to_string(y)).append(")");
}

std::string Show(const Rgb& c) {
  std::string text = "(";
  text.append(std::to_string(c.r)).append(", ").append(std::to_string(c.g)).append(", ");
  return text.append(std::to_string(c.b)).append(")");
}

}  // namespace dravex::test
