// The commands of dravex-kit as rows of one table: what each command line
// takes, what its usage and help say, and what it runs. The overview, each
// command's help, the reading of a command line and the bash completion's
// test are made from these rows alone.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace dravex::kit {

// An option, given anywhere among the command's arguments.
struct Option {
  std::string name;   // as typed: "--map"
  std::string value;  // the name of its value in the usage ("OUT.bmp"); empty: a flag
  // The argument (by its usage name) that the option replaces when given:
  // the line then leaves that argument out.
  std::string replaces = "";
};

// A command line as a command gets it: its arguments, in order, and the
// options given, each with its value ("" for a flag).
struct Invocation {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> options;

  bool Given(const std::string& option) const { return options.count(option) != 0; }
  // The option's value; "" when it was not given.
  std::string Value(const std::string& option) const {
    const auto found = options.find(option);
    return found == options.end() ? "" : found->second;
  }
};

// Where a command's text goes. `out` and `err` get the system's line ends
// when they are shown; `data` (text for scripts, cut's error report in
// dravex's own bytes) goes out byte for byte after `out`.
struct KitStreams {
  std::ostream& out;
  std::ostream& err;
  std::ostream& data;
};

struct Command {
  std::string name;
  std::vector<std::string> arguments;  // each one required, named as in the usage
  std::vector<Option> options;
  // The arguments (by their usage name) and options whose value is a file
  // the command writes: none of them may name another file of the line.
  std::vector<std::string> outputs;
  std::string summary;  // the overview's text beside the command, one line per '\n'
  std::string help;     // the help after its usage line
  int (*run)(const Invocation&, const KitStreams&);
};

const std::vector<Command>& Commands();

// The row of that name, or nullptr.
const Command* FindCommand(std::string_view name);

// The option that replaces the argument, or nullptr.
const Option* OptionReplacing(const Command& command, const std::string& argument);

// "check TEMPLATE [--map MAP] [--force]", "cut TEMPLATE {SKINDIR | --folder-file FILE}"
std::string Synopsis(const Command& command);

// "Usage: dravex-kit SYNOPSIS\n", the first line of the command's help; for
// nullptr, the overview's ("Usage: dravex-kit COMMAND ARGUMENTS\n").
std::string UsageLine(const Command* command);

// The kit's usage text: every command's synopsis and summary.
std::string Overview();

// The command's usage line and its help.
std::string Help(const Command& command);

}  // namespace dravex::kit
