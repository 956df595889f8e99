// The log's table of destinations: choosing the kind of a new one, set-up
// and shut-down one task per destination, and handing every entry to all.

#include "log/diaglog.h"

#include "base/format.h"
#include "base/parallel.h"
#include "log/console_logger.h"
#include "log/file_logger.h"
#include "log/journal_logger.h"
#include "log/log_file.h"
#include "log/syslog_logger.h"

namespace tessaly::diaglog {

namespace {

// Runs `op` on every destination, one task each, and gathers the failures
// under "HEADER" lines naming the destination.
template <class Op>
Error eachDestination(std::map<std::string, std::unique_ptr<Destination>>& dests,
                      std::string_view header, Op op) {
  // Pointers into the map give the tasks an index, which holds because the map is not changed
  // while they run.
  std::vector<std::pair<const std::string*, Destination*>> list;
  for (auto& [name, dest] : dests) list.emplace_back(&name, dest.get());
  std::vector<Error> errs(list.size());
  parallelFor(
      list.size(), [&](std::size_t i) { errs[i] = op(*list[i].second); }, list.size());
  MultiError all;
  // Failures come out in map key order, each preceded by its header formatted with the
  // destination's name.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!errs[i]) continue;
    all.add(Error(format(header, *list[i].first)));
    all.add(errs[i]);
  }
  return all.err();
}

}  // namespace

Log::Log(bool debug, std::string prefix, SystemPaths paths)
    : debug_(debug), prefix_(std::move(prefix)), paths_(std::move(paths)) {}

Log::~Log() = default;

std::unique_ptr<Destination> Log::choose(int flags,
                                         const std::vector<std::string>& candidates) const {
  // The first kind whose test passes wins, so the console is chosen only when the journal, syslog
  // and every log-file candidate fail.
  if (journalReachable(paths_.journalSocket))
    return std::make_unique<JournalLogger>(debug_, prefix_);
  if (syslogPresent(paths_.syslogTest))
    return std::make_unique<SyslogLogger>(debug_, prefix_, paths_.syslogSockets);
  if (auto path = chooseLogFile(candidates))
    return std::make_unique<FileLogger>(debug_, prefix_, flags, std::move(*path));
  return std::make_unique<ConsoleLogger>(debug_, prefix_, flags);
}

Error Log::addDefault(const std::string& name, int flags,
                      const std::vector<std::string>& candidates) {
  // A duplicate name is refused before any destination is chosen or opened.
  if (dests_.contains(name)) return Error(format("logger %v already exists", name));
  std::unique_ptr<Destination> dest = choose(flags, candidates);
  // On a prepare failure the new destination is destroyed here and never registered.
  if (Error e = dest->prepare()) return e;
  if (dest->debug()) {
    const FmtArg args[] = {FmtArg::typed(dest->kindName(), dest->kindName()), dest->prefix()};
    dest->write(Level::Debug, formatArgs("logger initialized of type %T with prefix %v", args));
  }
  dests_.emplace(name, std::move(dest));
  return {};
}

Error Log::setup() {
  return eachDestination(dests_, "error on Setup for logger %v; follows (may be out of order):",
                         [](Destination& d) { return d.prepare(); });
}

Error Log::shutdown() {
  return eachDestination(dests_, "error on Shutdown for logger %v; follows (may be out of order):",
                         [](Destination& d) { return d.close(); });
}

// Non-debug levels always pass; debug entries pass only when the log's debug switch is on.
bool Log::wants(Level level) const { return debug_ || level != Level::Debug; }

void Log::emit(Level level, std::string_view fmt, std::span<const FmtArg> args) {
  std::string message;
  bool formatted = false;
  // The message is formatted at most once, and only when some destination takes the entry; a debug
  // entry that no destination wants is never formatted.
  for (auto& [name, dest] : dests_) {
    if (level == Level::Debug && !dest->debug()) continue;
    if (!formatted) {
      message = formatArgs(fmt, args);
      formatted = true;
    }
    dest->write(level, message);
  }
}

std::string Log::kindOf(const std::string& name) const {
  auto it = dests_.find(name);
  // An unknown name gives an empty string rather than an error.
  return it == dests_.end() ? std::string() : std::string(it->second->kindName());
}

}  // namespace tessaly::diaglog
