// Reading a command's arguments by its row of the command table.
#pragma once

#include <string>
#include <vector>

#include "kit/cli/command_table.h"

namespace dravex::kit {

// What a command line asks for: a run, the command's help, or nothing (a
// wrong line, with what is wrong when the help alone does not say it).
struct Reading {
  enum { kRun, kHelp, kWrong } verdict = kRun;
  Invocation given;
  std::string wrong;  // kWrong: "" or the line to show above the help
};

// Options anywhere, each at most once, "--" ending them; the arguments in
// their order, exactly as many as the command takes; no file that the
// command writes named twice. Help asked for before anything wrong is met
// wins.
Reading ReadCommandLine(const Command& command, const std::vector<std::string>& words);

}  // namespace dravex::kit
