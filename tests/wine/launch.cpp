// A tiny Windows program for the tests under Wine: starts another program
// with an exact command line, the way a Windows shell would (in UTF-16, so
// that names in any language arrive as typed), and returns its exit code. It
// takes its orders from the environment, so that its own command line cannot
// change them:
//   DRAVEX_CMDLINE    the whole command line to start, passed unchanged
//   DRAVEX_HOLD_OPEN  a file to hold open for writing while the program runs
//   DRAVEX_STARTED    a file to make first thing, so that the tests can tell
//                     a launcher Wine never ran from one that ran
//   DRAVEX_STATUS     a file to write the program's whole exit status to, in
//                     hex: Linux sees only the low byte of the launcher's
//   DRAVEX_CONSOLE    "hidden": the program gets a console of its own with
//                     no window, as Wine can make one without a display,
//                     while its standard handles stay the launcher's;
//                     "shared": the program's standard handles are the
//                     launcher's console itself, which both are attached
//                     to, as in a command prompt; "own": the same, and the
//                     launcher leaves that console before the program's
//                     first instruction, so that the program is alone in it,
//                     as one started from Explorer is in the console made
//                     for it
//                     Unset: the program shares the launcher's console,
//                     which under the tests has none.
//   DRAVEX_TEMP       the program's TEMP and TMP, the folder GetTempPathW
//                     names
// Its own exit codes tell the tests that Wine would not start the program:
// 122 when it refused to create the process, 124 when the process ended in
// Wine's loader before any of its code ran; 126 says that DRAVEX_CONSOLE
// was given with no console to hand over.
#include <windows.h>

#include <cstdio>

namespace {

bool Variable(const wchar_t* name, wchar_t* value, DWORD size) {
  const DWORD length = GetEnvironmentVariableW(name, value, size);
  return length > 0 && length < size;
}

// The loader's statuses: the program's own code never ran.
bool EndedInTheLoader(DWORD code) {
  return code == 0xC0000135 ||  // STATUS_DLL_NOT_FOUND
         code == 0xC0000139 ||  // STATUS_ENTRYPOINT_NOT_FOUND
         code == 0xC0000142 ||  // STATUS_DLL_INIT_FAILED
         code == 0xC000007B;    // STATUS_INVALID_IMAGE_FORMAT
}

}  // namespace

int main() {
  static wchar_t started[32768];
  if (Variable(L"DRAVEX_STARTED", started, 32768)) {
    const HANDLE file = CreateFileW(started, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "launch: cannot make %ls\n", started);
      return 125;
    }
    CloseHandle(file);
  }
  static wchar_t command_line[32768];
  if (!Variable(L"DRAVEX_CMDLINE", command_line, 32768)) {
    std::fprintf(stderr, "launch: DRAVEX_CMDLINE is not set\n");
    return 120;
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  static wchar_t hold[32768];
  if (Variable(L"DRAVEX_HOLD_OPEN", hold, 32768)) {
    held = CreateFileW(hold, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "launch: cannot hold %ls open\n", hold);
      return 121;
    }
  }
  static wchar_t temp[32768];
  if (Variable(L"DRAVEX_TEMP", temp, 32768)) {
    SetEnvironmentVariableW(L"TEMP", temp);
    SetEnvironmentVariableW(L"TMP", temp);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  wchar_t console[8];
  const bool console_given = Variable(L"DRAVEX_CONSOLE", console, 8);
  const bool hidden_console = console_given && lstrcmpW(console, L"hidden") == 0;
  const bool own_console = console_given && lstrcmpW(console, L"own") == 0;
  const bool console_handles = console_given && !hidden_console;
  if (console_handles) {
    // The console's own input and screen, whatever Wine made of the Unix
    // side's descriptors; inheritable, as a console's handles are.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    startup.hStdInput =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    startup.hStdOutput =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    startup.hStdError = startup.hStdOutput;
    if (startup.hStdInput == INVALID_HANDLE_VALUE || startup.hStdOutput == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "launch: no console to give the program (error %lu)\n", GetLastError());
      return 126;
    }
  }
  PROCESS_INFORMATION process{};
  // Held before its first instruction until the launcher has left the console.
  const DWORD flags = own_console ? CREATE_SUSPENDED : hidden_console ? CREATE_NO_WINDOW : 0;
  if (!CreateProcessW(nullptr, command_line, nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "launch: cannot start %ls (error %lu)\n", command_line, GetLastError());
    return 122;
  }
  if (console_handles) {
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
  }
  if (own_console) {
    // The console is the program's alone before it can ask whose it is.
    FreeConsole();
    ResumeThread(process.hThread);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 123;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  static wchar_t status[32768];
  if (Variable(L"DRAVEX_STATUS", status, 32768)) {
    FILE* file = _wfopen(status, L"w");
    if (file != nullptr) {
      std::fprintf(file, "%08lX", code);
      std::fclose(file);
    }
  }
  if (EndedInTheLoader(code)) {
    std::fprintf(stderr, "launch: %ls did not start (status 0x%08lX)\n", command_line, code);
    return 124;
  }
  return static_cast<int>(code);
}
