// Starting a program and collecting what it writes, how it ends and how much
// memory it took: for the tests and the benchmark alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravex::test {

// How a program is started by RunProcess.
struct ProcessOptions {
  std::string cwd;                                               // empty: the test's own
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the test's
  std::optional<std::uint64_t> file_size_limit;                  // RLIMIT_FSIZE, bytes
  std::optional<std::uint64_t> address_space_limit;              // RLIMIT_AS, bytes
  // kNull: to /dev/null, for a program whose own children keep what they
  // inherit, so that no pipe stays open behind it. kFile: to stdout_file,
  // made anew. kFull: to /dev/full, which refuses every write as a full disk
  // does. kReaderGone: a pipe whose reading end is closed before the
  // program starts.
  enum class Stdout {
    kPipe,
    kClosed,
    kFull,
    kNull,
    kFile,
    kReaderGone
  } stdout_mode = Stdout::kPipe;
  std::string stdout_file;
  bool stderr_into_out = false;  // one stream, as a console shows it
  // Without stderr_into_out, standard error goes to the result's pipe, to
  // /dev/full, or to a pipe without a reader, as the same modes above.
  enum class Stderr { kPipe, kFull, kReaderGone } stderr_mode = Stderr::kPipe;
  bool stdin_null = false;  // standard input from /dev/null, else the caller's
  // BackgroundProcess: a kPipe standard output goes to a pipe that the
  // caller reads with ReadLine.
  bool read_output = false;
  // BackgroundProcess: standard input comes from a pipe that the caller
  // writes with WriteLine (stdin_null is then not asked).
  bool write_input = false;
  // A run still going this long after its start is killed; none: no limit.
  std::optional<std::chrono::milliseconds> timeout;
  // The kit's lines as it said them, before it fitted them to the console
  // (console_lines.h): in the result's out and err, and in ReadLine.
  bool unfitted = false;
};

// Runs a program (argv[0] is its path) with the given arguments and collects
// what it writes and how it ends; a death by signal shows as exit code
// 1000 + the signal.
struct ProcessResult {
  int exit_code = -1;
  std::string out, err;
  bool timed_out = false;        // killed at the timeout
  std::uint64_t peak_bytes = 0;  // the program's peak resident memory
};
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A program left running while the caller goes on, started as RunProcess
// starts one; nothing of what it writes is collected: a kPipe standard output
// (unless read_output) and its standard error go to /dev/null. The limits and the timeout are
// RunProcess's only. Destroyed while it still runs, it is killed.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Its exit code (1000 + the signal for a death by signal) once it has
  // ended; none while it runs.
  std::optional<int> Ended();
  // Sends it the signal unless it has ended.
  void Signal(int signal);
  // Kills it unless it has ended, waits for it, and returns its exit code.
  int Kill();
  // With read_output: the next line it writes, without its line end (LF or
  // CR LF), as soon as it is complete; none when its output ends first or
  // no line comes within `guard`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds guard);
  // With write_input: writes `line` and a line end to its standard input;
  // false once it no longer reads it (it has ended, or closed its input) or
  // the input is closed.
  bool WriteLine(const std::string& line);
  // With write_input: closes its standard input, which it reads to its end.
  void CloseInput();
  // The Linux process's id.
  int Pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::optional<int> exit_code_;
  int input_ = -1;       // write_input: the pipe's writing end
  int output_ = -1;      // read_output: the pipe's reading end
  std::string pending_;  // read from it, not yet given as a line
  bool unfitted_ = false;
};

}  // namespace dravex::test
