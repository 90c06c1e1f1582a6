#include "bitmap/archive_reader.h"

#include "bitmap/load_notes.h"
#include "platform/errors.h"

namespace dravex {

bool BeginsAsLayeredArchive(const std::uint8_t*, std::size_t) { return false; }

TBitmap LoadLayeredArchive(TStream&, std::uint64_t, LoadNotes* notes) {
  if (notes != nullptr) notes->archive.emplace();
  Raise<EInvalidGraphic>(kInvalidBitmap);
}

}  // namespace dravex
