// The commands of dravex-kit. Each writes its own messages and returns the
// process's exit code.
#pragma once

#include <ostream>
#include <string>

namespace dravex::kit {

// Exit codes a script can rely on.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;        // nothing written / the run would not complete
inline constexpr int kExitWithProblems = 2;  // pack: written, with problems; check: warnings
inline constexpr int kExitUsage = 64;        // the command line is wrong

// Writes the guide template to `out_path`.
int Guide(const std::string& out_path, std::ostream& err);

// Paints the pieces of an existing skin folder into a new template; one line
// on `err` for every problem.
int Pack(const std::string& skin_folder, const std::string& out_path, std::ostream& err);

// Says what a dravex run would make of the template, with a warning line for
// every silent loss in a piece; with a map path (not empty), also writes the
// map (kit/check_map.h) there.
int Check(const std::string& template_path, const std::string& map_path, std::ostream& out);

}  // namespace dravex::kit
