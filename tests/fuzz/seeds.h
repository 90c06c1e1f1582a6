// A seed of a fuzz target's corpus, as make_seeds writes and checks it.
#pragma once

#include <string>
#include <vector>

#include "support/files.h"

namespace dravex::fuzz {

struct Seed {
  std::string name;
  test::Bytes file;
  // The size it loads as; 0 x 0 for a seed that must be refused.
  int width = 0, height = 0;
};

// The Photoshop reader's seeds (tests/fuzz/psd_seeds.cpp), loaded as
// templates.
std::vector<Seed> PsdSeeds();

// The archive reader's seeds (tests/fuzz/archive_seeds.cpp), loaded as
// templates; their names carry their extensions, .kra or .ora.
std::vector<Seed> ArchiveSeeds();

}  // namespace dravex::fuzz
