// The zip archive's numbers the archive reader and the test support share:
// record signatures and sizes, the methods, the flag bits. A record is read
// out of a block of bytes with LittleEndian (bitmap/le_bytes.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravex {

// Each record begins with "PK" and two bytes that name it.
inline constexpr std::uint32_t kZipLocalSignature = 0x04034B50;      // PK\3\4
inline constexpr std::uint32_t kZipCentralSignature = 0x02014B50;    // PK\1\2
inline constexpr std::uint32_t kZipEndSignature = 0x06054B50;        // PK\5\6
inline constexpr std::uint32_t kZip64EndSignature = 0x06064B50;      // PK\6\6
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;  // PK\6\7

// The fixed parts of the records; names, extra fields and comments follow.
inline constexpr std::size_t kZipLocalHeaderSize = 30;
inline constexpr std::size_t kZipCentralRecordSize = 46;
inline constexpr std::size_t kZipEndRecordSize = 22;
inline constexpr std::size_t kZip64EndRecordSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;
// The end record's comment is at most this long: the record is within the
// file's last kZipEndRecordSize + kZipMaxComment bytes.
inline constexpr std::size_t kZipMaxComment = 0xFFFF;

// A field of the end record or the central directory at its largest says
// that the zip64 records hold the value.
inline constexpr std::uint16_t kZip16Escape = 0xFFFF;
inline constexpr std::uint32_t kZip32Escape = 0xFFFFFFFF;
// The extra field's block that holds an entry's zip64 sizes and offset.
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;

inline constexpr std::uint16_t kZipStored = 0;
inline constexpr std::uint16_t kZipDeflated = 8;
inline constexpr std::uint16_t kZipAes = 99;  // WinZip's AES encryption
// General purpose flag bit 0: the entry is encrypted.
inline constexpr std::uint16_t kZipFlagEncrypted = 0x0001;

// The method's number, and its name for the common ones: "14 (LZMA)", "7".
std::string ZipMethodName(std::uint16_t method);

}  // namespace dravex
