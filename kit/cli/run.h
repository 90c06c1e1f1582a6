// dravex-kit's command line, read and run: a drop, the overview, the
// version, or one command of the table with its arguments.
#pragma once

#include <string>
#include <vector>

#include "kit/cli/command_table.h"

namespace dravex::kit {

// The exit code; every line on the streams given.
int RunKit(const std::vector<std::string>& args, const KitStreams& to);

}  // namespace dravex::kit
