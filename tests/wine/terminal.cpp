/*
 * Runs a child process on a pseudo-terminal and turns the bytes it writes into a grid of
 * characters that a test can compare line by line. Terminal's constructor forks the program; its
 * waits then alternate Read, which passes output from the master side to Screen::Feed, and Reap,
 * which records the exit code. Feed sends each whole character to Put and each whole control
 * sequence to Control. The screen changes only during a wait, so Lines and Text show the state as
 * of the last read.
 */
#include "tests/wine/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace dravex::test {

Screen::Screen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(rows),
             std::vector<std::string>(static_cast<std::size_t>(columns), " ")) {}

// The column stays as it is, since a line feed alone does not return the cursor. On the bottom row
// the top one moves to scrolled_ and a blank one is added, so cells_ keeps rows_ rows.
void Screen::NewLine() {
  wrap_pending_ = false;
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  std::string line;
  for (const std::string& cell : cells_.front()) line += cell;
  scrolled_.push_back(line);
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

// Filling the last column only marks a wrap; the next character makes it. So 240 characters
// followed by CR LF on a 240-column screen take one row, with no empty one after it.
void Screen::Put(std::string cell) {
  if (wrap_pending_) {
    column_ = 0;
    NewLine();
  }
  Row()[static_cast<std::size_t>(column_)] = std::move(cell);
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    wrap_pending_ = true;
  }
}

// A control sequence "ESC [ parameters final": the cursor's moves and the
// erasures; colours, modes and the rest change no character shown.
void Screen::Control(char final, const std::string& parameters) {
  std::vector<int> numbers;
  std::string digits;
  for (std::size_t i = 0; i <= parameters.size(); ++i) {
    // The last number ends where the parameters do.
    const char c = i < parameters.size() ? parameters[i] : ';';
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == ';') {
      // An omitted number is stored as 0: ";5" gives {0, 5}, and no parameters at all give {0}.
      numbers.push_back(digits.empty() ? 0 : std::atoi(digits.c_str()));
      digits.clear();
    } else {
      return;  // a private mode ("?25l") or another kind of sequence
    }
  }
  const auto number = [&](std::size_t i, int fallback) {
    return i < numbers.size() && numbers[i] != 0 ? numbers[i] : fallback;
  };
  const auto erase = [&](int row, int from, int to) {
    for (int c = from; c < to; ++c) {
      cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)].assign(1, ' ');
    }
  };
  wrap_pending_ = false;
  switch (final) {
    case 'H':
    case 'f':
      // Parameters count from 1, cells from 0. The clamp keeps later indexing in range: "999;999"
      // on 240 x 60 lands on row 59, column 239.
      row_ = std::clamp(number(0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(number(1, 1) - 1, 0, columns_ - 1);
      break;
    case 'A': row_ = std::max(0, row_ - number(0, 1)); break;
    case 'B': row_ = std::min(rows_ - 1, row_ + number(0, 1)); break;
    case 'C': column_ = std::min(columns_ - 1, column_ + number(0, 1)); break;
    case 'D': column_ = std::max(0, column_ - number(0, 1)); break;
    case 'G': column_ = std::clamp(number(0, 1) - 1, 0, columns_ - 1); break;
    case 'd': row_ = std::clamp(number(0, 1) - 1, 0, rows_ - 1); break;
    case 'K': {
      // Read without number(), because 0 has a meaning of its own here. At column 5 of 240, 0
      // erases 5 to 239, 1 erases 0 to 5, and 2 the whole row.
      const int how = numbers.empty() ? 0 : numbers[0];
      erase(row_, how == 0 ? column_ : 0, how == 1 ? column_ + 1 : columns_);
      break;
    }
    case 'J': {
      const int how = numbers.empty() ? 0 : numbers[0];
      for (int r = 0; r < rows_; ++r) {
        if ((how == 0 && r > row_) || (how == 1 && r < row_) || how >= 2) erase(r, 0, columns_);
      }
      if (how == 0) erase(row_, column_, columns_);
      if (how == 1) erase(row_, 0, column_ + 1);
      break;
    }
    default: break;
  }
}

// pending_ is the parser's state between bytes and between calls: its first byte tells an escape
// sequence from a UTF-8 character. One split across two reads is thus completed by the next Feed.
void Screen::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!pending_.empty() && pending_[0] == '\x1b') {
      pending_ += c;
      if (pending_.size() == 2) {
        // ESC and one character, unless a control sequence or a string begins.
        if (c != '[' && c != ']') pending_.clear();
      } else if (pending_[1] == '[') {
        if (u >= 0x40 && u <= 0x7E) {
          // Strips ESC and "[" in front and the final byte behind: of the 7 bytes of ESC "[12;5H",
          // 4 remain, "12;5".
          Control(c, pending_.substr(2, pending_.size() - 3));
          pending_.clear();
        }
      } else if (c == '\a' || (c == '\\' && pending_[pending_.size() - 2] == '\x1b')) {
        pending_.clear();  // an operating system command: a title, say
      }
      continue;
    }
    if (!pending_.empty()) {
      // The rest of a character's UTF-8 bytes.
      if ((u & 0xC0) == 0x80) {
        pending_ += c;
        const unsigned char lead = static_cast<unsigned char>(pending_[0]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (pending_.size() == length) Put(std::exchange(pending_, ""));
        continue;
      }
      // The character was cut short: it is dropped, and the current byte is handled afresh below.
      pending_.clear();
    }
    switch (c) {
      case '\x1b': pending_ = c; break;
      case '\r':
        column_ = 0;
        wrap_pending_ = false;
        break;
      case '\n': NewLine(); break;
      case '\b':
        column_ = std::max(0, column_ - 1);
        wrap_pending_ = false;
        break;
      case '\t': column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8); break;
      default:
        if (u >= 0xC0) {
          pending_ = c;
        } else if (u >= 0x20 && u != 0x7F && u < 0x80) {
          Put(std::string(1, c));
        }
        break;
    }
  }
}

std::vector<std::string> Screen::Lines() const {
  std::vector<std::string> lines = scrolled_;
  for (const std::vector<std::string>& row : cells_) {
    std::string line;
    for (const std::string& cell : row) line += cell;
    lines.push_back(line);
  }
  // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Terminal::Terminal(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::string& stderr_file) {
  // Raw: the keys reach the program as typed (Enter as CR), and its text
  // reaches the screen as written.
  termios mode{};
  cfmakeraw(&mode);
  winsize size{};
  size.ws_col = kColumns;
  size.ws_row = kRows;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, &mode, &size) != 0) throw std::runtime_error("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only a session leader can take a controlling terminal, so setsid comes before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    // Opened before chdir, so a relative path starts from the test's folder. The copy that dup2
    // makes does not inherit O_CLOEXEC and survives the exec.
    const int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
    if (slave > STDERR_FILENO) close(slave);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process. A failed setup
    // or exec therefore shows as exit code 127.
    _exit(127);
  }
  // While the parent held this side open, the master would never report a hang-up after the
  // program's end.
  close(slave);
}

Terminal::~Terminal() {
  // Once exit_code_ is set the process has been reaped and its pid may belong to another, so it
  // must not be signalled.
  if (!exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

void Terminal::Read(std::chrono::milliseconds wait) {
  // poll returns at once on a hung-up terminal, so without the sleep the callers' loops would
  // spin.
  if (hung_up_) {
    // Nothing more can come; only the program's end is waited for.
    std::this_thread::sleep_for(wait);
    return;
  }
  pollfd ready{master_, POLLIN, 0};
  int timeout = static_cast<int>(wait.count());
  while (poll(&ready, 1, timeout) > 0) {
    // A hang-up counts only when no input is left, so the last output is read first.
    if ((ready.revents & POLLIN) == 0) {
      hung_up_ = true;
      return;
    }
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      hung_up_ = true;  // EIO: every holder of the other side has closed it
      return;
    }
    screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    timeout = 0;  // and whatever else is there already
  }
}

// Lines strips trailing blanks, so a `line` that ends in one never matches.
bool Terminal::Shows(const std::string& line) const {
  const std::vector<std::string> lines = Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void Terminal::Reap() {
  int status = 0;
  if (!exit_code_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    // Death by a signal is kept apart from exit codes, which end at 255: SIGKILL (9) gives 1009.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    // What the console wrote before the program ended, still on its way.
    Read(std::chrono::milliseconds(0));
  }
}

bool Terminal::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds guard) {
  const auto end = std::chrono::steady_clock::now() + guard;
  // The condition is tested before the exit code, so output that Reap collected at the program's
  // end still counts.
  while (!condition()) {
    if (exit_code_ || std::chrono::steady_clock::now() >= end) return false;
    Read(std::chrono::milliseconds(100));
    Reap();
  }
  return true;
}

bool Terminal::WaitForLine(const std::string& line, std::chrono::milliseconds guard) {
  return WaitFor([&] { return Shows(line); }, guard);
}

void Terminal::Type(const std::string& keys) {
  std::string_view rest = keys;
  while (!rest.empty()) {
    const ssize_t put = write(master_, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    // A write may take only part of the keys; the rest goes out in the next round.
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::optional<int> Terminal::WaitForExit(std::chrono::milliseconds guard) {
  const auto end = std::chrono::steady_clock::now() + guard;
  while (!exit_code_ && std::chrono::steady_clock::now() < end) {
    Read(std::chrono::milliseconds(100));
    Reap();
  }
  return exit_code_;
}

std::string Terminal::Text() const {
  std::string text;
  for (const std::string& line : Lines()) text += line + "\n";
  return text;
}

}  // namespace dravex::test
