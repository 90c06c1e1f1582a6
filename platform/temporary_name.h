// The name of the temporary file that a save writes before it puts the file
// in place of its target (file_stream.h), the same on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dravex {

// The temporary's name has the target name's own length, but at least 8
// characters (the shortest piece name, "shop.bmp") and at most 13: so no
// piece's temporary is longer than the piece's name, and a skin folder whose
// pieces fit under the system's path limit fits their temporaries too.
//
// It is a full stop, which no piece name begins with, and then that many
// less one base-36 digits (lower case: the name means the same to a system
// that ignores case) of the number
//     (sequence mod cycle) * 2^32 + process,   cycle = 36^digits / 2^32,
// so that for one target two processes never make the same name, and one
// process makes a new name for each of `cycle` sequence numbers in a row
// (18 for an 8-character name, 656 for 9, over a billion for 13).
std::string TemporaryName(std::string_view target_name, std::uint32_t process,
                          std::uint64_t sequence);

}  // namespace dravex
