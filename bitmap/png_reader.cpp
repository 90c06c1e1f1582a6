#include "bitmap/png_reader.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/stream.h"

namespace dravex {

bool BeginsAsPng(const std::uint8_t* bytes, std::size_t count) {
  return count >= sizeof kPngSignature &&
         std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

TBitmap LoadPng(TStream&, std::uint64_t, LoadNotes*) { Raise<EInvalidGraphic>(kInvalidBitmap); }

}  // namespace dravex
