// Reading dravex-kit's command line by the command table.
#pragma once

#include <string>
#include <vector>

#include "kit/cli/command_table.h"

namespace dravex::kit {

// What a command line asks for.
struct Reading {
  enum Verdict {
    kRun,      // the command, with what `given` holds
    kHelp,     // the command's help, or without a command the overview
    kVersion,  // the kit's version
    kEmpty,    // no word at all
    kWrong,    // a mistake, which `wrong` says
  };
  Verdict verdict = kRun;
  const Command* command = nullptr;  // the command the line is for; nullptr: the kit's own
  Invocation given = {};
  std::string wrong = "";  // kWrong: what is wrong, to follow "dravex-kit COMMAND: "
};

// The kit's whole line: "--help", "-h" or "help", or "--version", first
// (whatever follows them); else a command of the table, then its options
// anywhere, each at most once, "--" ending them, "--map=FILE" meaning
// "--map FILE"; the arguments in their order, exactly as many as the
// command takes; no file that the command writes named twice. Help asked
// for before anything wrong is met wins. The first mistake met is the one
// said, in one line that shows the user's words as given.
Reading ReadKitLine(const std::vector<std::string>& words);

}  // namespace dravex::kit
