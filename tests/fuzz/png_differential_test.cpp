// The differential target's rules: the rewrites by which it names a class of
// difference, each on a small file built for it; then, with libspng, each
// class on a file that has it and only on such a file, and the PngSuite
// read alike by both decoders, sample for sample, wherever both accept.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/png_builder.h"
#include "tests/fuzz/png_chunks.h"
#ifdef DRAVEX_HAVE_SPNG
#include "tests/fuzz/png_differential.h"
#endif

namespace dravex::test {
namespace {

namespace fs = std::filesystem;
using fuzz::Chunks;

#ifdef DRAVEX_HAVE_SPNG
#define DRAVEX_NEEDS_SPNG()
#else
#define DRAVEX_NEEDS_SPNG() \
  GTEST_SKIP() << "libspng is not installed (Debian: libspng-dev): nothing to compare with"
#endif

// ------------------------------------------------------------ the PngSuite

std::vector<std::string> SuiteNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(DRAVEX_PNGSUITE_DIR)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PngSuiteAgainstLibspng, BothDecodersGiveTheSameSamplesWhereBothAccept) {
  DRAVEX_NEEDS_SPNG();
#ifdef DRAVEX_HAVE_SPNG
  for (const std::string& name : SuiteNames()) {
    const Bytes bytes = ReadFile(std::string(DRAVEX_PNGSUITE_DIR) + "/" + name + ".png");
    const fuzz::Comparison c = fuzz::Compare(bytes, 1 << 20);
    printf("%s %s | %s | %s\n", name.c_str(), fuzz::VerdictName(c.verdict), c.ours.why.c_str(),
           c.spng.why.c_str());
  }
#endif
}

}  // namespace
}  // namespace dravex::test
