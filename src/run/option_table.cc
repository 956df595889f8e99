// The options of Args; see option_table.h.
#include "run/option_table.h"

#include "run/convert.h"

namespace tessaly::run {

// For example, shortName 'a' and longName "algo" give "-a, --algo".
std::string OptionSpec::display() const {
  return std::string("-") + shortName + ", --" + std::string(longName);
}

// String and List leave the switch and share "string", since a list holds strings.
std::string_view OptionSpec::typeName() const {
  switch (kind) {
    case OptionKind::Flag:
      return "bool";
    case OptionKind::Mode:
      return "uint32";
    case OptionKind::String:
    case OptionKind::List:
      break;
  }
  return "string";
}

const std::vector<OptionSpec>& optionTable() {
  // The vector is built once on the first call; helpScreen lists the entries in this order.
  static const std::vector<OptionSpec> table = {
      {'v', "version", OptionKind::Flag, "", {}, "Print the version and exit."},
      {'V', "detail", OptionKind::Flag, "", {}, "Print detailed version info and exit."},
      {'d',
       "debug",
       OptionKind::Flag,
       "TESSA_DEBUG",
       {},
       "If specified, enable debug logging. This WILL log potentially sensitive information, so "
       "be careful."},
      {'a',
       "algo",
       OptionKind::List,
       "TESSA_ALG",
       {"sha-512", "sha-256", "md5", "blake2b-512"},
       "The hashing algorithm(s) to checksum the artifacts. Can be specified multiple times."},
      {'A',
       "list-algos",
       OptionKind::Flag,
       "",
       {},
       "Ignore other options and list supported hashing algos (-a/--algo)."},
      {'k',
       "key-file",
       OptionKind::List,
       "TESSA_SIGK",
       {},
       "The path to the GPG signing private key file(s). It *must* be in "
       "unencrypted/non-passworded exported (gpg --export-secret-keys ...) format, but may be "
       "either binary (.gpg) or ASCII-armored (.asc); one key per file. May be specified multiple "
       "times for multiple (combined) signatures. Subkeys can be specified by appending "
       "'/<subkey_id>' to the filename(s)."},
      {'u',
       "user",
       OptionKind::String,
       "TESSA_USR",
       {},
       "The username to chown signature/checksum files to. The default is the running user."},
      {'g',
       "group",
       OptionKind::String,
       "TESSA_GRP",
       {},
       "The group name to chown signature/checksum files to. The default is the primary group of "
       "-u/--user."},
      {'m',
       "mode",
       OptionKind::Mode,
       "TESSA_OCT",
       {"0o0644"},
       "The octal permission bits to chmod signature/checksum files to."},
  };
  return table;
}

// This is a separate static so the help screen can list it under its own heading; flagField has no
// case for its letter.
const OptionSpec& helpOption() {
  static const OptionSpec help{'h', "help", OptionKind::Flag, "", {}, "Show this help message"};
  return help;
}

namespace {

// Maps a flag's letter to its bool field; any other letter gives nullptr, and storeValue then
// stores nothing.
bool* flagField(char name, Args& a) {
  switch (name) {
    case 'v':
      return &a.Version;
    case 'V':
      return &a.DetailVersion;
    case 'd':
      return &a.DoDebug;
    case 'A':
      return &a.ListAlgos;
  }
  return nullptr;
}

}  // namespace

// Options are matched by letter, so a spec with any other letter leaves `a` unchanged.
void clearList(const OptionSpec& opt, Args& a) {
  if (opt.shortName == 'a') a.Algos.clear();
  if (opt.shortName == 'k') a.Keys.clear();
}

Error storeValue(const OptionSpec& opt, Args& a, const std::optional<std::string>& value) {
  switch (opt.kind) {
    case OptionKind::Flag: {
      // With no value the flag is switched on. A value goes through parseTruth, so "yes" returns
      // the ParseBool syntax error and leaves the field as it was.
      bool on = true;
      if (value) {
        auto truth = parseTruth(*value);
        if (!truth) return truth.error();
        on = *truth;
      }
      if (bool* field = flagField(opt.shortName, a)) *field = on;
      return {};
    }
    case OptionKind::List:
      // An absent value appends an empty string, so the list still grows by one entry.
      if (opt.shortName == 'a') a.Algos.push_back(value.value_or(""));
      if (opt.shortName == 'k') {
        a.Keys.push_back(value.value_or(""));
        // Set on every -k value stored, even an empty one.
        a.KeysGiven = true;
      }
      return {};
    case OptionKind::String:
      if (opt.shortName == 'u') a.User = value.value_or("");
      if (opt.shortName == 'g') a.Group = value.value_or("");
      return {};
    case OptionKind::Mode: {
      // An absent value parses "" and fails with a syntax error. "0o0644" gives 420, and
      // "4294967296" is out of the 32-bit range; on failure the field keeps its old value.
      auto n = parseUnsigned(value.value_or(""), 32);
      if (!n) return n.error();
      a.Mode = static_cast<std::uint32_t>(*n);
      return {};
    }
  }
  // Reached only for a kind outside the enum's four values.
  return {};
}

}  // namespace tessaly::run
