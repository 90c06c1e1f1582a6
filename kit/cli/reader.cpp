#include "kit/cli/reader.h"

#include <algorithm>
#include <utility>

namespace dravex::kit {
namespace {

Reading Wrong(std::string why = "") { return {Reading::kWrong, {}, std::move(why)}; }

}  // namespace

Reading ReadCommandLine(const Command& command, const std::vector<std::string>& words) {
  Reading reading;
  Invocation& given = reading.given;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    // "-" alone is a name, as it is to most programs.
    if (options_ended || word.size() < 2 || word[0] != '-') {
      given.arguments.push_back(word);
      continue;
    }
    if (word == "--help" || word == "-h") return {Reading::kHelp, {}, ""};
    const auto option = std::find_if(command.options.begin(), command.options.end(),
                                     [&](const Option& o) { return o.name == word; });
    if (option == command.options.end()) return Wrong("unknown option '" + word + "'");
    if (given.Given(option->name)) return Wrong();
    std::string value;
    if (!option->value.empty()) {
      if (++i == words.size()) return Wrong();
      value = words[i];
    }
    given.options.emplace(option->name, value);
  }
  // The arguments the line gives, less those an option given stands in for.
  std::vector<std::string> expected;
  std::string stood_in;  // "SKINDIR and --folder-file FILE"
  for (const std::string& argument : command.arguments) {
    const Option* replacing = OptionReplacing(command, argument);
    if (replacing == nullptr || !given.Given(replacing->name)) {
      expected.push_back(argument);
    } else {
      stood_in = argument + " and " + replacing->name + " " + replacing->value;
    }
  }
  if (!stood_in.empty() && given.arguments.size() == command.arguments.size()) {
    return Wrong(stood_in + " are both given; give one of them");
  }
  if (given.arguments.size() != expected.size()) return Wrong();

  // Every file the line names, as the usage calls it; an output may share
  // its name with none of the others.
  struct Named {
    std::string label, path;
    bool output;
  };
  auto is_output = [&](const std::string& label) {
    return std::find(command.outputs.begin(), command.outputs.end(), label) !=
           command.outputs.end();
  };
  std::vector<Named> named;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& label = expected[i];
    named.push_back({label, given.arguments[i], is_output(label)});
  }
  for (const Option& option : command.options) {
    if (option.value.empty() || given.Value(option.name).empty()) continue;
    named.push_back(
        {option.name + " " + option.value, given.Value(option.name), is_output(option.name)});
  }
  for (std::size_t a = 0; a < named.size(); ++a) {
    for (std::size_t b = a + 1; b < named.size(); ++b) {
      if ((named[a].output || named[b].output) && named[a].path == named[b].path) {
        return Wrong("'" + named[a].path + "' is given as both " + named[a].label + " and " +
                     named[b].label);
      }
    }
  }
  return reading;
}

}  // namespace dravex::kit
