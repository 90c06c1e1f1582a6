// The chunks of a PNG file one after another, each checked by its CRC, and
// the words the reader's faults and notes use for them. What a wrong CRC
// means is decided here, once, for every chunk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace dravex {

struct LoadNotes;

// The four letters of a chunk type.
std::string ChunkName(std::uint32_t type);
// Where the reader is, for the words of a fault: "its IDAT chunk at byte 33".
std::string ChunkAt(std::uint32_t type, std::uint64_t offset);

// The picture is not read: the notes (when there are any) say why, and
// dravex's report is the one of every file it cannot read, EInvalidGraphic
// "Bitmap image is not valid".
[[noreturn]] void Refuse(LoadNotes* notes, const std::string& why);

// An ancillary chunk read past, noted with why: "tRNS (its CRC is wrong)".
void ReadPast(LoadNotes* notes, std::uint32_t type, const std::string& why);

// Length and type, the data in pieces with the CRC taken over them, then
// the CRC stored behind them.
class ChunkReader {
 public:
  explicit ChunkReader(TStream& in) : in_(in) {}

  enum class Start { kChunk, kFileEnd, kCutShort };

  // Reads the next chunk's length and type. kCutShort when the file ends in
  // them (Type() is then 0), or before the chunk's data and CRC end; the
  // data the file has is then still there to be read.
  Start Next();

  std::uint32_t Type() const { return type_; }
  std::uint32_t Length() const { return length_; }
  std::uint64_t Offset() const { return offset_; }
  // Data bytes the file still has of this chunk.
  std::uint64_t Left() const { return left_; }

  // The next `count` bytes of the data (at most Left()).
  void Data(std::uint8_t* out, std::size_t count);
  // Reads what is left of the data, for its CRC only.
  void SkipData();

  // Reads the stored CRC behind the whole data. A wrong one refuses a
  // critical chunk (Refuse, naming it) and has an ancillary one read past
  // with a note (ReadPast): the picture's pixels do not hang on it. True
  // when the CRC is right.
  bool CheckCrc(LoadNotes* notes);

 private:
  TStream& in_;
  std::uint64_t offset_ = 0;
  std::uint32_t length_ = 0, type_ = 0;
  std::uint64_t left_ = 0;
  unsigned long crc_ = 0;
};

}  // namespace dravex
