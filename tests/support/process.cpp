/*
 * Runs a program as a child process and gathers its output, its exit code and its peak memory.
 * Between fork and execv the child sets up its folder, streams, environment and limits; meanwhile
 * the parent drains both pipes in one poll loop and then reaps the child. One deadline covers the
 * reading and the exit alike, and timed_out carries its passing from the first loop to the second
 * and on to the kill.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace dravex::test {

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    if (options.stdin_null) dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    switch (options.stdout_mode) {
      case ProcessOptions::Stdout::kPipe: dup2(out_pipe[1], STDOUT_FILENO); break;
      case ProcessOptions::Stdout::kClosed: close(STDOUT_FILENO); break;
      case ProcessOptions::Stdout::kFull: dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO); break;
      case ProcessOptions::Stdout::kNull: dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO); break;
    }
    if (!options.stderr_into_out) {
      dup2(err_pipe[1], STDERR_FILENO);
    } else if (options.stdout_mode == ProcessOptions::Stdout::kPipe) {
      dup2(out_pipe[1], STDERR_FILENO);
    } else if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
      close(STDERR_FILENO);  // as standard output is
    }
    // The duplicates made above stay open. A spare write end would survive execv and hold off end
    // of file until the program ended, even if it had closed its own output.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file and the loop below
  // could not finish by itself.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  using Clock = std::chrono::steady_clock;
  const auto deadline = options.timeout ? Clock::now() + *options.timeout : Clock::time_point::max();
  auto left_ms = [&]() -> int {
    if (!options.timeout) return -1;  // poll without a limit
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped because poll takes a negative time as no limit: 30 ms past the deadline must give 0,
    // not -30.
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
  };
  // Both pipes at once, so that a full one never stalls the child.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0 && !result.timed_out) {
    const int ready = poll(fds, 2, left_ms());
    if (ready == 0) result.timed_out = true;
    if (ready <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can still be waited on alone.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  rusage usage{};
  // The exit too must come before the deadline.
  while (!result.timed_out && wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (left_ms() == 0) {
      result.timed_out = true;
    } else {
      poll(nullptr, 0, 1);
    }
  }
  if (result.timed_out) {
    // The child has not been reaped on this path, so pid still names it, and the blocking wait
    // below collects it.
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  }
  // An exit status is at most 255, so death by a signal stays distinct: signal 9 gives 1009.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  result.peak_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // KiB on Linux
  return result;
}

}  // namespace dravex::test
