// The diagnostics log as every stage sees it: four levels, each taking a
// format string and its arguments, safe to call from many threads at once.
//
// Formatting is deferred to the log so that a debug entry is dropped before
// any formatting when debug is off, and a message given no arguments is
// written verbatim (a "%" in it stays as it is).
#pragma once

#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"

namespace tessaly {

enum class Level { Debug, Info, Warning, Error };

class LogHandle {
 public:
  virtual ~LogHandle() = default;

  template <class... A>
  void debug(std::string_view fmt, const A&... a) { log(Level::Debug, fmt, a...); }
  template <class... A>
  void info(std::string_view fmt, const A&... a) { log(Level::Info, fmt, a...); }
  template <class... A>
  void warning(std::string_view fmt, const A&... a) { log(Level::Warning, fmt, a...); }
  template <class... A>
  void error(std::string_view fmt, const A&... a) { log(Level::Error, fmt, a...); }

  template <class... A>
  void log(Level level, std::string_view fmt, const A&... a) {
    if (!wants(level)) return;
    if constexpr (sizeof...(A) == 0) {
      emit(level, fmt, {});
    } else {
      const FmtArg list[] = {FmtArg(a)...};
      emit(level, fmt, list);
    }
  }

  // False when entries of this level are dropped (debug with debug off).
  virtual bool wants(Level level) const = 0;
  // Writes one entry; `args` empty means `fmt` is the verbatim message.
  virtual void emit(Level level, std::string_view fmt, std::span<const FmtArg> args) = 0;
};

// A log that drops everything.
class NullLog final : public LogHandle {
 public:
  bool wants(Level) const override { return false; }
  void emit(Level, std::string_view, std::span<const FmtArg>) override {}
};

// A log that keeps every entry in memory as "LEVEL: message"; for tests.
class CaptureLog final : public LogHandle {
 public:
  explicit CaptureLog(bool debug = true) : debug_(debug) {}
  bool wants(Level level) const override { return debug_ || level != Level::Debug; }
  void emit(Level level, std::string_view fmt, std::span<const FmtArg> args) override {
    static constexpr const char* kNames[] = {"DEBUG", "INFO", "WARNING", "ERROR"};
    std::string line = kNames[static_cast<int>(level)];
    line += ": ";
    line += formatArgs(fmt, args);
    std::lock_guard lock(mu_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }
  bool contains(std::string_view line) const {
    std::lock_guard lock(mu_);
    for (const auto& l : lines_)
      if (l == line) return true;
    return false;
  }

 private:
  bool debug_;
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace tessaly
