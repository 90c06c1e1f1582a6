// The name of the temporary file that a save writes before it puts the file
// in place of its target (file_stream.h), the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravex {

// The fewest characters a temporary's name has: a full stop and 7 base-36
// digits are the fewest that number every process's names (below).
inline constexpr std::size_t kShortestTemporaryName = 8;

// The temporary's name has the target name's own length, but at least
// `shortest` characters (kShortestTemporaryName when less) and at most 13:
// a caller whose names are all at least `shortest` long knows that no
// temporary is longer than its target's name, so that a folder whose files
// fit under the system's path limit fits their temporaries too.
//
// It is a full stop, which the callers' own names never begin with, and
// then that many less one base-36 digits (lower case: the name means the
// same to a system that ignores case) of the number
//     (sequence mod cycle) * 2^32 + process,   cycle = 36^digits / 2^32,
// so that for one target two processes never make the same name, and one
// process makes a new name for each of `cycle` sequence numbers in a row
// (18 for an 8-character name, 656 for 9, over a billion for 13).
std::string TemporaryName(std::string_view target_name, std::size_t shortest, std::uint32_t process,
                          std::uint64_t sequence);

}  // namespace dravex
