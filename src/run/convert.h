// Value conversions for the option parser, with the error texts users of
// Go-style command-line tools know: `strconv.ParseUint: parsing "abc":
// invalid syntax`. The input is always quoted in the message, so an empty
// or blank value is visible.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tessaly::run {

// `s` as a double-quoted literal with backslash escapes for quotes,
// backslashes, control characters and bytes that are not UTF-8.
std::string quoteString(std::string_view s);

// An unsigned number of at most `bits` bits. The base follows the prefix:
// "0x"/"0X" hexadecimal, "0o"/"0O" octal, "0b"/"0B" binary, a lone leading
// "0" octal, otherwise decimal. Single underscores may separate digits.
std::expected<std::uint64_t, Error> parseUnsigned(std::string_view s, int bits);

// A truth value: "", "1", "t", "T", "TRUE", "true", "True" are true;
// "0", "f", "F", "FALSE", "false", "False" are false. The empty string
// counts as true because an environment variable that is set at all means
// the switch was given.
std::expected<bool, Error> parseTruth(std::string_view s);

// Removes the quotes and escapes of a double-quoted string literal
// ("\"a\\tb\"" gives "a<TAB>b"): \a \b \f \n \r \t \v \\ \", \xHH, three
// octal digits, \uHHHH and \UHHHHHHHH. A literal that is not well formed is
// an error.
std::expected<std::string, Error> unquoteString(std::string_view s);

}  // namespace tessaly::run
