// The packages cpack makes from this build: the tarball's tree, the .deb's
// files, control fields and Debian's checks of it, and the installed tree a
// .deb unpacks to.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/installed_files.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

// getline drops the line ends, so a final newline adds no empty last entry, while a blank line in
// the middle stays as an empty string: "a\n\nb\n" gives three entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The one package of this version whose name ends so, in the packages folder.
std::string Package(const std::string& suffix) {
  // Collects every match before judging, so that a folder with none and one with several both fail
  // here with the suffix named. The failure is non-fatal because ASSERT needs a function that
  // returns void. With no match the caller gets an empty path, with several the first in the
  // folder's unspecified order.
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(DRAVEX_PACKAGE_DIR)) {
    const std::string name = entry.path().filename().string();
    // The length is tested first: for a shorter name the unsigned subtraction would wrap round and
    // compare would throw out_of_range.
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.push_back(entry.path().string());
    }
  }
  EXPECT_EQ(found.size(), 1u) << suffix;
  return found.empty() ? "" : found[0];
}

// A macro and not a function, since GTEST_SKIP returns from the function it stands in, which has
// to be the test itself.
#define SKIP_WITHOUT_DEB()                                                              \
  if (!DRAVEX_HAVE_DEB || std::string(DRAVEX_DPKG_DEB).empty())                         \
  GTEST_SKIP() << "no .deb here: it needs dpkg-shlibdeps and dpkg-deb (Debian package " \
                  "dpkg-dev)"

TEST(Packages, TarballHoldsTheInstalledTreeAndTheLicence) {
  const std::string tarball = Package("-linux-" DRAVEX_ARCH ".tar.gz");
  // The suffix leaves the version open, so the whole name is compared; an empty path from a failed
  // search stops the test here too.
  ASSERT_EQ(fs::path(tarball).filename(),
            "dravex-" DRAVEX_PROJECT_VERSION "-linux-" DRAVEX_ARCH ".tar.gz");
  TempDir dir;
  ProcessOptions options;
  // tar unpacks into its working folder. The tarball's own path is resolved there as well, so a
  // relative one would not be found.
  options.cwd = dir.path();
  ASSERT_EQ(RunProcess({DRAVEX_CMAKE, "-E", "tar", "xf", tarball}, options).exit_code, 0);
  const std::string top = dir / ("dravex-" DRAVEX_PROJECT_VERSION "-linux-" DRAVEX_ARCH);
  std::set<std::string> files;
  // The walk starts at the temporary folder and not at top: a file the tarball puts beside top
  // becomes a path such as ../stray and breaks the equality. Directories are left out, so an empty
  // one goes unnoticed.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), top).string());
  }
  std::set<std::string> expected = kInstalledFiles;
  expected.insert(kTarballTopFiles.begin(), kTarballTopFiles.end());
  EXPECT_EQ(files, expected);
  // The same read-me and licence as the installed ones.
  for (const std::string& name : kTarballTopFiles) {
    EXPECT_EQ(ReadFile(top + "/" + name), ReadFile(top + "/share/doc/dravex/" + name)) << name;
  }
  // The packaged programs are stripped, and they still cut the example.
  const ProcessResult run =
      RunProcess({top + "/bin/dravex", top + "/share/dravex/template.bmp", dir / "skin"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(Exists(dir / "skin/basic_interface/basewin_bg.bmp"));
}

TEST(Packages, DebControlFields) {
  SKIP_WITHOUT_DEB();
  const std::string deb = Package(".deb");
  ASSERT_EQ(fs::path(deb).filename(), "dravex_" DRAVEX_PROJECT_VERSION "_" DRAVEX_DEB_ARCH ".deb");
  const ProcessResult fields = RunProcess({DRAVEX_DPKG_DEB, "--field", deb});
  ASSERT_EQ(fields.exit_code, 0) << fields.err;
  std::map<std::string, std::string> control;
  std::string last;
  for (const std::string& line : Lines(fields.out)) {
    if (line.empty()) continue;
    // A continuation line keeps its leading space and joins the field read last, which is why the
    // search for the author line in Description begins with a newline and a space.
    if (line[0] == ' ') {
      control[last] += "\n" + line;
      continue;
    }
    const std::size_t colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    // Only the first colon splits, so a value may hold more of them. In "Package: dravex" the
    // colon is at 7 and the value starts at 9, past the colon and its space.
    last = line.substr(0, colon);
    control[last] = line.substr(colon + 2);
  }
  // operator[] gives an empty string for a field that is absent, so these comparisons report it as
  // a mismatch.
  EXPECT_EQ(control["Package"], "dravex");
  EXPECT_EQ(control["Version"], DRAVEX_PROJECT_VERSION);
  EXPECT_EQ(control["Architecture"], DRAVEX_DEB_ARCH);
  EXPECT_EQ(control["Section"], "graphics");
  EXPECT_EQ(control["Priority"], "optional");
  EXPECT_NE(control["Maintainer"].find(" <"), std::string::npos) << control["Maintainer"];
  EXPECT_EQ(control["Maintainer"].back(), '>');
  // Computed from the binaries by dpkg-shlibdeps: the C and C++ runtimes,
  // and zlib, which reads PNG templates.
  EXPECT_NE(control["Depends"].find("libc6 (>= "), std::string::npos) << control["Depends"];
  EXPECT_NE(control["Depends"].find("libstdc++6"), std::string::npos) << control["Depends"];
  EXPECT_NE(control["Depends"].find("zlib1g (>= "), std::string::npos) << control["Depends"];
  const std::string& description = control["Description"];
  EXPECT_EQ(description.substr(0, description.find('\n')),
            "cut a game-interface skin out of one painted template");
  EXPECT_NE(description.find("\n For skin authors of the game client."), std::string::npos)
      << description;
  EXPECT_NE(description.find("dravex-kit"), std::string::npos);
  // Every command of the kit, as a search of the package list finds it.
  for (const char* command : {"guide", "pack", "check", "cut", "watch", "pieces"}) {
    // The spaces make it a whole word. The synopsis opens with "cut" but has no space before it,
    // so that command has to be named again further down.
    EXPECT_NE(description.find(std::string(" ") + command + " "), std::string::npos) << command;
  }
  // The completions it installs work once bash-completion is there.
  EXPECT_EQ(control["Recommends"], "bash-completion");
}

TEST(Packages, DebFilesUnderUsrAsDebianWantsThem) {
  SKIP_WITHOUT_DEB();
  const std::string deb = Package(".deb");
  const ProcessResult list = RunProcess({DRAVEX_DPKG_DEB, "--contents", deb});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  // mode owner size date time path
  std::map<std::string, std::string> files;
  for (const std::string& line : Lines(list.out)) {
    // Split at white space, so a path ends at its first blank, and the arrow and target listed for
    // a symbolic link are dropped.
    std::istringstream in(line);
    std::string mode, owner, size, date, time, path;
    in >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    if (mode[0] == 'd') {
      EXPECT_EQ(mode, "drwxr-xr-x") << line;
    } else {
      files[path] = mode;
    }
  }
  // Whole maps are compared, so a file too many or too few fails as well as a wrong mode.
  EXPECT_EQ(files, (std::map<std::string, std::string>{
                       {"./usr/bin/dravex", "-rwxr-xr-x"},
                       {"./usr/bin/dravex-kit", "-rwxr-xr-x"},
                       {"./usr/share/bash-completion/completions/dravex", "-rw-r--r--"},
                       {"./usr/share/bash-completion/completions/dravex-kit", "-rw-r--r--"},
                       {"./usr/share/doc/dravex/README.md", "-rw-r--r--"},
                       {"./usr/share/doc/dravex/changelog.gz", "-rw-r--r--"},
                       {"./usr/share/doc/dravex/copyright", "-rw-r--r--"},
                       {"./usr/share/dravex/template.bmp", "-rw-r--r--"},
                       {"./usr/share/man/man1/dravex-kit.1.gz", "-rw-r--r--"},
                       {"./usr/share/man/man1/dravex.1.gz", "-rw-r--r--"},
                   }));

  TempDir dir;
  // Unpacks the files alone: nothing is installed and no root rights are needed.
  ASSERT_EQ(RunProcess({DRAVEX_DPKG_DEB, "--extract", deb, dir.path()}).exit_code, 0);
  // gzip -n: no file name (flag bit 3) and no time stamp (bytes 4 to 7).
  for (const char* gz : {"usr/share/man/man1/dravex.1.gz", "usr/share/man/man1/dravex-kit.1.gz",
                         "usr/share/doc/dravex/changelog.gz"}) {
    const Bytes bytes = ReadFile(dir / gz);
    ASSERT_GT(bytes.size(), 10u) << gz;
    EXPECT_EQ(bytes[0], 0x1f) << gz;
    EXPECT_EQ(bytes[1], 0x8b) << gz;
    EXPECT_EQ(bytes[3] & 0x08, 0) << gz;
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 8), (Bytes{0, 0, 0, 0})) << gz;
  }
  const Bytes copyright = ReadFile(dir / "usr/share/doc/dravex/copyright");
  // rfind from position 0 can match only at the very start, so this is a prefix test that does not
  // search the rest.
  EXPECT_EQ(
      std::string(copyright.begin(), copyright.end())
          .rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
      0u);
  const ProcessResult run =
      RunProcess({dir / "usr/bin/dravex", dir / "usr/share/dravex/template.bmp", dir / "skin"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(Exists(dir / "skin/basic_interface/basewin_bg.bmp"));
}

// No error and no warning: every warning kept would be named here.
TEST(Packages, LintianFindsNoErrorOrWarning) {
  SKIP_WITHOUT_DEB();
  if (std::string(DRAVEX_LINTIAN).empty()) {
    GTEST_SKIP() << "lintian not found: the .deb is not checked by it (Debian package lintian)";
  }
  const ProcessResult lintian = RunProcess({DRAVEX_LINTIAN, "--fail-on", "error,warning",
                                            "--display-level", ">=warning", Package(".deb")});
  EXPECT_EQ(lintian.exit_code, 0) << lintian.out << lintian.err;
  // The exit status does not say what was found; here each error or warning line becomes a failure
  // of its own that shows its text.
  for (const std::string& line : Lines(lintian.out)) {
    EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
  }
}

}  // namespace
}  // namespace dravex::test
