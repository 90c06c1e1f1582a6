// `cmake --install` into a fresh prefix: every file a Linux user and a
// distribution's packaging expect, the installed dravex cutting the installed
// example, the bash completions, and manual pages that render cleanly.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "kit/cli/command_table.h"
#include "tests/installed_files.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    const ProcessResult install =
        RunProcess({DRAVEX_CMAKE, "--install", DRAVEX_BINARY_DIR, "--prefix", prefix_.path()});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  }
  std::string Path(const std::string& relative) const { return prefix_ / relative; }
  TempDir prefix_;
};

TEST_F(Installed, EveryFileInItsPlaceAndNothingElse) {
  EXPECT_EQ(FilesUnder(prefix_.path()), kInstalledFiles);
  for (const char* program : {"bin/dravex", "bin/dravex-kit"}) {
    struct stat info {};
    ASSERT_EQ(stat(Path(program).c_str(), &info), 0) << program;
    EXPECT_EQ(info.st_mode & 0777, 0755u) << program;
  }
  EXPECT_EQ(ReadFile(Path("share/dravex/template.bmp")),
            ReadFile(DRAVEX_SOURCE_DIR "/examples/template.bmp"));
  EXPECT_EQ(ReadFile(Path("share/doc/dravex/LICENSE")), ReadFile(DRAVEX_SOURCE_DIR "/LICENSE"));
}

TEST_F(Installed, DravexCutsTheInstalledExampleCompletely) {
  const std::string skin = prefix_ / "skin";
  const ProcessResult run =
      RunProcess({Path("bin/dravex"), Path("share/dravex/template.bmp"), skin});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, "");
  std::size_t top = 0, basic = 0;
  for (const auto& entry : fs::recursive_directory_iterator(skin)) {
    if (!entry.is_regular_file()) continue;
    (entry.path().parent_path() == fs::path(skin) ? top : basic) += 1;
  }
  EXPECT_EQ(top, 74u);
  EXPECT_EQ(basic, 124u);
  for (const LayoutEntry& entry : SkinLayout) {
    EXPECT_TRUE(Exists(PieceFile(skin, entry.Name))) << entry.Name;
  }
}

TEST_F(Installed, KitNamesTheProjectsVersion) {
  const ProcessResult run = RunProcess({Path("bin/dravex-kit"), "--version"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string(test::kExpectedKitVersionStart) + DRAVEX_SOURCE_COMMIT ")\n");
}

// What the completion offers for a command line whose last word is being
// typed, run in a folder with a few files and one subfolder. Every file is
// offered, whatever its name ends in: a paint program's own file too.
TEST_F(Installed, BashCompletesCommandsOptionsAndFiles) {
  if (std::string(DRAVEX_BASH).empty()) GTEST_SKIP() << "bash not found: completions not tried";
  const std::string work = prefix_ / "work";
  fs::create_directories(work + "/skins");
  WriteFile(work + "/mytemplate.bmp", Bytes{'B', 'M'});
  WriteFile(work + "/painted.PSD", Bytes{'8', 'B', 'P', 'S'});
  WriteFile(work + "/layers.kra", Bytes{'P', 'K', 3, 4});
  struct Case {
    const char* command;
    std::vector<std::string> words;
    std::string offered;  // COMPREPLY, one word per line
  } const cases[] = {
      {"dravex-kit", {""}, "guide\npack\ncheck\ncut\nwatch\npieces\n--help\n--version\n"},
      {"dravex-kit", {"c"}, "check\ncut\n"},
      {"dravex-kit", {"p"}, "pack\npieces\n"},
      {"dravex-kit", {"pi"}, "pieces\n"},
      {"dravex-kit", {"--v"}, "--version\n"},
      {"dravex-kit", {"check", "--"}, "--map\n--force\n--help\n"},
      {"dravex-kit", {"check", "--m"}, "--map\n"},
      {"dravex-kit", {"guide", "--"}, "--overlay\n--force\n--help\n"},
      {"dravex-kit", {"guide", "--o"}, "--overlay\n"},
      {"dravex-kit", {"pack", "skins", "--f"}, "--force\n"},
      {"dravex-kit", {"pieces", "--"}, "--help\n"},
      {"dravex-kit", {"pieces", "--force", "--"}, "--help\n"},
      {"dravex-kit", {"pack", "skins", "--m"}, "--map\n"},
      {"dravex-kit", {"frob", "--"}, ""},
      {"dravex-kit", {"check", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"pack", ""}, "skins\n"},
      {"dravex-kit", {"pack", "skins", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"guide", "mytemplate.bmp", ""}, ""},
      {"dravex-kit", {"pieces", "my"}, ""},  // it takes no file
      // The map's file name, and options before, between and after the files.
      {"dravex-kit", {"check", "--map", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"check", "mytemplate.bmp", "--map", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"check", "--map", "m.bmp", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"check", "--map", "m.bmp", "t.bmp", "my"}, ""},
      {"dravex-kit", {"check", "--force", "--map", "m.bmp", "--"}, "--map\n--force\n--help\n"},
      {"dravex-kit", {"guide", "--force", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"guide", "--overlay", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"guide", "--map", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"pack", "--force", ""}, "skins\n"},
      {"dravex-kit", {"pack", "--force", "skins", "--force", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"pack", "--map", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"pack", "--map", "m.html", ""}, "skins\n"},
      // cut: the template, then the skin folder or the folder file.
      {"dravex-kit", {"cut", "--"}, "--folder-file\n--help\n"},
      {"dravex-kit", {"cut", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"cut", "mytemplate.bmp", ""}, "skins\n"},
      {"dravex-kit", {"cut", "mytemplate.bmp", "skins", ""}, ""},
      {"dravex-kit", {"cut", "mytemplate.bmp", "--folder-file", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"cut", "--folder-file", "f.txt", "my"}, "mytemplate.bmp\n"},
      // After "--" every word is a file name.
      {"dravex-kit", {"check", "--", "--"}, ""},
      {"dravex-kit", {"check", "--", "--map", "my"}, ""},
      {"dravex-kit", {"pack", "--", "skins", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"w"}, "watch\n"},
      {"dravex-kit", {"watch", "--"}, "--help\n"},
      {"dravex-kit", {"watch", "my"}, "mytemplate.bmp\n"},
      {"dravex-kit", {"watch", "mytemplate.bmp", ""}, "skins\n"},
      {"dravex-kit", {"watch", "mytemplate.bmp", "skins", ""}, ""},
      {"dravex-kit", {"check", "pa"}, "painted.PSD\n"},
      {"dravex-kit", {"watch", "la"}, "layers.kra\n"},
      {"dravex-kit", {"cut", "pa"}, "painted.PSD\n"},
      {"dravex", {"la"}, "layers.kra\n"},
      {"dravex", {"my"}, "mytemplate.bmp\n"},
      {"dravex", {"mytemplate.bmp", ""}, "skins\n"},
      {"dravex", {"mytemplate.bmp", "skins", ""}, ""},
  };
  for (const Case& c : cases) {
    std::string words = std::string("'") + c.command + "'";
    for (const std::string& word : c.words) words += " '" + word + "'";
    const std::string function = std::string(c.command) == "dravex" ? "_dravex" : "_dravex_kit";
    const std::string script = "source '" + Path("share/bash-completion/completions/") + c.command +
                               "' && COMP_WORDS=(" + words +
                               ") && COMP_CWORD=" + std::to_string(c.words.size()) + " && " +
                               function + " && printf '%s\\n' \"${COMPREPLY[@]}\"";
    ProcessOptions options;
    options.cwd = work;
    const ProcessResult run = RunProcess({DRAVEX_BASH, "--norc", "-c", script}, options);
    EXPECT_EQ(run.exit_code, 0) << words << run.err;
    // printf prints one empty line for an empty list.
    EXPECT_EQ(run.out, c.offered.empty() ? "\n" : c.offered) << words;
  }
}

// The completion knows every command, option and argument of the kit's
// command table: a command or option added to the kit and not to the
// completion fails here.
TEST_F(Installed, BashCompletionFollowsTheCommandTable) {
  if (std::string(DRAVEX_BASH).empty()) GTEST_SKIP() << "bash not found: completions not tried";
  const std::string work = prefix_ / "work";
  fs::create_directories(work + "/skins");
  WriteFile(work + "/mytemplate.bmp", Bytes{'B', 'M'});
  const auto offered = [&](const std::vector<std::string>& words) {
    std::string quoted = "'dravex-kit'";
    for (const std::string& word : words) quoted += " '" + word + "'";
    const std::string script = "source '" + Path("share/bash-completion/completions/dravex-kit") +
                               "' && COMP_WORDS=(" + quoted +
                               ") && COMP_CWORD=" + std::to_string(words.size()) +
                               " && _dravex_kit && printf '%s\\n' \"${COMPREPLY[@]}\"";
    ProcessOptions options;
    options.cwd = work;
    return RunProcess({DRAVEX_BASH, "--norc", "-c", script}, options).out;
  };
  std::string commands;
  for (const kit::Command& command : kit::Commands()) {
    SCOPED_TRACE(command.name);
    commands += command.name + "\n";
    std::string options;
    for (const kit::Option& option : command.options) {
      options += option.name + "\n";
      // An option's value is a file name.
      if (!option.value.empty()) {
        EXPECT_EQ(offered({command.name, option.name, "my"}), "mytemplate.bmp\n") << option.name;
      }
    }
    EXPECT_EQ(offered({command.name, "--"}), options + "--help\n");
    // Each argument in its place: a folder for SKINDIR, else a file.
    std::vector<std::string> before{command.name};  // the command and the arguments before
    for (const std::string& argument : command.arguments) {
      const bool folder = argument == "SKINDIR";
      std::vector<std::string> words = before;
      words.emplace_back(folder ? "" : "my");
      EXPECT_EQ(offered(words), folder ? "skins\n" : "mytemplate.bmp\n") << argument;
      before.emplace_back("x");
    }
  }
  EXPECT_EQ(offered({""}), commands + "--help\n--version\n");
}

// The sections a reader looks for, the version, and each program's own
// points: the report kinds (dravex), the exit status 64 and --version (kit).
TEST_F(Installed, ManualPagesHaveTheirSections) {
  struct Case {
    const char* page;
    std::vector<std::string> expected;
  } const cases[] = {
      {"share/man/man1/dravex.1",
       {".SH NAME",
        ".SH SYNOPSIS",
        ".SH DESCRIPTION",
        ".SS Template kinds",
        ".SH EXIT STATUS",
        ".SH DIAGNOSTICS",
        ".SH FILES",
        ".SH EXAMPLES",
        ".SH SEE ALSO",
        "\"Dravex " DRAVEX_PROJECT_VERSION "\"",
        "EFOpenError",
        "EReadError",
        "EInvalidGraphic ",
        "Scan line index out of range",
        "Scan line column out of range",
        "EOSError",
        "EFCreateError",
        "EWriteError",
        "EOutOfResources",
        "EInOutError",
        "The 74 pieces",
        "The 124 pieces"}},
      {"share/man/man1/dravex-kit.1",
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH EXIT STATUS",
        ".SH FILES", ".SH EXAMPLES", ".SH SEE ALSO", "\"Dravex " DRAVEX_PROJECT_VERSION "\"",
        ".B \\-\\-version", ".B 64", "dravex\\-kit guide mytemplate.bmp",
        "dravex\\-kit check mytemplate.bmp", "dravex mytemplate.bmp", "dravex\\-kit pieces",
        "dravex\\-kit cut mytemplate.bmp", ".BI \\-\\-folder\\-file \" FILE\"",
        "file,folder,x,y,width,height"}},
  };
  for (const Case& c : cases) {
    const std::string text = Text(ReadFile(Path(c.page)));
    for (const std::string& expected : c.expected) {
      EXPECT_NE(text.find(expected), std::string::npos) << c.page << ": " << expected;
    }
  }
}

const char* const kManualPages[] = {"share/man/man1/dravex.1", "share/man/man1/dravex-kit.1"};

// The words of a rendered page in which a closing bracket or a comma, semicolon
// or colon runs straight into a letter: in prose such a mark ends a word, so
// this is text a macro glued together. A line of the layout's CSV, as the
// kit prints it (six fields, five commas), is commas by design.
std::vector<std::string> GluedWords(const std::string& rendered) {
  std::vector<std::string> glued;
  std::string word;
  for (std::size_t i = 0; i <= rendered.size(); ++i) {
    const char c = i < rendered.size() ? rendered[i] : ' ';
    if (c != ' ' && c != '\n' && c != '\t') {
      word += c;
      continue;
    }
    const bool csv = std::count(word.begin(), word.end(), ',') == 5;
    for (std::size_t j = 1; j < word.size() && !csv; ++j) {
      if (std::string_view(")],;:").find(word[j - 1]) != std::string_view::npos &&
          std::isalpha(static_cast<unsigned char>(word[j]))) {
        glued.push_back(word);
        break;
      }
    }
    word.clear();
  }
  return glued;
}

TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
  if (std::string(DRAVEX_GROFF).empty() || std::string(DRAVEX_MAN).empty()) {
    GTEST_SKIP() << "groff or man not found: the manual pages are not rendered (Debian "
                    "packages groff, man-db)";
  }
  for (const char* page : kManualPages) {
    const ProcessResult groff = RunProcess({DRAVEX_GROFF, "-man", "-ww", "-z", Path(page)});
    EXPECT_EQ(groff.exit_code, 0) << page;
    EXPECT_EQ(groff.err, "") << page;
    ProcessOptions options;
    options.environment = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}};
    const ProcessResult man = RunProcess({DRAVEX_MAN, "--warnings", "-l", Path(page)}, options);
    EXPECT_EQ(man.exit_code, 0) << page;
    EXPECT_EQ(man.err, "") << page;
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos) << page;
    EXPECT_EQ(GluedWords(man.out), std::vector<std::string>{}) << page;
  }
}

// mandoc's checks differ from groff's; its style notes count too.
TEST_F(Installed, ManualPagesPassMandocLint) {
  if (std::string(DRAVEX_MANDOC).empty()) {
    GTEST_SKIP() << "mandoc not found: the manual pages are not linted (Debian package mandoc)";
  }
  for (const char* page : kManualPages) {
    const ProcessResult lint = RunProcess({DRAVEX_MANDOC, "-T", "lint", Path(page)});
    EXPECT_EQ(lint.exit_code, 0) << page;
    EXPECT_EQ(lint.out + lint.err, "") << page;
  }
}

// A request line's arguments as troff splits them: at blanks, a quoted one
// keeping its blanks ("" in it is a quote), an escape (such as "\ ") part of
// its argument.
std::vector<std::string> RequestArguments(const std::string& line) {
  std::vector<std::string> arguments;
  std::size_t i = line.find(' ');
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string argument;
    const bool quoted = line[i] == '"';
    if (quoted) ++i;
    while (i < line.size()) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        argument += line.substr(i, 2);
        i += 2;
      } else if (quoted && line.compare(i, 2, "\"\"") == 0) {
        argument += '"';
        i += 2;
      } else if (quoted ? line[i] == '"' : line[i] == ' ') {
        ++i;
        break;
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// The alternating-font macros (.BR and the like) set their arguments one
// after the other without a space, so two arguments that meet letter to
// letter print as one word: a phrase is quoted as one argument instead (and
// a plural of a name in another font is written with \f escapes).
TEST_F(Installed, ManualPagesKeepTheWordsOfFontMacrosApart) {
  const std::set<std::string> alternating = {".BR", ".BI", ".IR", ".RB", ".IB", ".RI"};
  for (const char* page : kManualPages) {
    std::vector<std::string> glued;  // line number: the two arguments
    std::istringstream text(Text(ReadFile(Path(page))));
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
      if (!alternating.contains(line.substr(0, line.find(' ')))) continue;
      const std::vector<std::string> arguments = RequestArguments(line);
      for (std::size_t a = 1; a < arguments.size(); ++a) {
        const std::string& before = arguments[a - 1];
        const std::string& after = arguments[a];
        if (!before.empty() && !after.empty() &&
            std::isalnum(static_cast<unsigned char>(before.back())) &&
            std::isalnum(static_cast<unsigned char>(after.front()))) {
          glued.push_back(std::to_string(number) + ": " + before + " " + after);
        }
      }
    }
    EXPECT_EQ(glued, std::vector<std::string>{}) << page;
  }
}

}  // namespace
}  // namespace dravex::test
