// The option record and the command-line parser.
//
// Everything a user can give the program arrives here: options (short
// clusters, long names with "=" or a separate value), one positional word,
// and the TESSA_* environment variables that stand in for absent options.
// The parser is deliberately small and table-driven (option_table.h): the
// same table feeds the help screen, so the two can never disagree. It never
// throws and never exits; it prints the help screen or its one error message
// itself and hands the outcome back to the run driver, which alone decides
// the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tessaly::run {

// The positional part of the command line.
struct ArgsPos {
  std::string Path;  // the artifact path; empty when no positional word was given
};

// The option record, fields in declaration order (the help screen, the
// validator and the debug dump all follow this order).
struct Args {
  bool Version = false;
  bool DetailVersion = false;
  bool DoDebug = false;
  std::vector<std::string> Algos;
  bool ListAlgos = false;
  std::vector<std::string> Keys;
  bool KeysGiven = false;  // -k or TESSA_SIGK occurred at all ("required" on a list)
  std::string User;
  std::string Group;
  std::uint32_t Mode = 0644;
  ArgsPos PositionalArgs;
};

struct ParseResult {
  enum class Kind { Parsed, Help, Failed };
  Kind kind = Kind::Parsed;
  Args args;                         // filled when kind is Parsed
  std::vector<std::string> surplus;  // positional words after the first; unused
  Error err;                         // set when kind is Failed
};

using GetEnv = std::function<std::optional<std::string>(const std::string&)>;

// Parses `words` (the argument vector without the program name). The help
// screen goes to `out`, a parse error's message to `errOut`, each followed
// by a newline. `programName` is argv[0]; the help screen shows its last
// path component. `width` is the wrap width of the help screen.
ParseResult parseArgs(const std::vector<std::string>& words, std::string_view programName,
                      const GetEnv& getenv, std::ostream& out, std::ostream& errOut, int width);

// Width of the terminal on standard input; 80 when there is none.
int terminalWidth();

// A multi-line dump of every field's name and value, for the debug log.
std::string dumpArgs(const Args& a);

}  // namespace tessaly::run
