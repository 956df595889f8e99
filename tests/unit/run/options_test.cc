// The command-line parser: reading rules, environment fallbacks, value
// conversion and the exact error messages users see on standard error.
#include "run/options.h"

#include <map>
#include <sstream>

#include <gtest/gtest.h>

namespace tessaly::run {
namespace {

using Env = std::map<std::string, std::string>;

// Holds one parse's result plus what it wrote to each stream, captured separately so each test can
// check that only the expected stream was written.
struct Outcome {
  ParseResult result;
  std::string out;
  std::string err;
};

// Parses with a fixed program path whose last component is "tessaly" and a width of 80. Variables
// are looked up only in env.
Outcome parse(const std::vector<std::string>& words, const Env& env = {}) {
  std::ostringstream out, err;
  // An absent name gives nullopt, so an unset variable differs from one set to the empty string,
  // which several cases rely on.
  auto getenv = [&env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  ParseResult r = parseArgs(words, "/usr/bin/tessaly", getenv, out, err, 80);
  return {std::move(r), out.str(), err.str()};
}

// Gives the record the parser yields from no words and no variables: the four default algorithms
// and mode 0644. Every other field stays as Args' default construction leaves it, so KeysGiven is
// false.
Args defaults() {
  Args a;
  a.Algos = {"sha-512", "sha-256", "md5", "blake2b-512"};
  a.Mode = 0644;
  return a;
}

// Compares every field through the dump, which names each one.
void expectArgs(const Args& got, const Args& want) { EXPECT_EQ(dumpArgs(got), dumpArgs(want)); }

// Describes one successful parse. want edits a copy of defaults() into the expected record.
// surplus lists the words left after the single positional path and is empty unless set.
struct OkCase {
  std::string name;
  std::vector<std::string> words;
  Env env;
  std::function<void(Args&)> want;  // applied to the defaults
  std::vector<std::string> surplus = {};
};

class ParseOk : public testing::TestWithParam<OkCase> {};

TEST_P(ParseOk, FillsArgs) {
  const OkCase& c = GetParam();
  Outcome o = parse(c.words, c.env);
  // This uses ASSERT so that the field checks below are skipped for a parse that did not succeed;
  // the error text is shown with the failure.
  ASSERT_EQ(o.result.kind, ParseResult::Kind::Parsed) << o.err;
  // A successful parse writes nothing to either stream.
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  Args want = defaults();
  c.want(want);
  // Comparing the dumps makes a mismatch name the field that differs.
  expectArgs(o.result.args, want);
  EXPECT_EQ(o.result.surplus, c.surplus);
}

// Each helper returns an edit that is applied to the defaults. A list from -a replaces the default
// algorithms rather than adding to them.
auto algos(std::vector<std::string> v) {
  return [v](Args& a) { a.Algos = v; };
}
// Any key list, from words or from TESSA_SIGK, even one holding only an empty string, also sets
// KeysGiven.
auto keys(std::vector<std::string> v) {
  return [v](Args& a) {
    a.Keys = v;
    a.KeysGiven = true;
  };
}
// A mode is read like an integer literal. 0o or 0O, or a bare leading 0, means octal; 0x means
// hex; 0b means binary; anything else is decimal. So "493" and "0755" both give 0755, while "755"
// gives decimal 755, which is 01363. Underscores may follow a prefix or sit between digits, and
// 4294967295 is the largest value.
auto mode(std::uint32_t m) {
  return [m](Args& a) { a.Mode = m; };
}
// The first positional word becomes Path, even when it is "", "-" or "---x", and later ones go to
// surplus. Options are still read after it, and only "--" makes later dash words positional.
// TESSA_PATH is never read.
auto path(std::string p) {
  return [p](Args& a) { a.PositionalArgs.Path = p; };
}
auto user(std::string u) {
  return [u](Args& a) { a.User = u; };
}
// TESSA_DEBUG is read only when no word sets -d. The empty string counts as true. Otherwise only
// 1, t, T, TRUE, true and True, and their false forms 0, f, F, FALSE, false and False, are
// accepted.
auto debug(bool on) {
  return [on](Args& a) { a.DoDebug = on; };
}
// For cases whose words or variables must leave every field at its default.
auto none() {
  return [](Args&) {};
}

// Cases are named by their name field. -a and -k values accumulate across words. A comma-separated
// variable is used only when no word sets the list, and splitting it keeps blanks and empty
// pieces: "sha1, md5" gives " md5", "" gives one empty entry, and "md5," gives an empty last
// entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOk,
    testing::Values(
        OkCase{"Nothing", {}, {}, none()},
        // Lists: command line replaces environment, environment replaces defaults.
        OkCase{"AlgoTwice", {"-a", "sha1", "-a", "md5"}, {}, algos({"sha1", "md5"})},
        OkCase{"AlgoEnv", {}, {{"TESSA_ALG", "sha1,md5"}}, algos({"sha1", "md5"})},
        OkCase{"AlgoCmdBeatsEnv", {"-a", "sha256"}, {{"TESSA_ALG", "sha1,md5"}}, algos({"sha256"})},
        OkCase{"AlgoEnvNoTrim", {}, {{"TESSA_ALG", "sha1, md5"}}, algos({"sha1", " md5"})},
        OkCase{"AlgoEnvEmpty", {}, {{"TESSA_ALG", ""}}, algos({""})},
        OkCase{"AlgoEnvTrailingComma", {}, {{"TESSA_ALG", "md5,"}}, algos({"md5", ""})},
        OkCase{"KeysTwice",
               {"-k", "/k/a.asc", "--key-file", "/k/b.gpg/0123ABCD"},
               {},
               keys({"/k/a.asc", "/k/b.gpg/0123ABCD"})},
        OkCase{"KeysEnv", {}, {{"TESSA_SIGK", "/k/a,/k/b"}}, keys({"/k/a", "/k/b"})},
        OkCase{"KeysEnvEmpty", {}, {{"TESSA_SIGK", ""}}, keys({""})},
        // Short clusters and attached values.
        OkCase{"FlagCluster",
               {"-dvVA"},
               {},
               [](Args& a) { a.DoDebug = a.Version = a.DetailVersion = a.ListAlgos = true; }},
        OkCase{"AttachedValue", {"-amd5"}, {}, algos({"md5"})},
        OkCase{"AttachedWithEquals", {"-a=md5"}, {}, algos({"md5"})},
        OkCase{"AttachedEmpty", {"-a="}, {}, algos({""})},
        OkCase{"AttachedKeepsLaterEquals", {"-amd5=x"}, {}, algos({"md5=x"})},
        OkCase{"LastLetterTakesNextWord",
               {"-da", "md5"},
               {},
               [](Args& a) {
                 // In a cluster, letters are flags until one takes a value. If that letter is
                 // last, the next word is its value, so here d sets debug and a takes md5. If it
                 // comes first, as in -ad or -algo, the rest of the word is the value, with one
                 // leading '=' dropped.
                 a.DoDebug = true;
                 a.Algos = {"md5"};
               }},
        OkCase{"FirstLetterTakesRest", {"-ad"}, {}, algos({"d"})},
        OkCase{"LongNameWithOneDashIsACluster", {"-algo"}, {}, algos({"lgo"})},
        OkCase{"AttachedLooksLikeOption", {"-a=-h"}, {}, algos({"-h"})},
        // Long options.
        OkCase{"LongEquals", {"--algo=md5"}, {}, algos({"md5"})},
        OkCase{"LongNextWord", {"--algo", "md5"}, {}, algos({"md5"})},
        OkCase{"LongEqualsEmpty", {"--algo="}, {}, algos({""})},
        OkCase{"LongSplitsAtFirstEquals", {"--algo=a=b"}, {}, algos({"a=b"})},
        OkCase{"LongFlags",
               {"--version", "--detail", "--debug", "--list-algos"},
               {},
               [](Args& a) { a.Version = a.DetailVersion = a.DoDebug = a.ListAlgos = true; }},
        // Next-word values that do not look like options.
        OkCase{"DashAloneIsAValue", {"-a", "-"}, {}, algos({"-"})},
        OkCase{"TripleDashIsAValue", {"-a", "---x"}, {}, algos({"---x"})},
        OkCase{"EmptyWordIsAValue", {"-u", ""}, {}, user("")},
        // Quoted values.
        OkCase{"QuotedValue", {"-a", "\"md5\""}, {}, algos({"md5"})},
        OkCase{"QuotedEscapes", {"--user=\"a\\tb\\\"c\\\\\""}, {}, user("a\tb\"c\\")},
        OkCase{"QuotedHexOctalUnicode",
               {"-u\"\\x41\\101\\u00e9\\U0001F600\""},
               {},
               user("AA\xc3\xa9\xf0\x9f\x98\x80")},
        OkCase{"QuoteNotFirstStaysRaw", {"-u", "a\"b"}, {}, user("a\"b")},
        OkCase{"QuotedMode", {"-m", "\"0755\""}, {}, mode(0755)},
        // Positional words.
        OkCase{"DoubleDashThenDashWord", {"--", "-dir"}, {}, path("-dir")},
        OkCase{"DoubleDashStopsOptions", {"--", "dirA", "-d"}, {}, path("dirA"), {"-d"}},
        OkCase{"SecondPositionalIgnored", {"dirA", "dirB"}, {}, path("dirA"), {"dirB"}},
        OkCase{"OptionsAfterPositional",
               {"dirA", "-d"},
               {},
               [](Args& a) {
                 a.PositionalArgs.Path = "dirA";
                 a.DoDebug = true;
               }},
        OkCase{"DashAlonePositional", {"-"}, {}, path("-")},
        OkCase{"TripleDashPositional", {"---x"}, {}, path("---x")},
        OkCase{"EmptyPositional", {"", "dirB"}, {}, path(""), {"dirB"}},
        // Flags from the environment.
        OkCase{"DebugEnvEmpty", {}, {{"TESSA_DEBUG", ""}}, debug(true)},
        OkCase{"DebugEnv1", {}, {{"TESSA_DEBUG", "1"}}, debug(true)},
        OkCase{"DebugEnvt", {}, {{"TESSA_DEBUG", "t"}}, debug(true)},
        OkCase{"DebugEnvT", {}, {{"TESSA_DEBUG", "T"}}, debug(true)},
        OkCase{"DebugEnvTRUE", {}, {{"TESSA_DEBUG", "TRUE"}}, debug(true)},
        OkCase{"DebugEnvtrue", {}, {{"TESSA_DEBUG", "true"}}, debug(true)},
        OkCase{"DebugEnvTrue", {}, {{"TESSA_DEBUG", "True"}}, debug(true)},
        OkCase{"DebugEnv0", {}, {{"TESSA_DEBUG", "0"}}, debug(false)},
        OkCase{"DebugEnvf", {}, {{"TESSA_DEBUG", "f"}}, debug(false)},
        OkCase{"DebugEnvF", {}, {{"TESSA_DEBUG", "F"}}, debug(false)},
        OkCase{"DebugEnvFALSE", {}, {{"TESSA_DEBUG", "FALSE"}}, debug(false)},
        OkCase{"DebugEnvfalse", {}, {{"TESSA_DEBUG", "false"}}, debug(false)},
        OkCase{"DebugEnvFalse", {}, {{"TESSA_DEBUG", "False"}}, debug(false)},
        OkCase{"DebugCmdSkipsBadEnv", {"-d"}, {{"TESSA_DEBUG", "no"}}, debug(true)},
        // Strings from the environment.
        OkCase{"UserGroupEnv",
               {},
               {{"TESSA_USR", "bob"}, {"TESSA_GRP", "staff"}},
               [](Args& a) {
                 // Set from the environment, since no word here names -u or -g.
                 a.User = "bob";
                 a.Group = "staff";
               }},
        OkCase{"UserCmdBeatsEnv", {"-u", "alice"}, {{"TESSA_USR", "bob"}}, user("alice")},
        OkCase{"LastStringWins", {"-u", "a", "--user", "b"}, {}, user("b")},
        OkCase{"VariablesForPathIgnored", {}, {{"TESSA_PATH", "/srv"}}, none()},
        // Mode bases, underscores and limits.
        OkCase{"ModeOctalPrefix", {"-m", "0o0755"}, {}, mode(0755)},
        OkCase{"ModeOctalPrefixUpper", {"-m", "0O755"}, {}, mode(0755)},
        OkCase{"ModeLeadingZero", {"-m", "0755"}, {}, mode(0755)},
        OkCase{"ModeDecimal", {"-m", "493"}, {}, mode(0755)},
        OkCase{"ModeDecimal755", {"-m", "755"}, {}, mode(755)},
        OkCase{"ModeHex", {"-m", "0x1a4"}, {}, mode(0644)},
        OkCase{"ModeHexUpper", {"--mode=0X1A4"}, {}, mode(0644)},
        OkCase{"ModeBinary", {"-m", "0b110100100"}, {}, mode(0644)},
        OkCase{"ModeBinaryUpper", {"-m0B110100100"}, {}, mode(0644)},
        OkCase{"ModeUnderscores", {"-m", "0o_7_5_5"}, {}, mode(0755)},
        OkCase{"ModeUnderscoreAfterZero", {"-m", "0_755"}, {}, mode(0755)},
        OkCase{"ModeZero", {"-m", "0"}, {}, mode(0)},
        OkCase{"ModeMax", {"-m", "4294967295"}, {}, mode(4294967295u)},
        OkCase{"ModeEnv", {}, {{"TESSA_OCT", "0700"}}, mode(0700)},
        OkCase{"ModeCmdSkipsBadEnv", {"-m", "0600"}, {{"TESSA_OCT", "abc"}}, mode(0600)}),
    [](const testing::TestParamInfo<OkCase>& p) { return p.param.name; });

// Holds an expected failure's exact one-line message. When several variables are bad, the earlier
// field is reported, so a bad TESSA_DEBUG wins over a bad TESSA_OCT. An empty TESSA_OCT fails,
// while an empty TESSA_DEBUG counts as true.
struct ErrCase {
  std::string name;
  std::vector<std::string> words;
  Env env;
  std::string message;
};

class ParseErr : public testing::TestWithParam<ErrCase> {};

TEST_P(ParseErr, PrintsAndReturnsTheMessage) {
  const ErrCase& c = GetParam();
  Outcome o = parse(c.words, c.env);
  // Only this kind is checked; the parsed fields mean nothing after a failure.
  ASSERT_EQ(o.result.kind, ParseResult::Kind::Failed);
  EXPECT_EQ(o.result.err.text(), c.message);
  // The same message is returned in the result and written to standard error with a trailing
  // newline, and standard output stays empty.
  EXPECT_EQ(o.err, c.message + "\n");
  EXPECT_EQ(o.out, "");
}

// Long names must match exactly, with no abbreviation. A letter that takes a value must be last in
// its cluster, or first with the value attached. A next word of "--", or "-" followed by anything
// that is not another "-", is refused as a value. Bool flags take no "=" value, not even an empty
// one. The first error ends parsing. The messages quote the bad input with escapes such as \t.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseErr,
    testing::Values(
        ErrCase{"UnknownShort", {"-x"}, {}, "unknown flag `x'"},
        ErrCase{"UnknownInCluster", {"-dx"}, {}, "unknown flag `x'"},
        ErrCase{"UnknownLong", {"--foo"}, {}, "unknown flag `foo'"},
        ErrCase{"UnknownLongWithValue", {"--foo=bar"}, {}, "unknown flag `foo'"},
        ErrCase{"NoAbbreviation", {"--alg", "md5"}, {}, "unknown flag `alg'"},
        ErrCase{"LongNameOfOneLetter", {"--a", "md5"}, {}, "unknown flag `a'"},
        ErrCase{"FirstErrorWins", {"-x", "-y"}, {}, "unknown flag `x'"},
        ErrCase{"ValueMissingShort", {"-a"}, {}, "expected argument for flag `-a, --algo'"},
        ErrCase{
            "ValueMissingLong", {"--key-file"}, {}, "expected argument for flag `-k, --key-file'"},
        ErrCase{"ValueLetterNotLast", {"-dam"}, {}, "expected argument for flag `-a, --algo'"},
        ErrCase{"EqualsNotAfterFirstLetter",
                {"-da=md5"},
                {},
                "expected argument for flag `-a, --algo'"},
        ErrCase{"ValueIsShortOption",
                {"-a", "-d"},
                {},
                "expected argument for flag `-a, --algo', but got option `-d'"},
        ErrCase{"ValueIsLongOption",
                {"--user", "--debug"},
                {},
                "expected argument for flag `-u, --user', but got option `--debug'"},
        ErrCase{"ValueIsHelp",
                {"-a", "-h"},
                {},
                "expected argument for flag `-a, --algo', but got option `-h'"},
        ErrCase{"NegativeModeLooksLikeOption",
                {"-m", "-5"},
                {},
                "expected argument for flag `-m, --mode', but got option `-5'"},
        ErrCase{"ValueIsDoubleDash",
                {"-a", "--"},
                {},
                "expected argument for flag `-a, --algo', but got double dash `--'"},
        ErrCase{"FlagLongWithValue",
                {"--version=yes"},
                {},
                "bool flag `-v, --version' cannot have an argument"},
        ErrCase{"FlagLongWithEmptyValue",
                {"--debug="},
                {},
                "bool flag `-d, --debug' cannot have an argument"},
        ErrCase{
            "FlagShortWithValue", {"-V=1"}, {}, "bool flag `-V, --detail' cannot have an argument"},
        ErrCase{
            "HelpWithValue", {"--help=1"}, {}, "bool flag `-h, --help' cannot have an argument"},
        ErrCase{"ModeNotANumber",
                {"-m", "abc"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"abc\": invalid syntax"},
        ErrCase{"ModeTooBig",
                {"-m", "4294967296"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"4294967296\": value out of range"},
        ErrCase{"ModeTooBigHex",
                {"--mode=0x1_0000_0000"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"0x1_0000_0000\": value out of range"},
        ErrCase{"ModeOctalDigit8",
                {"-m", "0758"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"0758\": invalid syntax"},
        ErrCase{"ModeTrailingUnderscore",
                {"-m", "644_"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"644_\": invalid syntax"},
        ErrCase{"ModeLeadingUnderscore",
                {"-m", "_644"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"_644\": invalid syntax"},
        ErrCase{"ModeDoubleUnderscore",
                {"-m", "6__44"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"6__44\": invalid syntax"},
        ErrCase{"ModeSign",
                {"-m", "+420"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"+420\": invalid syntax"},
        ErrCase{"ModePrefixOnly",
                {"-m", "0x"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"0x\": invalid syntax"},
        ErrCase{"ModeBlanks",
                {"-m", " 644"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \" 644\": invalid syntax"},
        ErrCase{"ModeControlCharQuoted",
                {"-m", "6\t4"},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"6\\t4\": invalid syntax"},
        ErrCase{"ModeEmptyEnv",
                {},
                {{"TESSA_OCT", ""}},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"\": invalid syntax"},
        ErrCase{"ModeEmptyArg",
                {"-m="},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"\": invalid syntax"},
        ErrCase{"DebugEnvNo",
                {},
                {{"TESSA_DEBUG", "no"}},
                "invalid argument for flag `-d, --debug' (expected bool): strconv.ParseBool: "
                "parsing \"no\": invalid syntax"},
        ErrCase{"DebugEnvYes",
                {},
                {{"TESSA_DEBUG", "yes"}},
                "invalid argument for flag `-d, --debug' (expected bool): strconv.ParseBool: "
                "parsing \"yes\": invalid syntax"},
        ErrCase{"EnvErrorsInFieldOrder",
                {},
                {{"TESSA_DEBUG", "on"}, {"TESSA_OCT", "x"}},
                "invalid argument for flag `-d, --debug' (expected bool): strconv.ParseBool: "
                "parsing \"on\": invalid syntax"},
        ErrCase{"QuoteUnterminated",
                {"-a", "\"md5"},
                {},
                "invalid argument for flag `-a, --algo' (expected string): strconv.Unquote: "
                "parsing \"\\\"md5\": invalid syntax"},
        ErrCase{"QuoteInside",
                {"--user=\"a\"b\""},
                {},
                "invalid argument for flag `-u, --user' (expected string): strconv.Unquote: "
                "parsing \"\\\"a\\\"b\\\"\": invalid syntax"},
        ErrCase{"QuoteBadEscape",
                {"-g", "\"a\\qb\""},
                {},
                "invalid argument for flag `-g, --group' (expected string): strconv.Unquote: "
                "parsing \"\\\"a\\\\qb\\\"\": invalid syntax"},
        ErrCase{"QuoteSingleQuoteEscape",
                {"-k", "\"\\'\""},
                {},
                "invalid argument for flag `-k, --key-file' (expected string): strconv.Unquote: "
                "parsing \"\\\"\\\\'\\\"\": invalid syntax"},
        ErrCase{"QuotedModeNotANumber",
                {"-m", "\"0o8\""},
                {},
                "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: "
                "parsing \"0o8\": invalid syntax"}),
    [](const testing::TestParamInfo<ErrCase>& p) { return p.param.name; });

struct HelpCase {
  std::string name;
  std::vector<std::string> words;
  Env env;
};

class ParseHelp : public testing::TestWithParam<HelpCase> {};

// Help output starts with the usage line and ends with the argument text plus the extra blank
// line, with nothing on standard error.
TEST_P(ParseHelp, ShowsHelpAndStops) {
  const HelpCase& c = GetParam();
  Outcome o = parse(c.words, c.env);
  // Help is not checked for the Failed kind, so -h wins whether it stands alone, sits in a cluster
  // or follows a positional word.
  EXPECT_EQ(o.result.kind, ParseResult::Kind::Help);
  EXPECT_TRUE(o.out.starts_with("Usage:\n  tessaly [OPTIONS] [/PATH/TO/ARTIFACTS/DIR]\n\n"));
  EXPECT_TRUE(o.out.ends_with("file/directory.\n\n"));
  EXPECT_EQ(o.err, "");
}

// Once -h is read, parsing stops: later bad words are never seen, and variables are never read, so
// bad TESSA_DEBUG and TESSA_OCT values raise nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHelp,
    testing::Values(HelpCase{"Short", {"-h"}, {}}, HelpCase{"Long", {"--help"}, {}},
                    HelpCase{"InCluster", {"-dh"}, {}},
                    HelpCase{"AfterPositional", {"dir", "-h"}, {}},
                    HelpCase{"LaterErrorsNotSeen", {"-h", "-x", "--version=1"}, {}},
                    HelpCase{"EnvNotRead", {"-h"}, {{"TESSA_DEBUG", "no"}, {"TESSA_OCT", ""}}}),
    [](const testing::TestParamInfo<HelpCase>& p) { return p.param.name; });

// Words are handled in order, so the bad mode fails the parse before -h is reached and no help is
// printed.
TEST(Parse, ErrorBeforeHelpWins) {
  Outcome o = parse({"-m", "abc", "-h"});
  EXPECT_EQ(o.result.kind, ParseResult::Kind::Failed);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: parsing "
            "\"abc\": invalid syntax\n");
}

// After "--", "-h" is a path, not a help request.
TEST(Parse, HelpAfterDoubleDashIsThePath) {
  Outcome o = parse({"--", "-h"});
  ASSERT_EQ(o.result.kind, ParseResult::Kind::Parsed);
  EXPECT_EQ(o.result.args.PositionalArgs.Path, "-h");
  EXPECT_EQ(o.out, "");
}

// KeysGiven stays false when neither -k nor TESSA_SIGK is used, which lets validation tell absent
// keys apart from an empty key.
TEST(Parse, KeysAbsentAreNotGiven) {
  Outcome o = parse({"/srv/dist"});
  ASSERT_EQ(o.result.kind, ParseResult::Kind::Parsed);
  EXPECT_FALSE(o.result.args.KeysGiven);
  EXPECT_TRUE(o.result.args.Keys.empty());
}

// The dump has one "Args.Field: value" line per field, with no trailing newline. Strings and list
// entries are quoted, and Mode is shown as four octal digits after 0o followed by its decimal
// value; 0750 is 7*64 + 5*8 = 488.
TEST(DumpArgs, ShowsEveryFieldByName) {
  Args a = defaults();
  a.DoDebug = true;
  a.Keys = {"/k/a.asc", ""};
  a.KeysGiven = true;
  a.User = "builder";
  a.Mode = 0750;
  a.PositionalArgs.Path = "/srv/dist";
  EXPECT_EQ(dumpArgs(a),
            "Args.Version: false\n"
            "Args.DetailVersion: false\n"
            "Args.DoDebug: true\n"
            "Args.Algos: [\"sha-512\", \"sha-256\", \"md5\", \"blake2b-512\"]\n"
            "Args.ListAlgos: false\n"
            "Args.Keys: [\"/k/a.asc\", \"\"]\n"
            "Args.KeysGiven: true\n"
            "Args.User: \"builder\"\n"
            "Args.Group: \"\"\n"
            "Args.Mode: 0o0750 (488)\n"
            "Args.PositionalArgs.Path: \"/srv/dist\"");
}

}  // namespace
}  // namespace tessaly::run
