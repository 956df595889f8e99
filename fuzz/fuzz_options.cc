// libFuzzer target for the command line: the option parser with its
// environment fallbacks, the help screen, the debug dump and the validator.
// Every word and every TESSA_* variable is user input, so a crash, a hang,
// a sanitizer report or an outcome without its message is a bug.
//
// Input: items separated by NUL bytes. An item that starts with byte 0x01
// is an environment entry NAME=VALUE (the rest of the item); every other
// item is one word of the command line. The help width comes from the
// input's length, so narrow and wide screens are both reached.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run/options.h"
#include "run/validate.h"

namespace run = tessaly::run;

namespace {

struct Input {
  std::vector<std::string> words;
  std::map<std::string, std::string> env;
};

Input split(const std::uint8_t* data, std::size_t size) {
  Input in;
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = all.find('\0', start);
    std::string item = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!item.empty() && item[0] == '\x01') {
      const std::size_t eq = item.find('=');
      if (eq != std::string::npos) in.env[item.substr(1, eq - 1)] = item.substr(eq + 1);
    } else {
      in.words.push_back(std::move(item));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return in;
}

struct Outcome {
  run::ParseResult r;
  std::string out, err;
};

Outcome parse(const Input& in, int width) {
  const run::GetEnv getenv = [&](const std::string& name) -> std::optional<std::string> {
    auto it = in.env.find(name);
    if (it == in.env.end()) return std::nullopt;
    return it->second;
  };
  std::ostringstream out, err;
  Outcome o{run::parseArgs(in.words, "tessaly", getenv, out, err, width), "", ""};
  o.out = out.str();
  o.err = err.str();
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = split(data, size);
  const int width = 10 + static_cast<int>(size % 190);
  const Outcome a = parse(in, width);

  switch (a.r.kind) {
    case run::ParseResult::Kind::Help:
      // The help screen was printed, nothing else.
      if (a.out.empty() || !a.err.empty()) __builtin_trap();
      break;
    case run::ParseResult::Kind::Failed:
      // A failure always carries its error and has printed its message.
      if (!a.r.err || a.err.empty() || !a.out.empty()) __builtin_trap();
      break;
    case run::ParseResult::Kind::Parsed: {
      if (a.r.err || !a.out.empty() || !a.err.empty()) __builtin_trap();
      (void)run::dumpArgs(a.r.args);
      (void)run::validateArgs(a.r.args);
      break;
    }
  }

  // The same input parses to the same record and the same texts.
  const Outcome b = parse(in, width);
  if (a.r.kind != b.r.kind || a.out != b.out || a.err != b.err) __builtin_trap();
  if (a.r.kind == run::ParseResult::Kind::Parsed && run::dumpArgs(a.r.args) != run::dumpArgs(b.r.args))
    __builtin_trap();
  return 0;
}
