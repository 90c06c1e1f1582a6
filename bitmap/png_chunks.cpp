/*
 * Walks a PNG's chunks over a stream, keeping a running CRC as the data goes by. For each chunk
 * the calls must run Next, then Data or SkipData until nothing is left, then CheckCrc; nothing
 * here seeks, so unread data would be taken for the CRC. Refuse throws, while ReadPast only adds a
 * note and lets reading go on.
 */
#include "bitmap/png_chunks.h"

#include <zlib.h>

#include <algorithm>

#include "bitmap/be_bytes.h"
#include "bitmap/load_notes.h"
#include "bitmap/png_format.h"
#include "platform/errors.h"

namespace dravex {

std::string ChunkName(std::uint32_t type) {
  std::string name(4, ' ');
  for (int i = 0; i < 4; ++i)
    name[static_cast<std::size_t>(i)] = static_cast<char>(type >> (24 - 8 * i));
  return name;
}

std::string ChunkAt(std::uint32_t type, std::uint64_t offset) {
  return "its " + ChunkName(type) + " chunk at byte " + std::to_string(offset);
}

void Refuse(LoadNotes* notes, const std::string& why) {
  if (notes != nullptr) notes->png->fault = why;
  Raise<EInvalidGraphic>(kInvalidBitmap);
}

void ReadPast(LoadNotes* notes, std::uint32_t type, const std::string& why) {
  if (notes != nullptr) notes->png->skipped.push_back(ChunkName(type) + " (" + why + ")");
}

ChunkReader::Start ChunkReader::Next() {
  offset_ = in_.Position();
  if (in_.Remaining() == 0) return Start::kFileEnd;
  if (in_.Remaining() < 8) {
    type_ = 0;
    return Start::kCutShort;
  }
  std::uint8_t frame[8];
  in_.ReadBuffer(frame, sizeof frame);
  length_ = BigEndian32(frame);
  type_ = BigEndian32(frame + 4);
  // The CRC covers the type but not the length, so it starts from the four type bytes.
  crc_ = crc32(0, frame + 4, 4);
  // Capped at what the stream holds, so the subtraction below cannot wrap: length 10 with 12 bytes
  // remaining leaves 2, too few for the CRC, hence kCutShort.
  left_ = std::min<std::uint64_t>(length_, in_.Remaining());
  return in_.Remaining() - left_ >= 4 && left_ == length_ ? Start::kChunk : Start::kCutShort;
}

void ChunkReader::Data(std::uint8_t* out, std::size_t count) {
  in_.ReadBuffer(out, count);
  crc_ = crc32(crc_, out, static_cast<uInt>(count));
  left_ -= count;
}

void ChunkReader::SkipData() {
  std::uint8_t block[4096];
  while (left_ > 0)
    Data(block, static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof block)));
}

bool ChunkReader::CheckCrc(LoadNotes* notes) {
  std::uint8_t stored[4];
  in_.ReadBuffer(stored, sizeof stored);
  if (BigEndian32(stored) == crc_) return true;
  if (IsCritical(type_)) Refuse(notes, ChunkAt(type_, offset_) + " has a wrong CRC");
  ReadPast(notes, type_, "its CRC is wrong");
  return false;
}

}  // namespace dravex
