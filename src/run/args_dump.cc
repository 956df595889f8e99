// The debug dump of Args: one "Name: value" line per field in declaration
// order, strings and list entries quoted so that empty and blank values
// stay visible, the mode in octal with its decimal value beside it.
#include <cstdio>

#include "run/convert.h"
#include "run/options.h"

namespace tessaly::run {

namespace {

std::string list(const std::vector<std::string>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) s += ", ";
    s += quoteString(v[i]);
  }
  return s + "]";
}

const char* yesNo(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string dumpArgs(const Args& a) {
  char mode[48];
  std::snprintf(mode, sizeof mode, "0o%04o (%u)", a.Mode, a.Mode);
  std::string s;
  s += "Args.Version: " + std::string(yesNo(a.Version)) + "\n";
  s += "Args.DetailVersion: " + std::string(yesNo(a.DetailVersion)) + "\n";
  s += "Args.DoDebug: " + std::string(yesNo(a.DoDebug)) + "\n";
  s += "Args.Algos: " + list(a.Algos) + "\n";
  s += "Args.ListAlgos: " + std::string(yesNo(a.ListAlgos)) + "\n";
  s += "Args.Keys: " + list(a.Keys) + "\n";
  s += "Args.KeysGiven: " + std::string(yesNo(a.KeysGiven)) + "\n";
  s += "Args.User: " + quoteString(a.User) + "\n";
  s += "Args.Group: " + quoteString(a.Group) + "\n";
  s += "Args.Mode: " + std::string(mode) + "\n";
  s += "Args.PositionalArgs.Path: " + quoteString(a.PositionalArgs.Path);
  return s;
}

}  // namespace tessaly::run
