// The Windows release zip: one folder with both exes, the example template,
// the read-me, the licence, the batch file that cuts a dropped template and
// its empty folder file, and nothing else; the exes carry a version
// resource and a manifest, and no link time.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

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

TEST(WindowsRelease, ZipHoldsOneFolderWithTheExesTheExampleTheReadMeTheLicenceAndTheBatchFile) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  TempDir dir;
  const std::string command = "cd '" + dir.path() + "' && '" DRAVEX_CMAKE "' -E tar xf '" +
                              std::string(DRAVEX_WIN_ZIP) + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    names.insert(fs::relative(entry.path(), dir.path()).string());
  }
  const std::string top = "dravex-" DRAVEX_PROJECT_VERSION;
  EXPECT_EQ(names, (std::set<std::string>{top, top + "/README.txt", top + "/LICENSE.txt",
                                          top + "/dravex-kit.exe", top + "/dravex.exe",
                                          top + "/template.bmp", top + "/cut-skin.bat",
                                          top + "/skin-folder.txt"}));
  const std::string folder = dir / top;
  EXPECT_EQ(ReadFile(folder + "/dravex.exe"), ReadFile(DRAVEX_WIN_EXE));
  EXPECT_EQ(ReadFile(folder + "/dravex-kit.exe"), ReadFile(DRAVEX_WIN_KIT_EXE));
  EXPECT_EQ(ReadFile(folder + "/template.bmp"),
            ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));

  // The texts in CR LF, as every Windows editor shows them and cmd wants.
  for (const char* name : {"/README.txt", "/LICENSE.txt", "/cut-skin.bat"}) {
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
  // Shipped empty, for the user's folder; the batch file plain ASCII, so
  // that no code page cmd reads it in changes it, and naming no folder.
  EXPECT_EQ(ReadFile(folder + "/skin-folder.txt"), Bytes{});
  const Bytes bat_bytes = ReadFile(folder + "/cut-skin.bat");
  for (const std::uint8_t byte : bat_bytes) {
    ASSERT_TRUE(byte == '\r' || byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << int{byte};
  }
  const std::string bat(bat_bytes.begin(), bat_bytes.end());
  EXPECT_NE(bat.find("\"%~dp0dravex-kit.exe\" cut \"%~f1\" --folder-file "
                     "\"%~dp0skin-folder.txt\"\r\n"),
            std::string::npos)
      << bat;
  EXPECT_NE(bat.find("\r\npause\r\n"), std::string::npos) << bat;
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
        "EWriteError", "EOutOfResources", "wait for Enter", "any language", "MIT licence"}) {
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  }
  const Bytes licence = ReadFile(folder + "/LICENSE.txt");
  EXPECT_NE(std::string(licence.begin(), licence.end()).find("The Dravex authors"),
            std::string::npos);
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
  }
}

// A link time in the PE header would make every build's exe differ.
TEST(WindowsRelease, ExesCarryNoLinkTime) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  for (const char* exe : {DRAVEX_WIN_EXE, DRAVEX_WIN_KIT_EXE}) {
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

}  // namespace
}  // namespace dravex::test
