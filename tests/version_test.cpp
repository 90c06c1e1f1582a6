// The commit in the version: what cmake/SourceCommit.cmake finds for source
// folders of every kind, each made afresh as a small git checkout.
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace dravex::test {
namespace {

namespace fs = std::filesystem;

// Git as the tests run it: no user's or system's settings (signing, hooks),
// a fixed author.
ProcessResult Git(const std::string& dir, std::vector<std::string> args) {
  // With -C git works in dir while the test's own working folder stays as it is.
  std::vector<std::string> argv = {DRAVEX_GIT, "-C", dir};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options;
  options.environment = {
      {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_AUTHOR_NAME", "t"},           {"GIT_AUTHOR_EMAIL", "t@example.org"},
      {"GIT_COMMITTER_NAME", "t"},        {"GIT_COMMITTER_EMAIL", "t@example.org"}};
  return RunProcess(argv, options);
}

// A failure is recorded against the test, but the caller carries on with its next step.
void MustGit(const std::string& dir, std::vector<std::string> args) {
  const ProcessResult run = Git(dir, args);
  ASSERT_EQ(run.exit_code, 0) << args[0] << ": " << run.out << run.err;
}

// A checkout of one commit holding CMakeLists.txt and sub/a.txt.
void MakeCheckout(const std::string& dir) {
  // Makes dir itself too, which the worktree case needs: its "main" folder does not exist yet.
  fs::create_directories(dir + "/sub");
  WriteFile(dir + "/CMakeLists.txt", Bytes{'x', '\n'});
  WriteFile(dir + "/sub/a.txt", Bytes{'a', '\n'});
  MustGit(dir, {"init", "-q"});
  MustGit(dir, {"add", "."});
  MustGit(dir, {"commit", "-q", "-m", "one"});
}

// The first 12 characters of the full hash. The exit code is not looked at; the caller checks the
// form of the result.
std::string Head(const std::string& dir) {
  const ProcessResult run = Git(dir, {"rev-parse", "HEAD"});
  return run.out.substr(0, 12);
}

// Runs the script alone, without configuring a project, and returns its output with the line end.
// The definition stands before -P, since cmake wants variables set ahead of the script that reads
// them.
std::string CommitOf(const std::string& source) {
  const ProcessResult run = RunProcess({DRAVEX_CMAKE, "-DSOURCE_DIR=" + source, "-P",
                                        DRAVEX_SOURCE_DIR "/cmake/SourceCommit.cmake"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

TEST(SourceCommit, OfEveryKindOfSourceFolder) {
  if (std::string(DRAVEX_GIT).empty()) GTEST_SKIP() << "git not found: commits not tried";
  struct Case {
    const char* what;
    // Makes the sources under the folder; returns the folder to configure
    // and the commit it must name ("HEAD": the checkout's, 12 digits).
    std::function<std::string(const std::string&)> make;
    // A leading "HEAD" is a placeholder, replaced in the loop below; other texts are compared as
    // they stand.
    std::string expected;
  } const cases[] = {
      {"the top of a checkout",
       [](const std::string& d) {
         MakeCheckout(d);
         return d;
       },
       "HEAD\n"},
      {"a tracked file changed",
       [](const std::string& d) {
         MakeCheckout(d);
         WriteFile(d + "/sub/a.txt", Bytes{'b', '\n'});
         return d;
       },
       "HEAD-modified\n"},
      {"a change staged",
       [](const std::string& d) {
         MakeCheckout(d);
         WriteFile(d + "/CMakeLists.txt", Bytes{'y', '\n'});
         // Once added, the file matches the index and differs only from HEAD, so a comparison with
         // the index alone would miss this change.
         MustGit(d, {"add", "CMakeLists.txt"});
         return d;
       },
       "HEAD-modified\n"},
      {"a file not tracked",
       [](const std::string& d) {
         MakeCheckout(d);
         // Untracked files do not count as a modification.
         WriteFile(d + "/new.txt", Bytes{'n', '\n'});
         return d;
       },
       "HEAD\n"},
      {"a folder inside a checkout, as the reproducible build's copies",
       [](const std::string& d) {
         MakeCheckout(d);
         // Git started here would find the checkout above, yet its commit must not be named for a
         // folder that is not its top.
         return d + "/sub";
       },
       "commit unknown\n"},
      {"a checkout without a commit",
       [](const std::string& d) {
         MustGit(d, {"init", "-q"});
         return d;
       },
       "commit unknown\n"},
      {"no checkout at all", [](const std::string& d) { return d; }, "commit unknown\n"},
      {"a linked worktree",
       [](const std::string& d) {
         MakeCheckout(d + "/main");
         // In a linked worktree .git is a file, not a folder. It gets a branch of its own, as git
         // refuses to check out one branch twice.
         MustGit(d + "/main", {"worktree", "add", "-q", "-b", "side", d + "/side"});
         return d + "/side";
       },
       "HEAD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string source = c.make(dir.path());
    std::string expected = c.expected;
    if (expected.rfind("HEAD", 0) == 0) {
      // Asked of the source folder, not of dir, which in the worktree case is no checkout itself.
      // "HEAD-modified" with head 0123456789ab becomes "0123456789ab-modified".
      const std::string head = Head(source);
      ASSERT_TRUE(std::regex_match(head, std::regex("[0-9a-f]{12}"))) << head;
      expected.replace(0, 4, head);
    }
    EXPECT_EQ(CommitOf(source), expected);
  }
}

// The commit these tests expect is one of those forms.
TEST(SourceCommit, TheTestsExpectOneOfItsForms) {
  // The whole text must match, so "commit unknown-modified" would fail, and so would a trailing
  // line end.
  EXPECT_TRUE(std::regex_match(std::string(DRAVEX_SOURCE_COMMIT),
                               std::regex("[0-9a-f]{12}(-modified)?|commit unknown")))
      << DRAVEX_SOURCE_COMMIT;
}

}  // namespace
}  // namespace dravex::test
