// The Windows release zip holds the exe, the example template and the
// read-me, and nothing else.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

TEST(WindowsRelease, ZipHoldsTheExeTheExampleAndTheReadMe) {
  if (!DRAVEX_HAVE_WINDOWS_BUILD) {
    GTEST_SKIP() << "Windows tests skipped: dravex.exe is not built here: that needs the "
                    "mingw-w64 cross compiler (Debian package g++-mingw-w64-x86-64) and "
                    "DRAVEX_CROSS_BUILD_WINDOWS on";
  }
  ASSERT_TRUE(Exists(DRAVEX_WIN_ZIP)) << DRAVEX_WIN_ZIP;
  TempDir dir;
  const std::string command = "cd '" + dir.path() + "' && '" DRAVEX_CMAKE "' -E tar xf '" +
                              std::string(DRAVEX_WIN_ZIP) + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    names.insert(fs::relative(entry.path(), dir.path()).string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"README.txt", "dravex.exe", "template.bmp"}));
  EXPECT_EQ(ReadFile(dir / "dravex.exe"), ReadFile(DRAVEX_WIN_EXE));
  EXPECT_EQ(ReadFile(dir / "template.bmp"), ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));
  const Bytes readme = ReadFile(dir / "README.txt");
  EXPECT_NE(std::string(readme.begin(), readme.end()).find("dravex.exe <templatefile> <skin directory>"),
            std::string::npos);
}

}  // namespace
}  // namespace dravex::test
