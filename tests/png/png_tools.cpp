/*
 * Helps PNG tests run outside programs, make source pictures and compare the pieces cut from them.
 * Each probe for an outside program gives an empty string when the program works and otherwise the
 * reason it can't be used. Pam and Colours read the same sample function, one as a file's bytes
 * and the other as the 8-bit colours to compare with. CompareCuts walks the layout table over two
 * skin folders and describes the first difference in template coordinates.
 */
#include "tests/png/png_tools.h"

#include <unistd.h>

#include "app/layout.h"
#include "bitmap/be_bytes.h"
#include "bitmap/colour.h"
#include "bitmap/png_reader.h"

namespace dravex::test {

ProcessResult Run(const std::vector<std::string>& arguments) {
  ProcessOptions options;
  // Error text lands in out with the normal output, so ProgramMissing finds a version mark on
  // either stream.
  options.stderr_into_out = true;
  // A child that reads its input gets end of file at once instead of waiting on the terminal.
  options.stdin_null = true;
  return RunProcess(arguments, options);
}

ProcessResult RunScript(const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> command{DRAVEX_PYTHON3, std::string(DRAVEX_PNG_TEST_DIR) + "/" + script};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Run(command);
}

const std::string& PillowMissing() {
  // Probed once per process, at the first call; later calls return the same string.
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

std::string ProgramMissing(const std::string& path, const std::string& version_option,
                           const std::string& version_mark, const std::string& name,
                           const std::string& package) {
  const std::string missing =
      name + " is not installed (no working " + path + "; Debian package " + package + ")";
  if (access(path.c_str(), X_OK) != 0) return missing;
  const ProcessResult run = Run({path, version_option});
  // Being executable is not enough: the program must also exit with 0 and print the mark.
  if (run.exit_code != 0 || run.out.find(version_mark) == std::string::npos) return missing;
  return "";
}

const std::string& ImageMagickMissing() {
  static const std::string reason = ProgramMissing(
      DRAVEX_CONVERT, "-version", "Version: ImageMagick", "ImageMagick", "imagemagick");
  return reason;
}

PngHeader ReadPngHeader(const Bytes& file) {
  static constexpr std::uint8_t kIhdr[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  PngHeader h;
  // 8 signature bytes, 8 of chunk length and type, and 13 of IHDR data make 29, so index 28 below
  // is the last byte needed. Anything shorter returns with found not set here.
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

Bytes Pam(const SourcePicture& picture) {
  // Indexed by channels - 1, so channels must be 1 to 4.
  static const char* const kTupleTypes[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
  const std::string header = "P7\nWIDTH " + std::to_string(kTemplateWidth) + "\nHEIGHT " +
                             std::to_string(kTemplateHeight) + "\nDEPTH " +
                             std::to_string(picture.channels) + "\nMAXVAL " +
                             (picture.bits == 16 ? "65535" : "255") + "\nTUPLTYPE " +
                             kTupleTypes[picture.channels - 1] + "\nENDHDR\n";
  Bytes out(header.begin(), header.end());
  // Grey and alpha: the first and the fourth sample.
  static constexpr int kGreyAlpha[] = {0, 3};
  for (int y = 0; y < kTemplateHeight; ++y) {
    for (int x = 0; x < kTemplateWidth; ++x) {
      const Sample s = picture.sample(x, y);
      for (int c = 0; c < picture.channels; ++c) {
        const std::uint16_t v =
            s[static_cast<std::size_t>(picture.channels <= 2 ? kGreyAlpha[c] : c)];
        // 16-bit samples go high byte first: 0x1234 is written as 12 34. At 8 bits only the low
        // byte is written.
        if (picture.bits == 16) out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
      }
    }
  }
  return out;
}

PixelFn Colours(const SourcePicture& picture) {
  // The picture is captured by value, so the returned function may outlive the argument. 16-bit
  // samples are cut, not rounded: 0x12FF gives 0x12. The first three samples are taken even for a
  // grey picture, where Pam writes only the first as grey.
  return [picture](int x, int y) {
    const Sample s = picture.sample(x, y);
    const int shift = picture.bits == 16 ? 8 : 0;
    return Rgb{static_cast<std::uint8_t>(s[0] >> shift & 0xFF),
               static_cast<std::uint8_t>(s[1] >> shift & 0xFF),
               static_cast<std::uint8_t>(s[2] >> shift & 0xFF)};
  };
}

Rgb GuidePixel(int x, int y) {
  static const TBitmap guide = [] {
    TBitmap image;
    image.LoadFromFile(DRAVEX_GUIDE);
    return image;
  }();
  return PixelAt(guide, x, y);
}

namespace {

std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

// The pixel at (x, y) of a cut-out the tool wrote (24 bits, rows bottom-up).
Rgb CutoutPixel(const Bytes& file, int width, int height, int x, int y) {
  if (file.size() < 54) return {};
  // Rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes, stored as 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t p = U32At(file, 10) + stride * static_cast<std::size_t>(height - 1 - y) +
                        3 * static_cast<std::size_t>(x);
  // The size is at least 54 here, so the subtraction cannot wrap; p may be at most size - 3, as
  // three bytes are read, blue first.
  if (file.size() - 3 < p) return {};
  return {file[p + 2], file[p + 1], file[p]};
}

}  // namespace

CutDifference CompareCuts(const std::string& ours_skin, const std::string& theirs_skin,
                          const std::string& ours, const std::string& theirs) {
  CutDifference d;
  for (const LayoutEntry& e : SkinLayout) {
    const Bytes a_file = ReadFile(PieceFile(ours_skin, e.Name));
    const Bytes b_file = ReadFile(PieceFile(theirs_skin, e.Name));
    if (a_file == b_file) continue;
    // Every differing file is counted, but only the first one is described.
    if (d.files++ > 0) continue;
    d.first = std::string(e.Name) + ": " + std::to_string(a_file.size()) + " bytes against " +
              std::to_string(b_file.size());
    // Setting d.x ends this loop as well as the inner one. If the files differ only outside their
    // pixels, d.x stays negative and the text gives just the sizes.
    for (int y = 0; y < e.Height && d.x < 0; ++y) {
      for (int x = 0; x < e.Width; ++x) {
        const Rgb a = CutoutPixel(a_file, e.Width, e.Height, x, y);
        const Rgb b = CutoutPixel(b_file, e.Width, e.Height, x, y);
        if (a == b) continue;
        d.x = e.X + x;
        d.y = e.Y + y;
        d.first.append(", first at template pixel ").append(Point(d.x, d.y));
        d.first.append(": from ").append(ours).append(" ").append(Show(a));
        d.first.append(", from ").append(theirs).append(" ").append(Show(b));
        break;
      }
    }
  }
  return d;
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
