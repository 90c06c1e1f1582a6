#include "kit/cli/reader.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dravex::kit {
namespace {

Reading Wrong(const Command* command, std::string why) {
  return {Reading::kWrong, command, {}, std::move(why)};
}

// "-" alone is a name, as it is to most programs, and "--" ends the options.
bool IsOption(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && word != "--";
}

// An option as typed: "--map=FILE" is "--map" with its value, as "--map FILE"
// is; only a long option is split, so that "-x=1" stays one unknown name.
struct OptionWord {
  std::string name;
  std::optional<std::string> value;
};

OptionWord Split(const std::string& word) {
  const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
  if (equals == std::string::npos) return {word, std::nullopt};
  return {word.substr(0, equals), word.substr(equals + 1)};
}

// "SKINDIR", "SKINDIR and OUT.bmp", "A, B and C".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// An option word of the command, its value taken from the word or as the
// next of `words` (moving `i` on to it), into `given`; else the Reading the
// line ends with: the command's help, or what is wrong.
std::optional<Reading> ReadOption(const Command& command, const std::vector<std::string>& words,
                                  std::size_t& i, Invocation& given) {
  const OptionWord typed = Split(words[i]);
  const std::string& name = typed.name;
  if (name == "--help" || name == "-h") {
    if (typed.value) return Wrong(&command, name + " takes no value");
    return Reading{Reading::kHelp, &command};
  }
  const auto option = std::find_if(command.options.begin(), command.options.end(),
                                   [&](const Option& o) { return o.name == name; });
  if (option == command.options.end()) return Wrong(&command, "unknown option '" + name + "'");
  if (given.Given(name)) return Wrong(&command, name + " is given twice");
  std::string value;
  if (option->value.empty()) {
    if (typed.value) return Wrong(&command, name + " takes no value");
  } else if (typed.value) {
    value = *typed.value;
  } else {
    if (++i == words.size()) return Wrong(&command, name + " needs a file name");
    value = words[i];
  }
  given.options.emplace(option->name, value);
  return std::nullopt;
}

// The words after the command, sorted into `given`: its options, and its
// arguments in their order; else the Reading the line ends with.
std::optional<Reading> ReadWords(const Command& command, const std::vector<std::string>& words,
                                 Invocation& given) {
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!options_ended && word == "--") {
      options_ended = true;
    } else if (options_ended || !IsOption(word)) {
      given.arguments.push_back(word);
    } else if (std::optional<Reading> ended = ReadOption(command, words, i, given)) {
      return ended;
    }
  }
  return std::nullopt;
}

// The arguments the line gives, by their usage names: the command's, less
// those an option given stands in for.
std::vector<std::string> ArgumentsExpected(const Command& command, const Invocation& given) {
  std::vector<std::string> expected;
  for (const std::string& argument : command.arguments) {
    const Option* replacing = OptionReplacing(command, argument);
    if (replacing == nullptr || !given.Given(replacing->name)) expected.push_back(argument);
  }
  return expected;
}

// An argument given together with the option that stands in for it (the
// last such, were there several): "SKINDIR and --folder-file FILE are both
// given; give one of them".
std::optional<std::string> BothGiven(const Command& command, const Invocation& given,
                                     const std::vector<std::string>&) {
  if (given.arguments.size() != command.arguments.size()) return std::nullopt;
  std::optional<std::string> both;
  for (const std::string& argument : command.arguments) {
    const Option* replacing = OptionReplacing(command, argument);
    if (replacing != nullptr && given.Given(replacing->name)) {
      both = argument + " and " + replacing->name + " " + replacing->value +
             " are both given; give one of them";
    }
  }
  return both;
}

// Fewer arguments than expected: the ones missing, by their usage names.
std::optional<std::string> Missing(const Command&, const Invocation& given,
                                   const std::vector<std::string>& expected) {
  if (given.arguments.size() >= expected.size()) return std::nullopt;
  const std::vector<std::string> missing(expected.begin() + given.arguments.size(), expected.end());
  return Listed(missing) + (missing.size() == 1 ? " is" : " are") + " missing";
}

// More arguments than expected. An unquoted path with a blank is the usual
// cause: the words from the last one expected on show where it was split.
std::optional<std::string> TooMany(const Command&, const Invocation& given,
                                   const std::vector<std::string>& expected) {
  if (given.arguments.size() <= expected.size()) return std::nullopt;
  std::string shown;
  for (std::size_t i = expected.empty() ? 0 : expected.size() - 1; i < given.arguments.size();
       ++i) {
    shown += (shown.empty() ? "'" : ", '") + given.arguments[i] + "'";
  }
  const std::size_t count = given.arguments.size();
  return std::to_string(count) + (count == 1 ? " argument" : " arguments") + ", not " +
         std::to_string(expected.size()) + " (" + shown + "); double-quote paths with blanks";
}

// A file the command writes named as another file of the line too. Every
// file the line names goes by its usage name; an output may share its
// name with none of the others.
std::optional<std::string> OutputNamedTwice(const Command& command, const Invocation& given,
                                            const std::vector<std::string>& expected) {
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
        return "'" + named[a].path + "' is given as both " + named[a].label + " and " +
               named[b].label;
      }
    }
  }
  return std::nullopt;
}

// The words after the command: read, then checked step by step, the first
// mistake met being the one said.
Reading ReadCommandLine(const Command& command, const std::vector<std::string>& words) {
  Reading reading;
  reading.command = &command;
  if (std::optional<Reading> ended = ReadWords(command, words, reading.given)) return *ended;
  const std::vector<std::string> expected = ArgumentsExpected(command, reading.given);
  using Check = std::optional<std::string> (*)(const Command&, const Invocation&,
                                               const std::vector<std::string>&);
  for (const Check check : {BothGiven, Missing, TooMany, OutputNamedTwice}) {
    if (std::optional<std::string> why = check(command, reading.given, expected)) {
      return Wrong(&command, std::move(*why));
    }
  }
  return reading;
}

}  // namespace

Reading ReadKitLine(const std::vector<std::string>& words) {
  if (words.empty()) return {Reading::kEmpty};
  const std::string& first = words[0];
  if (first == "--help" || first == "-h" || first == "help") return {Reading::kHelp};
  if (first == "--version") return {Reading::kVersion};
  if (IsOption(first)) {
    const OptionWord typed = Split(first);
    // "--help" and "--version" alone are read above.
    if (typed.name == "--help" || typed.name == "--version") {
      return Wrong(nullptr, typed.name + " takes no value");
    }
    // "dravex-kit --force guide t.bmp": the command's own options go after it.
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (const Command* command = FindCommand(words[i])) {
        return Wrong(command, typed.name + " comes before the command; options come after it");
      }
    }
    return Wrong(nullptr, "unknown option '" + typed.name + "'");
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) return Wrong(nullptr, "unknown command '" + first + "'");
  return ReadCommandLine(*command, std::vector<std::string>(words.begin() + 1, words.end()));
}

}  // namespace dravex::kit
