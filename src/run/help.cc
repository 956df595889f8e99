// The help screen; see help.h.
//
// The description column is shared by every line of the screen: two spaces
// of indent, the widest left part (option names, or the positional name with
// its colon), and two spaces of gap. Wrapping is greedy on spaces; a word
// longer than the room left stays whole on its own line. A very narrow
// terminal still gets kMinText columns of text per line.
#include "run/help.h"

#include <algorithm>
#include <vector>

#include "base/path.h"
#include "run/option_table.h"

namespace tessaly::run {

namespace {

constexpr std::size_t kIndent = 2;
constexpr std::size_t kGap = 2;
constexpr std::size_t kMinText = 20;

std::string leftPart(const OptionSpec& o) {
  std::string s = o.display();
  if (o.takesValue()) s += '=';
  return s;
}

std::string describe(const OptionSpec& o) {
  std::string text(o.help);
  if (!o.defaults.empty()) {
    text += " (default: ";
    for (std::size_t i = 0; i < o.defaults.size(); ++i) {
      if (i > 0) text += ", ";
      text += o.defaults[i];
    }
    text += ')';
  }
  if (!o.env.empty()) text += " [$" + std::string(o.env) + "]";
  return text;
}

std::vector<std::string> wrap(std::string_view text, std::size_t room) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!word.empty()) {
      if (!line.empty() && line.size() + 1 + word.size() > room) {
        lines.push_back(std::move(line));
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
    start = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

void entry(std::string& out, const std::string& left, std::string_view text, std::size_t column,
           std::size_t room) {
  const auto lines = wrap(text, room);
  out.append(kIndent, ' ');
  out += left;
  out.append(column - kIndent - left.size(), ' ');
  out += lines[0];
  out += '\n';
  for (std::size_t i = 1; i < lines.size(); ++i) {
    out.append(column, ' ');
    out += lines[i];
    out += '\n';
  }
}

}  // namespace

std::string helpScreen(std::string_view programName, int width) {
  const std::string pathLeft = std::string(kPathName) + ":";
  std::size_t widest = std::max(pathLeft.size(), leftPart(helpOption()).size());
  for (const auto& o : optionTable()) widest = std::max(widest, leftPart(o).size());
  const std::size_t column = kIndent + widest + kGap;
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t room = w > column + kMinText ? w - column : kMinText;

  std::string out = "Usage:\n  " + baseName(programName) + " [OPTIONS] [" + std::string(kPathName) +
                    "]\n\nApplication Options:\n";
  for (const auto& o : optionTable()) entry(out, leftPart(o), describe(o), column, room);
  out += "\nHelp Options:\n";
  entry(out, leftPart(helpOption()), describe(helpOption()), column, room);
  out += "\nArguments:\n";
  entry(out, pathLeft, kPathHelp, column, room);
  return out;
}

}  // namespace tessaly::run
