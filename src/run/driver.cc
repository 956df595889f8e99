#include "run/driver.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <iostream>

#include "base/file_state.h"
#include "base/path.h"
#include "base/users.h"
#include "checksum/checksum.h"
#include "log/diaglog.h"
#include "run/options.h"
#include "run/validate.h"
#include "run/version.h"
#include "sign/prehash.h"
#include "sign/sign.h"

namespace tessaly::run {

namespace {

// The build information of this process, made once right after parsing.
BuildInfo Ver;

const std::vector<std::string> kLogCandidates = {"/var/log/tessaly/tessaly.log",
                                                 "~/logs/tessaly.log"};

std::string localStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

// The fatal report: one dated line on standard error (a multi-line error
// keeps its further lines bare), the log shut down when it is open, status 2.
int fatal(const Process& proc, const Error& e, diaglog::Log* log) {
  proc.err << localStamp() << ' ' << e.text() << '\n';
  proc.err.flush();
  if (log) (void)log->shutdown();
  return 2;
}

}  // namespace

std::expected<std::string, Error> normalizePath(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string&)>& getenv) {
  if (path.empty()) return std::unexpected(Error("empty path"));
  std::string p = path;
  if (p[0] == '~') {
    std::size_t slash = p.find('/');
    std::string first = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : p.substr(slash);
    std::string home;
    if (first == "~") {
      if (auto u = lookupUserById(::getuid())) {
        home = u->home;
      } else if (auto h = getenv("HOME")) {
        home = *h;
      } else {
        return std::unexpected(Error("user: unknown userid " + std::to_string(::getuid())));
      }
    } else {
      std::string name = first.substr(1);
      auto u = lookupUser(name);
      if (!u) return std::unexpected(Error("user: unknown user " + name));
      home = u->home;
    }
    p = home + rest;
  }
  return absPath(p);
}

int runMain(const Process& proc) {
  std::vector<std::string> words;
  std::string programName = "tessaly";
  if (!proc.argv.empty()) {
    programName = proc.argv[0];
    words.assign(proc.argv.begin() + 1, proc.argv.end());
  }

  // 1. Options.
  ParseResult parsed =
      parseArgs(words, programName, proc.getenv, proc.out, proc.err, terminalWidth());
  if (parsed.kind == ParseResult::Kind::Help) return 0;
  if (parsed.kind == ParseResult::Kind::Failed) return fatal(proc, parsed.err, nullptr);
  Args args = std::move(parsed.args);

  // 2. The artifact path from the environment when none was given.
  std::string& path = args.PositionalArgs.Path;
  if (path.empty()) path = proc.getenv("TESSA_PATH").value_or("");

  // 3, 4. Build information and the version requests.
  Error verr;
  std::tie(Ver, verr) = Version();
  if (verr) return fatal(proc, verr, nullptr);
  if (args.Version) {
    proc.out << Ver.Short() << '\n';
    return 0;
  }
  if (args.DetailVersion) {
    proc.out << Ver.Detail() << '\n';
    return 0;
  }

  // 5. The diagnostics log.
  diaglog::Log log(args.DoDebug, "Tessaly");
  const int logFlagsRuntime = args.DoDebug ? diaglog::logFlagsDebug : diaglog::logFlags;
  if (Error e = log.addDefault("default", logFlagsRuntime, kLogCandidates))
    return fatal(proc, e, nullptr);
  if (Error e = log.setup()) return fatal(proc, e, nullptr);

  // 6-8. From here on every way out but -A shuts the log down.
  log.info("main: Tessaly version %v", Ver.Short());
  log.debug("main: Tessaly version (extended):\n%v", Ver.Detail());
  log.debug("main: Initialized with args:\n%v", dumpArgs(args));
  log.info("main: Creating hashes/checksums and signatures for file(s) at/under '%s'.", path);

  // 9, 10. The algorithm catalogue; -A prints it and ends at once.
  checksum::initDigests();
  const checksum::Catalogue cat = checksum::getAlgos();
  if (args.ListAlgos) {
    checksum::printAlgoList(proc.out, cat);
    proc.out.flush();
    return 0;
  }

  // 11, 12. Normalise the artifact path and every key path.
  if (auto n = normalizePath(path, proc.getenv)) {
    path = *n;
  } else {
    log.error("main: Received error when normalizing directory path '%v': %v", path, n.error());
    return fatal(proc, n.error(), &log);
  }
  for (std::string& key : args.Keys) {
    auto n = normalizePath(key, proc.getenv);
    if (!n) {
      log.error("main: Received error when normalizing GPG private key '%v': %v", key, n.error());
      return fatal(proc, n.error(), &log);
    }
    key = *n;
  }

  // 13. Validation.
  if (Error e = validateArgs(args)) {
    log.error("main: Received error when validating args: %v", e);
    return fatal(proc, e, &log);
  }

  // 14. Discovery; its errors are warnings.
  auto [files, ferr] = checksum::getFiles(path);
  if (ferr) log.warning("main: Received error(s) when getting files: %v", ferr);

  // 15, 16. Hash workers and signers, all loaded before anything is written.
  auto [hashers, herr] = checksum::newHashers(args.Algos, cat, log, proc.out);
  if (herr) {
    log.error("main: Received error fetching hashers: %v", herr);
    return fatal(proc, herr, &log);
  }
  auto [signers, serr] = sign::newSigners(args.Keys, log, proc.out);
  if (serr) {
    log.error("main: Received error fetching signing keys: %v", serr);
    return fatal(proc, serr, &log);
  }

  // 17. Checksum files.
  // Large artifacts feed the signature hashing on the same read.
  FileStates hashed;
  sign::PreHashes ahead(signers);
  auto [cksumFiles, cerr] = checksum::hashFiles(hashers, files, path, args.User, args.Group,
                                                args.Mode, &hashed, &ahead);
  if (cerr) {
    log.error("main: Received error hashing %d files under %s: %v", files.size(), path, cerr);
    return fatal(proc, cerr, &log);
  }

  // 18. Merge: checksum files join the list, sorted by bytes, repeats dropped.
  files.insert(files.end(), cksumFiles.begin(), cksumFiles.end());
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  // 19. Signature files.
  if (Error e = sign::genSigs(signers, files, args.User, args.Group, args.Mode, &hashed, &ahead)) {
    log.error("main: Received error generating signatures: %v", e);
    return fatal(proc, e, &log);
  }

  // 20. Done.
  log.info("main: Finished creating hashes/checksums and signatures for file(s) at/under '%s'.",
           path);
  (void)log.shutdown();
  return 0;
}

}  // namespace tessaly::run
