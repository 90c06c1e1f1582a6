#include "bitmap/psd_reader.h"

#include <cstring>

#include "bitmap/load_notes.h"
#include "platform/errors.h"

namespace dravex {

bool BeginsAsPsd(const std::uint8_t* bytes, std::size_t count) {
  return count >= 4 && std::memcmp(bytes, "8BPS", 4) == 0;
}

TBitmap LoadPsd(TStream&, std::uint64_t, LoadNotes* notes) {
  if (notes != nullptr) notes->psd.emplace();
  Raise<EInvalidGraphic>(kInvalidBitmap);
}

}  // namespace dravex
