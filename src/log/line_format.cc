// Header, level tag and message of a file or console line; the date and time
// are taken in local time unless the UTC bit asks otherwise.

#include "log/line_format.h"

#include <cstdio>

namespace tessaly::diaglog {

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warning:
      return "WARNING";
    case Level::Error:
      return "ERROR";
  }
  // Reached only when `level` holds a value outside the four enumerators; such an entry is tagged
  // as info.
  return "INFO";
}

int severityOf(Level level) {
  switch (level) {
    case Level::Debug:
      return 7;
    case Level::Info:
      return 6;
    case Level::Warning:
      return 4;
    case Level::Error:
      return 3;
  }
  // Same fallback as in levelName: an out-of-range level gets severity 6, matching its "INFO" tag.
  return 6;
}

std::string normalizePrefix(std::string_view prefix) {
  std::size_t end = prefix.find_last_not_of(" \t");
  // A prefix made only of blanks, such as " \t", collapses to a single blank, while "" stays
  // empty; for "app \t" the last non-blank is at index 2, so the result is "app ".
  if (end == std::string_view::npos) return prefix.empty() ? std::string() : std::string(" ");
  std::string out(prefix.substr(0, end + 1));
  out += ' ';
  return out;
}

namespace {

void appendHeader(std::string& out, int flags, const std::timespec& when, std::string_view file,
                  int line) {
  // The broken-down time is computed only when a date or time bit is set; flagMicroseconds alone
  // also prints the hh:mm:ss part.
  if (flags & (flagDate | flagTime | flagMicroseconds)) {
    std::tm t{};
    if (flags & flagUTC)
      gmtime_r(&when.tv_sec, &t);
    else
      localtime_r(&when.tv_sec, &t);
    char buf[64];
    if (flags & flagDate) {
      std::snprintf(buf, sizeof buf, "%04d/%02d/%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
      out += buf;
    }
    if (flags & (flagTime | flagMicroseconds)) {
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
      out += buf;
      if (flags & flagMicroseconds) {
        // Nanoseconds are truncated to microseconds: tv_nsec 123456789 gives ".123456".
        std::snprintf(buf, sizeof buf, ".%06ld", when.tv_nsec / 1000);
        out += buf;
      }
      out += ' ';
    }
  }
  if (flags & (flagShortFile | flagLongFile)) {
    // With both file bits set, the short form wins: "/src/log/x.cc" becomes "x.cc"; a name without
    // a slash is kept whole.
    if (flags & flagShortFile) {
      std::size_t slash = file.rfind('/');
      if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    }
    out += file;
    out += ':';
    out += std::to_string(line);
    out += ": ";
  }
}

}  // namespace

std::string renderLine(int flags, std::string_view prefix, Level level, std::string_view message,
                       const std::timespec& when, std::string_view file, int line) {
  std::string out;
  // 64 bytes are reserved for the header, level tag and separators on top of the variable parts.
  out.reserve(64 + file.size() + prefix.size() + message.size());
  // With flagTime and prefix "app ", this gives "app 12:00:00 [INFO] hi\n"; with flagMsgPrefix
  // added, the prefix moves after the header: "12:00:00 app [INFO] hi\n".
  if (!(flags & flagMsgPrefix)) out += prefix;
  appendHeader(out, flags, when, file, line);
  if (flags & flagMsgPrefix) out += prefix;
  out += '[';
  out += levelName(level);
  out += "] ";
  out += message;
  out += '\n';
  return out;
}

}  // namespace tessaly::diaglog
