// The table of options: names, environment variables, defaults and help
// texts, in the order of the fields of Args.
//
// Both the parser and the help screen read this one table, so an option is
// described exactly once. Each entry knows how to store a converted value
// into its Args field; the parser itself knows nothing of individual fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "run/options.h"

namespace tessaly::run {

enum class OptionKind { Flag, String, List, Mode };

struct OptionSpec {
  char shortName;             // the letter after "-"
  std::string_view longName;  // the word after "--"
  OptionKind kind;
  std::string_view env;               // environment variable, or empty
  std::vector<std::string> defaults;  // as shown in the help screen and used when absent
  std::string_view help;

  bool takesValue() const { return kind != OptionKind::Flag; }
  // "-a, --algo": how messages name the option.
  std::string display() const;
  // The value type named in conversion errors ("bool", "uint32", "string").
  std::string_view typeName() const;
};

// The options of Args in declaration order; the help option is separate
// because it belongs to the parser, not to the record.
const std::vector<OptionSpec>& optionTable();
const OptionSpec& helpOption();

// The positional argument's name and help text.
inline constexpr std::string_view kPathName = "/PATH/TO/ARTIFACTS/DIR";
inline constexpr std::string_view kPathHelp =
    "The path to the artifact(s) (distributable built files to checksum/sign) file/directory.";

// Stores one value of `opt` into `a`: strings are taken unchanged, lists
// append, the mode is converted as an unsigned 32-bit number. A flag is
// switched on when `value` is absent (given on the command line) and reads
// `value` as a truth value otherwise (given by its environment variable).
// The error is the bare conversion text.
Error storeValue(const OptionSpec& opt, Args& a, const std::optional<std::string>& value);

// Empties the field of a list option before its first value is stored.
void clearList(const OptionSpec& opt, Args& a);

}  // namespace tessaly::run
