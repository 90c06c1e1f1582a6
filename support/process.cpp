/*
 * Runs programs for the tests by fork and execv. RunProcess and BackgroundProcess both set up
 * their pipes, fork, and let Exec rebuild the child's standard streams before the program replaces
 * it. RunProcess then drains both pipes, reaps the child and returns everything at once, while
 * BackgroundProcess keeps the pid, the pipe ends and a buffer of unread text between calls. A
 * child can be reaped only once, so BackgroundProcess stores the exit code the first time it sees
 * it, and Signal and Kill ask Ended before they touch the pid.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <stdexcept>

#include "support/console_lines.h"

namespace dravex::test {

namespace {

// An exit code lies in 0 to 255, so adding 1000 keeps deaths by signal apart from it: SIGKILL,
// signal 9, gives 1009.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// In the forked child: `fd` becomes the writing end of a pipe that no one
// reads, its reading end closed already.
void ToAPipeWithoutReader(int fd) {
  int ends[2];
  if (pipe(ends) != 0) _exit(127);
  close(ends[0]);
  // If `fd` was free, pipe() may have handed out that very number; closing ends[1] would then
  // destroy the end just made.
  if (ends[1] != fd) {
    dup2(ends[1], fd);
    close(ends[1]);
  }
}

// In the forked child: its standard streams, folder, environment and limits
// as the options say, then the program. `out` and `err` are the write ends
// a kPipe output and standard error go to, `in` the read end its input
// comes from when it is not -1; they and every other descriptor named in
// `close_fds` are closed before the program starts.
[[noreturn]] void Exec(const std::vector<std::string>& argv, const ProcessOptions& options, int in,
                       int out, int err, std::initializer_list<int> close_fds) {
  // Done before any open and before execv, so a relative stdout_file or argv[0] is looked up in
  // the new folder. A failure shows to the caller as exit code 127, the same as a failed execv.
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
  // An input pipe wins over stdin_null; with neither, the child keeps the caller's standard input.
  if (in >= 0) {
    dup2(in, STDIN_FILENO);
  } else if (options.stdin_null) {
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
  }
  switch (options.stdout_mode) {
    case ProcessOptions::Stdout::kPipe: dup2(out, STDOUT_FILENO); break;
    case ProcessOptions::Stdout::kClosed: close(STDOUT_FILENO); break;
    case ProcessOptions::Stdout::kFull: dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO); break;
    case ProcessOptions::Stdout::kNull: dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO); break;
    case ProcessOptions::Stdout::kReaderGone: ToAPipeWithoutReader(STDOUT_FILENO); break;
    case ProcessOptions::Stdout::kFile: {
      const int file = open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0) _exit(127);
      dup2(file, STDOUT_FILENO);
      break;
    }
  }
  // Standard error comes after standard output because the merged case copies what descriptor 1
  // has become by now. With kClosed there is nothing to copy, so dup2 fails and standard error is
  // closed as well.
  if (!options.stderr_into_out) {
    switch (options.stderr_mode) {
      case ProcessOptions::Stderr::kPipe: dup2(err, STDERR_FILENO); break;
      case ProcessOptions::Stderr::kFull: dup2(open("/dev/full", O_WRONLY), STDERR_FILENO); break;
      case ProcessOptions::Stderr::kReaderGone: ToAPipeWithoutReader(STDERR_FILENO); break;
    }
  } else if (options.stdout_mode == ProcessOptions::Stdout::kPipe) {
    dup2(out, STDERR_FILENO);
  } else if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
    close(STDERR_FILENO);  // as standard output is
  }
  // Only after the dup2 calls, which need these descriptors as their source. A writing end left
  // open here would pass to the program, and the reader would see no end of output even after the
  // program closed its own streams.
  for (int fd : close_fds) close(fd);
  // The last argument lets a value replace an inherited one; of two entries with the same name the
  // later wins.
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  // Soft and hard limit are set alike, so an unprivileged program cannot raise its own limit
  // again.
  if (options.file_size_limit) {
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.address_space_limit) {
    const rlimit limit{*options.address_space_limit, *options.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  // execv wants a null-ended array of pointers and does not change the strings. It does no PATH
  // search, so argv[0] must be a path, and it comes back only when it failed.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

// Goes through three stages: read both pipes until they end, wait for the exit, then fill in the
// result. One deadline, set just after the fork, covers the first two.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // These pipes are made without close-on-exec, so all four ends go into the list that Exec
    // closes.
    Exec(argv, options, -1, out_pipe[1], err_pipe[1],
         {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]});
  }
  // The parent must drop its copies of the writing ends, or read would never report the end of the
  // output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      options.timeout ? Clock::now() + *options.timeout : Clock::time_point::max();
  // Milliseconds left, as poll takes them. Past the deadline the count is negative, which poll
  // would take as no limit, hence the floor: 3 ms late gives 0, not -3.
  auto left_ms = [&]() -> int {
    if (!options.timeout) return -1;  // poll without a limit
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
  };
  // Both pipes at once, so that a full one never stalls the child.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  // Same order as fds, so that index i picks both the pipe and the string it fills.
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0 && !result.timed_out) {
    const int ready = poll(fds, 2, left_ms());
    // poll returns 0 only when its time ran out, which cannot happen without a timeout.
    if (ready == 0) result.timed_out = true;
    if (ready <= 0) break;
    for (int i = 0; i < 2; ++i) {
      // A finished pipe has descriptor -1, which poll passes over.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // Read gives 0 once every writing end is closed, including those inherited by the
        // program's own children. A child left behind can therefore hold this loop until the
        // deadline though the program itself has ended.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  // After a timeout one or both pipes may still be open; those that ended are already -1 and are
  // not closed twice.
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  rusage usage{};
  // The exit too must come before the deadline.
  while (!result.timed_out && wait4(pid, &status, WNOHANG, &usage) == 0) {
    // Without a timeout left_ms gives -1, never 0, so the wait goes on until the program exits.
    if (left_ms() == 0) {
      result.timed_out = true;
    } else {
      // Polling no descriptors is a sleep of 1 ms between two looks at the child.
      poll(nullptr, 0, 1);
    }
  }
  // The blocking wait reaps the child, so no zombie stays. The exit code is usually 1009, but a
  // program that had already ended keeps its own code even though timed_out is set.
  if (result.timed_out) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  }
  result.exit_code = ExitCodeOf(status);
  result.peak_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // KiB on Linux
  if (options.unfitted) {
    result.out = Unfitted(result.out);
    result.err = Unfitted(result.err);
  }
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const ProcessOptions& options)
    : unfitted_(options.unfitted) {
  // Takes standard error, and standard output too unless read_output is set. It is opened without
  // close-on-exec and so is named in Exec's close list.
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0) throw std::runtime_error("/dev/null");
  // Both pipes close on exec: the child keeps only the ends Exec puts in
  // place of its standard streams.
  int out_pipe[2] = {-1, -1}, in_pipe[2] = {-1, -1};
  // Close-on-exec also matters for programs started later: one that inherited the writing end of
  // this input would keep it open after CloseInput, and the reader would never see its end. The
  // copies dup2 makes do not carry the flag.
  if (options.read_output && pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (options.write_input && pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    // Without write_input in_pipe[0] is -1, which makes Exec go by stdin_null instead.
    Exec(argv, options, in_pipe[0], options.read_output ? out_pipe[1] : null, null, {null});
  }
  close(null);
  if (options.read_output) {
    close(out_pipe[1]);
    output_ = out_pipe[0];
  }
  if (options.write_input) {
    // With the parent's reading end gone, a write fails with EPIPE once the child no longer holds
    // its own.
    close(in_pipe[0]);
    input_ = in_pipe[1];
  }
  if (pid_ < 0) throw std::runtime_error("fork");
}

// Blocks until the child is dead and reaped. The kill comes before the input is closed, so a
// program still running does not get to act on the end of its input.
BackgroundProcess::~BackgroundProcess() {
  Kill();
  CloseInput();
  if (output_ >= 0) close(output_);
}

// Blocks while the pipe is full, with no time limit. True means the whole line went into the pipe,
// not that the program has read it.
bool BackgroundProcess::WriteLine(const std::string& line) {
  if (input_ < 0) return false;
  // A child that no longer reads raises SIGPIPE at the write, which would
  // end the caller: held back for the write, and taken if it came.
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  const std::string text = line + "\n";
  std::size_t put = 0;
  bool broken = false;
  while (put < text.size()) {
    // A write may take only part of the text, so `put` marks where the next one goes on.
    const ssize_t wrote = write(input_, text.data() + put, text.size() - put);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      broken = errno == EPIPE;
      break;
    }
    put += static_cast<std::size_t>(wrote);
  }
  // The pending SIGPIPE must be taken before the old mask comes back, as it would be delivered at
  // that moment. The zero timeout makes this a look, not a wait.
  if (broken) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return put == text.size();
}

// May be called again without harm; -1 also makes later WriteLine calls return false.
void BackgroundProcess::CloseInput() {
  if (input_ < 0) return;
  close(input_);
  input_ = -1;
}

std::optional<std::string> BackgroundProcess::ReadLine(std::chrono::milliseconds guard) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + guard;
  for (;;) {
    // Text already read is served first, so complete lines still come out after the output has
    // ended or with a guard of zero. From "ab\r\ncd" the call returns "ab" and leaves "cd" for
    // later.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A line's further parts come in the same write as the line.
      const std::string head = line;
      // `head` stays the first part and `shown` becomes the latest one, both as written, for
      // ContinuesLine to compare; `line` grows into the joined text with one space between parts.
      std::string shown = line;
      for (std::size_t next = pending_.find('\n'); unfitted_ && next != std::string::npos;
           next = pending_.find('\n')) {
        std::string part = pending_.substr(0, next);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        if (!ContinuesLine(head, shown, part)) break;
        shown = part;
        line.append(" ").append(part, part.find_first_not_of(' '));
        pending_.erase(0, next + 1);
      }
      return line;
    }
    // Text after the last line end is not handed out; it stays in pending_.
    if (output_ < 0) return std::nullopt;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{output_, POLLIN, 0};
    if (left.count() <= 0) return std::nullopt;
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    // The time left is worked out anew from the same deadline, so interruptions do not lengthen
    // the guard.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) {
      // With -1 the next turn returns at once, as do later calls once no full line is pending, and
      // the destructor does not close it again.
      close(output_);
      output_ = -1;
      continue;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

// A successful waitpid frees the pid for reuse, so the code is stored and the pid is not asked
// about again.
std::optional<int> BackgroundProcess::Ended() {
  int status = 0;
  if (!exit_code_ && waitpid(pid_, &status, WNOHANG) == pid_) exit_code_ = ExitCodeOf(status);
  return exit_code_;
}

// While Ended gives none the child is not yet reaped, so its pid cannot have passed to another
// process.
void BackgroundProcess::Signal(int signal) {
  if (!Ended()) kill(pid_, signal);
}

int BackgroundProcess::Kill() {
  if (!Ended()) {
    kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait ends; it also stores the code that later calls
    // return.
    waitpid(pid_, &status, 0);
    exit_code_ = ExitCodeOf(status);
  }
  return *exit_code_;
}

}  // namespace dravex::test
