// A tiny Windows program for the tests under Wine: starts another program
// with an exact command line, the way a Windows shell would, and returns its
// exit code. It takes its orders from the environment, so that its own
// command line cannot change them:
//   DRAVEX_CMDLINE    the whole command line to start, passed unchanged
//   DRAVEX_HOLD_OPEN  a file to hold open for writing while the program runs
#include <windows.h>

#include <cstdio>

namespace {

bool Variable(const char* name, char* value, DWORD size) {
  const DWORD length = GetEnvironmentVariableA(name, value, size);
  return length > 0 && length < size;
}

}  // namespace

int main() {
  static char command_line[32768];
  if (!Variable("DRAVEX_CMDLINE", command_line, sizeof command_line)) {
    std::fprintf(stderr, "launch: DRAVEX_CMDLINE is not set\n");
    return 120;
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  char hold[MAX_PATH];
  if (Variable("DRAVEX_HOLD_OPEN", hold, sizeof hold)) {
    held = CreateFileA(hold, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "launch: cannot hold %s open\n", hold);
      return 121;
    }
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "launch: cannot start %s (error %lu)\n", command_line, GetLastError());
    return 122;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 123;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return static_cast<int>(code);
}
