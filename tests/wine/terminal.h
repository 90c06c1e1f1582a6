// A program run on a pseudo-terminal of its own, as a person at a terminal
// runs it: what it shows there is read back as a screen (the few terminal
// controls that Wine's console writes are followed, every other one is
// passed over) and keys are typed into it. Every wait is for something to
// show or for the program to end, with a hang guard only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravex::test {

// The screen a terminal of `columns` x `rows` shows, fed with what the
// program writes to it. Lines scrolled off its top are kept above it.
class Screen {
 public:
  Screen(int columns, int rows);

  void Feed(std::string_view bytes);
  // Every line shown and scrolled off, trailing blanks and trailing empty
  // lines left out.
  std::vector<std::string> Lines() const;

 private:
  void Put(std::string cell);
  void NewLine();
  void Control(char final, const std::string& parameters);
  std::vector<std::string>& Row() { return cells_[static_cast<std::size_t>(row_)]; }

  int columns_, rows_;
  int row_ = 0, column_ = 0;
  bool wrap_pending_ = false;
  std::vector<std::vector<std::string>> cells_;  // rows_ x columns_, each one character
  std::vector<std::string> scrolled_;
  // An escape sequence or a character's UTF-8 bytes, while incomplete.
  std::string pending_;
};

class Terminal {
 public:
  static constexpr int kColumns = 240, kRows = 60;

  // Starts the program (argv[0] is its path) in `cwd`, with these variables
  // set on top of the test's; its standard input and output are the
  // terminal, its standard error goes to `stderr_file`.
  Terminal(const std::vector<std::string>& argv, const std::string& cwd,
           const std::vector<std::pair<std::string, std::string>>& environment,
           const std::string& stderr_file);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits until the condition holds, reading the screen meanwhile; false
  // when the program ended or the guard ran out first.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds guard);
  // Waits until a line of the screen is exactly `line`, as WaitFor.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds guard);
  // The program's exit code once it has ended (as WaitFor and WaitForExit
  // have seen it); none while it runs.
  std::optional<int> Ended() const { return exit_code_; }
  // Types the keys, as a person does: the bytes a terminal sends for them.
  void Type(const std::string& keys);
  // Waits for the program to end; its exit code, none when the guard ran
  // out. What it showed before it ended is on the screen then.
  std::optional<int> WaitForExit(std::chrono::milliseconds guard);
  std::vector<std::string> Lines() const { return screen_.Lines(); }
  // The lines, each ending in LF.
  std::string Text() const;

 private:
  // Takes what the program wrote, waiting at most this long for it.
  void Read(std::chrono::milliseconds wait);
  // Notes the program's end, if it has ended.
  void Reap();
  bool Shows(const std::string& line) const;

  int master_ = -1;
  bool hung_up_ = false;  // nothing holds the terminal's other side open
  int pid_ = -1;
  std::optional<int> exit_code_;
  Screen screen_{kColumns, kRows};
};

}  // namespace dravex::test
