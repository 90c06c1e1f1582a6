// The Windows release zip: one folder with both exes, the example template,
// the read-me, the licence, the third-party notices, the batch file that
// cuts a dropped template and its empty folder file, and nothing else; the
// debug zip beside it with the exes' debug information; the exes carry a
// version resource (with the commit) and a manifest, and no link time, and
// import only Windows's own DLLs.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

#define SKIP_WITHOUT_WINDOWS_BUILD()                                                     \
  if (!DRAVEX_HAVE_WINDOWS_BUILD)                                                        \
  GTEST_SKIP() << "Windows tests skipped: dravex.exe is not built here: that needs the " \
                  "mingw-w64 cross compiler (Debian package g++-mingw-w64-x86-64) and "  \
                  "DRAVEX_CROSS_BUILD_WINDOWS on"

// Unpacks the zip into the folder; every name in it, relative to the folder.
std::set<std::string> Unpack(const std::string& zip, const std::string& folder) {
  const std::string command = "cd '" + folder + "' && '" DRAVEX_CMAKE "' -E tar xf '" + zip + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << zip;
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(WindowsRelease, ZipHoldsOneFolderWithTheExesTheExampleAndTheTexts) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  TempDir dir;
  const std::set<std::string> names = Unpack(DRAVEX_WIN_ZIP, dir.path());
  const std::string top = "dravex-" DRAVEX_PROJECT_VERSION;
  EXPECT_EQ(names, (std::set<std::string>{top, top + "/README.txt", top + "/LICENSE.txt",
                                          top + "/THIRD-PARTY-NOTICES.txt", top + "/dravex-kit.exe",
                                          top + "/dravex.exe", top + "/template.bmp",
                                          top + "/cut-skin.exe", top + "/skin-folder.txt"}));
  const std::string folder = dir / top;
  EXPECT_EQ(ReadFile(folder + "/dravex.exe"), ReadFile(DRAVEX_WIN_EXE));
  EXPECT_EQ(ReadFile(folder + "/dravex-kit.exe"), ReadFile(DRAVEX_WIN_KIT_EXE));
  EXPECT_EQ(ReadFile(folder + "/cut-skin.exe"), ReadFile(DRAVEX_WIN_CUT_SKIN_EXE));
  EXPECT_EQ(ReadFile(folder + "/template.bmp"),
            ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));

  // The texts in CR LF, as every Windows editor shows them.
  for (const char* name : {"/README.txt", "/LICENSE.txt", "/THIRD-PARTY-NOTICES.txt"}) {
    const Bytes text = ReadFile(folder + name);
    ASSERT_FALSE(text.empty()) << name;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      ++lines;
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r')
          << name << ": a line ends in LF alone, at byte " << i;
    }
    EXPECT_GT(lines, 10u) << name;
  }
  // Shipped empty, for the user's folder.
  EXPECT_EQ(ReadFile(folder + "/skin-folder.txt"), Bytes{});
  const Bytes readme_bytes = ReadFile(folder + "/README.txt");
  const std::string readme(readme_bytes.begin(), readme_bytes.end());
  // Both programs, the report kinds and the steps of making a skin, with
  // Windows command lines.
  for (const char* part :
       {"Dravex " DRAVEX_PROJECT_VERSION " for Windows",
        "dravex.exe <templatefile> <skin directory>",
        "dravex-kit.exe guide c:\\work\\mytemplate.bmp", "dravex-kit.exe pack ",
        "dravex-kit.exe check c:\\work\\mytemplate.bmp",
        "dravex.exe c:\\work\\mytemplate.bmp c:\\games\\ragnarok\\skin\\myskin", "EFOpenError",
        "EReadError", "EInvalidGraphic ", "EInvalidGraphicOperation", "EOSError", "EFCreateError",
        "EWriteError", "EOutOfResources", "wait for Enter", "any language", "MIT licence",
        "Drop a template onto cut-skin.exe"}) {
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  }
  const Bytes licence = ReadFile(folder + "/LICENSE.txt");
  EXPECT_NE(std::string(licence.begin(), licence.end()).find("The Dravex authors"),
            std::string::npos);
  EXPECT_NE(readme.find("THIRD-PARTY-NOTICES.txt"), std::string::npos);
}

// Every component linked into the exes, with its licence: the mingw-w64
// runtime (its start-up code, the number formatting of gdtoa), GCC's
// libgcc and libstdc++ under the runtime library exception, and zlib.
TEST(WindowsRelease, NoticesNameEveryLinkedComponentAndItsLicence) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  TempDir dir;
  Unpack(DRAVEX_WIN_ZIP, dir.path());
  const std::string notices =
      Text(ReadFile(dir / "dravex-" DRAVEX_PROJECT_VERSION "/THIRD-PARTY-NOTICES.txt"));
  for (const char* part : {
           "mingw-w64",
           "libmingw32",
           "libmingwex",
           "Copyright: 2009-2016 the mingw-w64 project",
           "License: ZPL-2.1",
           "Files: mingw-w64-crt/crt/*",
           "placed in the Public\r\n Domain.",
           "Copyright: 1997-2001 Lucent Technologies",
           "Copyright: 2004, 2005 David M. Gay",
           "libgcc",
           "libstdc++",
           "Free Software Foundation, Inc.",
           "GNU General Public License",
           "GCC RUNTIME LIBRARY EXCEPTION\r\n\r\nVersion 3.1, 31 March 2009",
           "2. No Weakening of GCC Copyleft.",
           "zlib",
           "Debian package\r\nlibz-mingw-w64-dev 1.2.13",
           "Copyright: 1995-2022 Jean-loup Gailly and Mark Adler",
           "License: Zlib",
           "3. This notice may not be removed or altered from any source distribution.",
       }) {
    EXPECT_NE(notices.find(part), std::string::npos) << part;
  }
}

// The debug zip: both exes' debug files in the release's folder name, each
// the one its exe's debug link names (file name and CRC-32), so that one
// unpacked over the release lies beside its exe.
std::uint32_t Crc32(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The CRC-32 the exe's .gnu_debuglink holds for the named debug file: the
// name, a NUL, padding to 4 bytes, then the CRC (little-endian).
std::optional<std::uint32_t> DebugLinkCrc(const Bytes& image, const std::string& debug_name) {
  const std::string bytes = Text(image);
  const std::size_t at = bytes.find(debug_name + std::string(1, '\0'));
  if (at == std::string::npos) return std::nullopt;
  const std::size_t crc_at = (at + debug_name.size() + 1 + 3) / 4 * 4;
  if (crc_at + 4 > image.size()) return std::nullopt;
  return image[crc_at] | image[crc_at + 1] << 8 | image[crc_at + 2] << 16 |
         static_cast<std::uint32_t>(image[crc_at + 3]) << 24;
}

TEST(WindowsRelease, DebugZipHoldsTheDebugFileOfEachExe) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  ASSERT_TRUE(Exists(DRAVEX_WIN_DEBUG_ZIP)) << DRAVEX_WIN_DEBUG_ZIP;
  TempDir dir;
  const std::string top = "dravex-" DRAVEX_PROJECT_VERSION;
  EXPECT_EQ(Unpack(DRAVEX_WIN_DEBUG_ZIP, dir.path()),
            (std::set<std::string>{top, top + "/dravex.exe.debug", top + "/dravex-kit.exe.debug",
                                   top + "/cut-skin.exe.debug"}));
  for (const char* exe : {DRAVEX_WIN_EXE, DRAVEX_WIN_KIT_EXE, DRAVEX_WIN_CUT_SKIN_EXE}) {
    const std::string name = fs::path(exe).filename().string() + ".debug";
    SCOPED_TRACE(name);
    const Bytes debug = ReadFile(dir / top + "/" + name);
    EXPECT_EQ(debug, ReadFile(std::string(exe) + ".debug"));
    ASSERT_GT(debug.size(), 1000u);
    const std::optional<std::uint32_t> crc = DebugLinkCrc(ReadFile(exe), name);
    ASSERT_TRUE(crc) << "no debug link to " << name;
    EXPECT_EQ(*crc, Crc32(debug));
  }
}

// The fixed part and one string of an exe's version resource, read from the
// file as Windows's Properties reads it.
struct VersionResource {
  std::uint32_t file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0;
};

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string Wide(const std::string& text) {
  std::string wide;
  for (const char c : text) wide += std::string{c, '\0'};
  return wide;
}

// VS_FIXEDFILEINFO: its signature, then the structure's version, then the
// file and product versions, each as two 32-bit halves.
std::optional<VersionResource> FixedVersion(const Bytes& image) {
  const std::string signature("\xBD\x04\xEF\xFE", 4);
  const std::size_t at = Text(image).find(signature);
  if (at == std::string::npos || at + 24 > image.size()) return std::nullopt;
  return VersionResource{Le32(image, at + 8), Le32(image, at + 12), Le32(image, at + 16),
                         Le32(image, at + 20)};
}

// A String of StringFileInfo: 3 words of header, the key in UTF-16 and its
// NUL, padding to 4 bytes, the value in UTF-16 up to its NUL (ASCII here).
std::optional<std::string> VersionString(const Bytes& image, const std::string& key) {
  const std::string bytes = Text(image);
  const std::size_t at = bytes.find(Wide(key) + std::string(2, '\0'));
  if (at == std::string::npos) return std::nullopt;
  std::string value;
  for (std::size_t i = (at + 2 * key.size() + 2 + 3) / 4 * 4; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return value;
    value += bytes[i];
  }
  return std::nullopt;
}

// Whether the bytes hold the text as UTF-16LE, as a version resource keeps it.
bool HoldsWide(const Bytes& image, const std::string& text) {
  std::string wide;
  for (const char c : text) wide += std::string{c, '\0'};
  return std::string(image.begin(), image.end()).find(wide) != std::string::npos;
}

bool Holds(const Bytes& image, const std::string& text) {
  return std::string(image.begin(), image.end()).find(text) != std::string::npos;
}

TEST(WindowsRelease, ExesCarryAVersionResourceAndAManifest) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  struct Exe {
    const char* path;
    std::string description, file_name;
  };
  const Exe exes[] = {
      {DRAVEX_WIN_EXE, "Dravex skin cutter", "dravex.exe"},
      {DRAVEX_WIN_KIT_EXE, "Dravex skin author's kit", "dravex-kit.exe"},
      {DRAVEX_WIN_CUT_SKIN_EXE, "Dravex: cut the template dropped onto it", "cut-skin.exe"},
  };
  for (const Exe& exe : exes) {
    SCOPED_TRACE(exe.file_name);
    const Bytes image = ReadFile(exe.path);
    for (const std::string& text :
         {std::string("VS_VERSION_INFO"), std::string("FileDescription"), exe.description,
          std::string("ProductName"), std::string("Dravex"), std::string("FileVersion"),
          std::string("ProductVersion"), std::string(DRAVEX_PROJECT_VERSION),
          std::string("OriginalFilename"), exe.file_name}) {
      EXPECT_TRUE(HoldsWide(image, text)) << text;
    }
    for (const char* text : {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                             "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
                             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
                             ">true</longPathAware>"}) {
      EXPECT_TRUE(Holds(image, text)) << text;
    }
    // Properties -> Details: the product version names the commit; the
    // file version stays the bare number.
    EXPECT_EQ(VersionString(image, "ProductVersion"),
              std::string(kExpectedVersion) + " (" DRAVEX_SOURCE_COMMIT ")");
    EXPECT_EQ(VersionString(image, "FileVersion"), std::string(kExpectedVersion));
    const std::optional<VersionResource> fixed = FixedVersion(image);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->file_ms, 0x0000000Bu);  // 0.11
    EXPECT_EQ(fixed->file_ls, 0u);
    EXPECT_EQ(fixed->product_ms, 0x0000000Bu);
    EXPECT_EQ(fixed->product_ls, 0u);
  }
}

// A link time in the PE header would make every build's exe differ.
TEST(WindowsRelease, ExesCarryNoLinkTime) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  for (const char* exe : {DRAVEX_WIN_EXE, DRAVEX_WIN_KIT_EXE, DRAVEX_WIN_CUT_SKIN_EXE}) {
    const Bytes image = ReadFile(exe);
    ASSERT_GT(image.size(), 0x40u) << exe;
    const std::size_t pe = image[0x3C] | image[0x3D] << 8 | image[0x3E] << 16 |
                           static_cast<std::size_t>(image[0x3F]) << 24;
    ASSERT_LT(pe + 12, image.size()) << exe;
    EXPECT_EQ(std::string(image.begin() + pe, image.begin() + pe + 4), std::string("PE\0\0", 4))
        << exe;
    // COFF header: Machine (2 bytes), NumberOfSections (2), TimeDateStamp (4).
    const Bytes stamp(image.begin() + pe + 8, image.begin() + pe + 12);
    EXPECT_EQ(stamp, (Bytes{0, 0, 0, 0})) << exe;
  }
}

// The names of the DLLs in an exe's import table, as the loader reads them:
// the import directory (data directory 1 of the PE32+ optional header)
// holds one 20-byte descriptor a DLL, up to an all-zero one, each with the
// address of the DLL's name at byte 12. None when the image is not such
// an exe or an address leads outside it.
std::optional<std::vector<std::string>> ImportedDlls(const Bytes& image) {
  const auto le16 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at > image.size() || image.size() - at < 2) return std::nullopt;
    return image[at] | image[at + 1] << 8;
  };
  const auto le32 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at > image.size() || image.size() - at < 4) return std::nullopt;
    return Le32(image, at);
  };
  const std::optional<std::uint32_t> pe = le32(0x3C);
  if (!pe || !le32(*pe) || *le32(*pe) != 0x00004550u) return std::nullopt;  // "PE\0\0"
  // COFF header: Machine, NumberOfSections, three 32-bit fields,
  // SizeOfOptionalHeader; the optional header follows it.
  const std::size_t coff = std::size_t{*pe} + 4;
  const std::optional<std::uint32_t> sections = le16(coff + 2), optional_size = le16(coff + 16);
  const std::size_t optional = coff + 20;
  if (!sections || !optional_size || le16(optional) != 0x20Bu) return std::nullopt;  // PE32+
  const std::optional<std::uint32_t> directories = le32(optional + 108);
  const std::optional<std::uint32_t> import_rva = le32(optional + 112 + 8);
  if (!directories || *directories < 2 || !import_rva || *optional_size < 112 + 16) {
    return std::nullopt;
  }
  // An address in the loaded image as an offset in the file, through the
  // section that holds it.
  const std::size_t table = optional + *optional_size;
  const auto offset_of = [&](std::uint32_t rva) -> std::optional<std::size_t> {
    for (std::uint32_t i = 0; i < *sections; ++i) {
      const std::size_t header = table + std::size_t{i} * 40;
      const auto virtual_size = le32(header + 8), address = le32(header + 12),
                 raw_size = le32(header + 16), raw = le32(header + 20);
      if (!virtual_size || !address || !raw_size || !raw) return std::nullopt;
      if (rva >= *address && rva - *address < std::max(*virtual_size, *raw_size)) {
        if (rva - *address >= *raw_size) return std::nullopt;  // not in the file
        return std::size_t{*raw} + (rva - *address);
      }
    }
    return std::nullopt;
  };
  std::vector<std::string> names;
  if (*import_rva == 0) return names;
  const std::optional<std::size_t> first = offset_of(*import_rva);
  if (!first) return std::nullopt;
  for (std::size_t at = *first;; at += 20) {
    if (at > image.size() || image.size() - at < 20) return std::nullopt;
    if (std::all_of(image.begin() + at, image.begin() + at + 20, [](auto b) { return b == 0; })) {
      return names;
    }
    const std::optional<std::size_t> name = offset_of(*le32(at + 12));
    if (!name || *name >= image.size()) return std::nullopt;
    const auto end = std::find(image.begin() + *name, image.end(), 0);
    if (end == image.end()) return std::nullopt;
    names.emplace_back(image.begin() + *name, end);
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The release ships no DLL: each exe may import only DLLs of Windows itself
// (the C runtime msvcrt.dll is one). zlib and GCC's runtime are linked in;
// had FindZLIB taken the import library beside libz.a, the exes would ask
// for a zlib1.dll that a bare Windows lacks.
TEST(WindowsRelease, ExesImportOnlyWindowsOwnDlls) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  const std::set<std::string> windows_own = {"kernel32.dll", "msvcrt.dll", "ole32.dll",
                                             "shell32.dll"};
  for (const char* exe : {DRAVEX_WIN_EXE, DRAVEX_WIN_KIT_EXE, DRAVEX_WIN_CUT_SKIN_EXE}) {
    SCOPED_TRACE(exe);
    const std::optional<std::vector<std::string>> dlls = ImportedDlls(ReadFile(exe));
    ASSERT_TRUE(dlls) << "no import table could be read";
    std::set<std::string> imported;
    for (const std::string& dll : *dlls) imported.insert(Lower(dll));
    // Read as the loader reads it: every exe calls into KERNEL32.dll.
    EXPECT_EQ(imported.count("kernel32.dll"), 1u);
    EXPECT_EQ(imported.count("zlib1.dll"), 0u) << "zlib is to be linked in";
    for (const std::string& dll : imported) {
      EXPECT_EQ(windows_own.count(dll), 1u) << dll << " is not one of Windows's own DLLs";
    }
  }
}

}  // namespace
}  // namespace dravex::test
