/*
 * Writes a list of memory pieces to an open handle in order, through WriteFile calls of capped
 * size, and returns 0 or the first error's code; pieces before the failing one stay written.
 */
#include "platform/windows/write_all.h"

namespace {

// One call moves at most this much, well inside a DWORD.
constexpr DWORD kMaxTransfer = 0x40000000;

}  // namespace

dravex::WriteStep dravex::WriteFileStep(HANDLE file, std::string_view rest,
                                        DWORD at_most) noexcept {
  // Compared before the cast: a rest of exactly 4 GiB cast straight to DWORD would ask for 0
  // bytes.
  const DWORD asked = rest.size() > at_most ? at_most : static_cast<DWORD>(rest.size());
  DWORD put = 0;
  if (!WriteFile(file, rest.data(), asked, &put, nullptr)) {
    return {0, static_cast<int>(GetLastError())};
  }
  return {put};
}

extern "C" int dravex_write_all(std::intptr_t file, const dravex::WritePiece* pieces,
                                std::size_t count) {
  const HANDLE native = reinterpret_cast<HANDLE>(file);
  // With a count of 0, pieces is not read and the answer is 0.
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view bytes(static_cast<const char*>(pieces[i].data), pieces[i].size);
    const int error = dravex::WriteEverything(
        bytes,
        [native](std::string_view rest) {
          return dravex::WriteFileStep(native, rest, kMaxTransfer);
        },
        ERROR_WRITE_FAULT);
    if (error != 0) return error;
  }
  return 0;
}
