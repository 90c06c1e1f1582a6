// The replay programs' reading of one input file, as libFuzzer hands a
// target its bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace dravex::fuzz {

// The file's bytes; none, with a line on standard error, when it cannot be
// read.
inline std::optional<std::vector<std::uint8_t>> ReplayInput(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return std::nullopt;
  }
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

}  // namespace dravex::fuzz
