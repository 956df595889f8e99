// The help screen, written out by hand: one description column for the
// whole screen, descriptions wrapped to the width, defaults and environment
// variables appended to the texts.
#include "run/help.h"

#include <sstream>

#include <gtest/gtest.h>

#include "run/options.h"

namespace tessaly::run {
namespace {

// The screen expected at width 80. Option texts start at column 27, and a wrapped line is at most
// 80 characters long. For example, the --list-algos line is 27 + 53 = 80 characters, so
// "(-a/--algo)." moves to the next line. Each text ends with its "(default: ...)" and then its
// "[$NAME]".
const char* const kScreen80 =
    "Usage:\n"
    "  tessaly [OPTIONS] [/PATH/TO/ARTIFACTS/DIR]\n"
    "\n"
    "Application Options:\n"
    "  -v, --version            Print the version and exit.\n"
    "  -V, --detail             Print detailed version info and exit.\n"
    "  -d, --debug              If specified, enable debug logging. This WILL log\n"
    "                           potentially sensitive information, so be careful.\n"
    "                           [$TESSA_DEBUG]\n"
    "  -a, --algo=              The hashing algorithm(s) to checksum the artifacts.\n"
    "                           Can be specified multiple times. (default: sha-512,\n"
    "                           sha-256, md5, blake2b-512) [$TESSA_ALG]\n"
    "  -A, --list-algos         Ignore other options and list supported hashing algos\n"
    "                           (-a/--algo).\n"
    "  -k, --key-file=          The path to the GPG signing private key file(s). It\n"
    "                           *must* be in unencrypted/non-passworded exported (gpg\n"
    "                           --export-secret-keys ...) format, but may be either\n"
    "                           binary (.gpg) or ASCII-armored (.asc); one key per\n"
    "                           file. May be specified multiple times for multiple\n"
    "                           (combined) signatures. Subkeys can be specified by\n"
    "                           appending '/<subkey_id>' to the filename(s).\n"
    "                           [$TESSA_SIGK]\n"
    "  -u, --user=              The username to chown signature/checksum files to.\n"
    "                           The default is the running user. [$TESSA_USR]\n"
    "  -g, --group=             The group name to chown signature/checksum files to.\n"
    "                           The default is the primary group of -u/--user.\n"
    "                           [$TESSA_GRP]\n"
    "  -m, --mode=              The octal permission bits to chmod signature/checksum\n"
    "                           files to. (default: 0o0644) [$TESSA_OCT]\n"
    "\n"
    "Help Options:\n"
    "  -h, --help               Show this help message\n"
    "\n"
    "Arguments:\n"
    "  /PATH/TO/ARTIFACTS/DIR:  The path to the artifact(s) (distributable built\n"
    "                           files to checksum/sign) file/directory.\n";

TEST(Help, ExactScreenAtWidth80WithOneMoreNewline) {
  std::ostringstream out, err;
  // The getter reports every variable as unset, so the screen cannot depend on the environment of
  // the machine running the test.
  auto noEnv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  // The program is given as a full path, but only its last component should appear in the usage
  // line.
  ParseResult r = parseArgs({"--help"}, "/opt/release/bin/tessaly", noEnv, out, err, 80);
  EXPECT_EQ(r.kind, ParseResult::Kind::Help);
  // parseArgs writes the screen and then one extra newline, so the output ends in a blank line.
  EXPECT_EQ(out.str(), std::string(kScreen80) + "\n");
  // Help goes to standard output only.
  EXPECT_EQ(err.str(), "");
}

TEST(Help, WideTerminalKeepsEachTextOnOneLine) {
  // At width 400 no text needs wrapping, so each option's description, default and variable share
  // one line.
  const std::string screen = helpScreen("tessaly", 400);
  EXPECT_NE(screen.find("\n  -m, --mode=              The octal permission bits to chmod "
                        "signature/checksum files to. (default: 0o0644) [$TESSA_OCT]\n"),
            std::string::npos);
  // This counts newline characters. The 36 lines of the width-80 screen, less its 17 wrapped
  // continuation lines, also give 19.
  std::size_t lines = 0;
  for (char c : screen) lines += c == '\n';
  EXPECT_EQ(lines, 19u);  // usage 4, options 9, help 3, arguments 3
}

TEST(Help, NarrowTerminalStillGivesTwentyColumnsOfText) {
  // Width 10 is too narrow for the option column, yet the text still gets 20 characters. "Print
  // the version" is 17 characters, and adding " and" would make 21, so "and exit." wraps to the
  // next line.
  const std::string screen = helpScreen("tessaly", 10);
  EXPECT_NE(screen.find("\n  -v, --version            Print the version\n"
                        "                           and exit.\n"),
            std::string::npos);
}

TEST(Help, ShowsTheLastComponentOfTheProgramName) {
  // From a relative path with directories, only the part after the last slash is shown.
  EXPECT_TRUE(helpScreen("./build/tessaly-dev", 80)
                  .starts_with("Usage:\n  tessaly-dev [OPTIONS] [/PATH/TO/ARTIFACTS/DIR]\n"));
}

}  // namespace
}  // namespace tessaly::run
