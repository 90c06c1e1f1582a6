// dravex.exe as shipped, with the write beneath the save traced (linked with
// --wrap), so that a test under Wine can stop the cut where a save's
// temporary exists and interrupt it there:
//
//   interrupted_run.exe TEMPLATE SKINDIR
//
// DRAVEX_STOP_AT=N: at the write into the Nth temporary, before any byte of
// it, the run makes the file DRAVEX_STOP_MARK and waits, for as long as it
// takes the console's control handler to end the process.
#include <windows.h>

#include <cstdlib>

#include "app/driver.h"
#include "platform/system.h"
#include "platform/windows/write_all.h"

// The save's write itself, under the name the linker gives it.
extern "C" int __real_dravex_write_all(std::intptr_t file, const dravex::WritePiece* pieces,
                                       std::size_t count);

namespace {

long writes = 0;

[[noreturn]] void MarkAndWait() {
  static wchar_t mark[32768];
  const DWORD length = GetEnvironmentVariableW(L"DRAVEX_STOP_MARK", mark, 32768);
  if (length > 0 && length < 32768) {
    CloseHandle(CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  }
  for (;;) Sleep(INFINITE);
}

}  // namespace

extern "C" int __wrap_dravex_write_all(std::intptr_t file, const dravex::WritePiece* pieces,
                                       std::size_t count) {
  const char* at = std::getenv("DRAVEX_STOP_AT");
  if (at != nullptr && ++writes == std::strtol(at, nullptr, 10)) MarkAndWait();
  return __real_dravex_write_all(file, pieces, count);
}

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  return dravex::RunDravex(argc, argv);
}
