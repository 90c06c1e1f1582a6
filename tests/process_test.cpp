// The tests' own way of talking to a program they leave running: lines
// written to its standard input, lines read back from its output. cat
// stands in for the program, answering each line with itself.
#include <poll.h>

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/process.h"

namespace dravex::test {
namespace {

// A hang guard only: cat answers at once.
constexpr std::chrono::minutes kGuard{2};

// Its exit code once it has ended; none after two minutes.
std::optional<int> WaitForTheEnd(BackgroundProcess& process) {
  for (int waited = 0; waited < 12000; ++waited) {
    if (const std::optional<int> code = process.Ended()) return code;
    poll(nullptr, 0, 10);
  }
  return std::nullopt;
}

ProcessOptions Talking() {
  ProcessOptions options;
  options.write_input = true;
  options.read_output = true;
  return options;
}

// Each line arrives whole and in turn, before the next is written, and the
// close of the input is the end of it.
TEST(BackgroundProcess, LinesWrittenToItsInputArriveOneByOne) {
  BackgroundProcess cat({"/bin/cat"}, Talking());
  for (const std::string line : {"write a.bmp t.bmp", "", "  blanks  kept ", "é 없음", "rest"}) {
    ASSERT_TRUE(cat.WriteLine(line)) << line;
    EXPECT_EQ(cat.ReadLine(kGuard), line);
  }
  cat.CloseInput();
  EXPECT_EQ(cat.ReadLine(kGuard), std::nullopt);
  EXPECT_EQ(WaitForTheEnd(cat), 0);
  EXPECT_FALSE(cat.WriteLine("after the close"));
}

// A program that no longer reads its input: the write fails, and the test
// goes on, unharmed by the system's signal for a pipe nobody reads.
TEST(BackgroundProcess, WritingToAProgramThatNoLongerReadsFails) {
  BackgroundProcess ended({"/bin/true"}, Talking());
  ASSERT_EQ(WaitForTheEnd(ended), 0);
  EXPECT_FALSE(ended.WriteLine("anyone there?"));
  EXPECT_FALSE(ended.WriteLine("again"));

  ProcessOptions no_pipe;
  no_pipe.read_output = true;
  BackgroundProcess cat({"/bin/cat"}, no_pipe);
  EXPECT_FALSE(cat.WriteLine("no pipe to write to"));
}

}  // namespace
}  // namespace dravex::test
