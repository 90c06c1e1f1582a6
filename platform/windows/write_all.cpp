/*
 * Writes a list of byte runs to a Windows file handle one after another, repeating WriteFile until
 * each run is whole, since a call may take fewer bytes than asked; a run of size zero makes no
 * call.
 */
#include "platform/windows/write_all.h"

#include <windows.h>

namespace {

// One call moves at most this much, well inside a DWORD.
constexpr std::size_t kMaxTransfer = 0x40000000;

}  // namespace

extern "C" int dravex_write_all(std::intptr_t file, const dravex::WritePiece* pieces,
                                std::size_t count) {
  const HANDLE native = reinterpret_cast<HANDLE>(file);
  for (std::size_t i = 0; i < count; ++i) {
    const auto* in = static_cast<const unsigned char*>(pieces[i].data);
    std::size_t done = 0;
    while (done < pieces[i].size) {
      const std::size_t left = pieces[i].size - done;
      const DWORD asked = static_cast<DWORD>(left > kMaxTransfer ? kMaxTransfer : left);
      DWORD put = 0;
      if (!WriteFile(native, in + done, asked, &put, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      // Success with nothing written would repeat this loop forever.
      if (put == 0) return ERROR_WRITE_FAULT;
      done += put;
    }
  }
  return 0;
}
