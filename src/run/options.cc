// The command-line parser: one pass over the words, left to right, then the
// environment variables and defaults for every option the words did not give.
//
// Reading rules, in short: "--" ends option processing; "-xyz" is a cluster
// of short options where only the first letter may take the rest of the word
// as its value ("-amd5", "-a=md5") and only the last letter may take the next
// word; "--name=value" or "--name value" for long options; a value taken from
// the next word is refused when that word looks like an option. The first
// positional word is the artifact path, later ones are kept as surplus.
// Parsing stops at the first error or at -h/--help, so an error before the
// help request wins over it. Environment variables are read only after the
// whole command line, in field order, and the first one that does not
// convert is the error reported. Values from the environment are taken as
// they are (no unquoting); only command-line values that begin with a
// double quote are unquoted.
#include "run/options.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <ostream>

#include "base/format.h"
#include "run/convert.h"
#include "run/help.h"
#include "run/option_table.h"

namespace tessaly::run {

namespace {

// A word that the reading rules treat as an option (a short cluster or a
// long option), as opposed to a positional word or "-", "--", "---x".
bool looksLikeOption(std::string_view w) {
  if (w.size() >= 2 && w[0] == '-' && w[1] != '-') return true;
  if (w.size() >= 3 && w[0] == '-' && w[1] == '-' && w[2] != '-') return true;
  return false;
}

// Byte length of the letter at the start of a short cluster (one UTF-8
// character; a stray byte counts as one letter).
std::size_t letterLength(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  std::size_t n = 1;
  if (b >= 0xF0)
    n = 4;
  else if (b >= 0xE0)
    n = 3;
  else if (b >= 0xC0)
    n = 2;
  if (n > s.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  return n;
}

const OptionSpec* findShort(std::string_view letter) {
  if (letter.size() != 1) return nullptr;
  if (letter[0] == helpOption().shortName) return &helpOption();
  for (const auto& o : optionTable())
    if (o.shortName == letter[0]) return &o;
  return nullptr;
}

const OptionSpec* findLong(std::string_view name) {
  if (name == helpOption().longName) return &helpOption();
  for (const auto& o : optionTable())
    if (o.longName == name) return &o;
  return nullptr;
}

Error conversionError(const OptionSpec& opt, const Error& cause) {
  return Error(format("invalid argument for flag `%s' (expected %s): %s", opt.display(),
                      std::string(opt.typeName()), cause.text()));
}

class Parser {
 public:
  Parser(const std::vector<std::string>& words, const GetEnv& getenv)
      : words_(words), getenv_(getenv), seen_(optionTable().size(), false) {}

  // Reads the words. Returns false when parsing stopped (help or error).
  bool readWords() {
    bool onlyPositional = false;
    for (pos_ = 0; pos_ < words_.size(); ++pos_) {
      const std::string& w = words_[pos_];
      if (onlyPositional) {
        positional(w);
      } else if (w == "--") {
        onlyPositional = true;
      } else if (w.size() >= 3 && w[0] == '-' && w[1] == '-' && w[2] != '-') {
        if (!longOption(std::string_view(w).substr(2))) return false;
      } else if (w.size() >= 2 && w[0] == '-' && w[1] != '-') {
        if (!shortCluster(std::string_view(w).substr(1))) return false;
      } else {
        positional(w);
      }
    }
    return true;
  }

  // Environment variables, then defaults, for every option not given.
  bool fillAbsent() {
    const auto& table = optionTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (seen_[i]) continue;
      const OptionSpec& opt = table[i];
      std::optional<std::string> env;
      if (!opt.env.empty()) env = getenv_(std::string(opt.env));
      if (env) {
        if (opt.kind == OptionKind::List) {
          clearList(opt, args_);
          std::size_t start = 0;
          for (;;) {
            const std::size_t comma = env->find(',', start);
            (void)storeValue(opt, args_, env->substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
          }
        } else if (Error e = storeValue(opt, args_, *env)) {
          return fail(conversionError(opt, e));
        }
      } else if (!opt.defaults.empty()) {
        clearList(opt, args_);
        for (const auto& d : opt.defaults) (void)storeValue(opt, args_, d);
      }
    }
    return true;
  }

  Args args_;
  std::vector<std::string> surplus_;
  Error err_;
  bool help_ = false;

 private:
  bool fail(Error e) {
    err_ = std::move(e);
    return false;
  }

  void positional(const std::string& w) {
    if (!havePath_) {
      args_.PositionalArgs.Path = w;
      havePath_ = true;
    } else {
      surplus_.push_back(w);
    }
  }

  bool longOption(std::string_view body) {
    std::optional<std::string> value;
    std::string_view name = body;
    if (const auto eq = body.find('='); eq != std::string_view::npos) {
      name = body.substr(0, eq);
      value = std::string(body.substr(eq + 1));
    }
    const OptionSpec* opt = findLong(name);
    if (!opt) return fail(Error(format("unknown flag `%s'", name)));
    return apply(*opt, std::move(value), true);
  }

  bool shortCluster(std::string_view body) {
    std::optional<std::string> value;
    std::string_view letters = body;
    if (body.size() >= 2 && body[1] == '=') {
      letters = body.substr(0, 1);
      value = std::string(body.substr(2));
    } else if (const OptionSpec* first = findShort(body.substr(0, letterLength(body)));
               first && first->takesValue() && body.size() > 1) {
      letters = body.substr(0, 1);
      value = std::string(body.substr(1));
    }
    while (!letters.empty()) {
      const std::size_t n = letterLength(letters);
      const std::string_view letter = letters.substr(0, n);
      letters.remove_prefix(n);
      const OptionSpec* opt = findShort(letter);
      if (!opt) return fail(Error(format("unknown flag `%s'", letter)));
      if (!apply(*opt, std::move(value), letters.empty())) return false;
      value.reset();
    }
    return true;
  }

  // One occurrence of `opt` with its attached value, if any; `canTakeNext`
  // says whether the next word may supply the value.
  bool apply(const OptionSpec& opt, std::optional<std::string> value, bool canTakeNext) {
    if (!opt.takesValue()) {
      if (value)
        return fail(Error(format("bool flag `%s' cannot have an argument", opt.display())));
      if (&opt == &helpOption()) {
        help_ = true;
        return false;
      }
      (void)storeValue(opt, args_, std::nullopt);
      markSeen(opt);
      return true;
    }
    if (!value) {
      if (!canTakeNext || pos_ + 1 >= words_.size())
        return fail(Error(format("expected argument for flag `%s'", opt.display())));
      const std::string& next = words_[pos_ + 1];
      if (looksLikeOption(next))
        return fail(Error(
            format("expected argument for flag `%s', but got option `%s'", opt.display(), next)));
      if (next == "--")
        return fail(Error(
            format("expected argument for flag `%s', but got double dash `--'", opt.display())));
      value = next;
      ++pos_;
    }
    if (!value->empty() && (*value)[0] == '"') {
      auto unquoted = unquoteString(*value);
      if (!unquoted) return fail(conversionError(opt, unquoted.error()));
      value = std::move(*unquoted);
    }
    if (!isSeen(opt)) clearList(opt, args_);
    if (Error e = storeValue(opt, args_, *value)) return fail(conversionError(opt, e));
    markSeen(opt);
    return true;
  }

  std::size_t indexOf(const OptionSpec& opt) const {
    return static_cast<std::size_t>(&opt - optionTable().data());
  }
  bool isSeen(const OptionSpec& opt) const { return seen_[indexOf(opt)]; }
  void markSeen(const OptionSpec& opt) { seen_[indexOf(opt)] = true; }

  const std::vector<std::string>& words_;
  const GetEnv& getenv_;
  std::vector<bool> seen_;
  std::size_t pos_ = 0;
  bool havePath_ = false;
};

}  // namespace

ParseResult parseArgs(const std::vector<std::string>& words, std::string_view programName,
                      const GetEnv& getenv, std::ostream& out, std::ostream& errOut, int width) {
  ParseResult result;
  Parser p(words, getenv);
  const bool ok = p.readWords() && p.fillAbsent();
  if (p.help_) {
    out << helpScreen(programName, width) << '\n';
    result.kind = ParseResult::Kind::Help;
    return result;
  }
  if (!ok) {
    errOut << p.err_.text() << '\n';
    result.kind = ParseResult::Kind::Failed;
    result.err = p.err_;
    return result;
  }
  result.kind = ParseResult::Kind::Parsed;
  result.args = std::move(p.args_);
  result.surplus = std::move(p.surplus_);
  return result;
}

int terminalWidth() {
  winsize ws{};
  if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

}  // namespace tessaly::run
