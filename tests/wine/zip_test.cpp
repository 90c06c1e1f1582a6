// The Windows release zip holds both exes, the example template and the
// read-me, and nothing else; the exes carry no link time.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

#define SKIP_WITHOUT_WINDOWS_BUILD()                                                        \
  if (!DRAVEX_HAVE_WINDOWS_BUILD)                                                           \
  GTEST_SKIP() << "Windows tests skipped: dravex.exe is not built here: that needs the "    \
                  "mingw-w64 cross compiler (Debian package g++-mingw-w64-x86-64) and "     \
                  "DRAVEX_CROSS_BUILD_WINDOWS on"

TEST(WindowsRelease, ZipHoldsTheExesTheExampleAndTheReadMe) {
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
  EXPECT_EQ(names, (std::set<std::string>{"README.txt", "dravex-kit.exe", "dravex.exe",
                                           "template.bmp"}));
  EXPECT_EQ(ReadFile(dir / "dravex.exe"), ReadFile(DRAVEX_WIN_EXE));
  EXPECT_EQ(ReadFile(dir / "dravex-kit.exe"), ReadFile(DRAVEX_WIN_KIT_EXE));
  EXPECT_EQ(ReadFile(dir / "template.bmp"), ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));
  const Bytes readme = ReadFile(dir / "README.txt");
  EXPECT_NE(std::string(readme.begin(), readme.end()).find("dravex.exe <templatefile> <skin directory>"),
            std::string::npos);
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
