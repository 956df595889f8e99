// Running the real OpenPGP peers from the tests: gpg with a throwaway home,
// sqop, and OpenPGP.js through tests/interop/verify.mjs. Each returns the
// exit status and the captured output, so a test can assert on both.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tessaly::openpgp::testing {

struct RunResult {
  int status = -1;
  std::string output;
};

// Runs a shell command, stdout and stderr together.
inline RunResult run(const std::string& cmd) {
  RunResult r;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline bool haveTool(const std::string& tool) { return run("command -v " + tool).status == 0; }

inline bool haveOpenpgpJs() {
  return std::filesystem::exists(std::string(TESSALY_SOURCE_ROOT) +
                                 "/tests/interop/node_modules/openpgp");
}

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// A temporary directory removed at the end of the test; `gnupg` is a
// throwaway GnuPG home inside it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessaly-openpgp-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : "";
    std::filesystem::create_directory(path_ + "/gnupg");
    std::filesystem::permissions(path_ + "/gnupg", std::filesystem::perms::owner_all);
  }
  ~TempDir() {
    run("gpgconf --homedir " + shellQuote(path_ + "/gnupg") + " --kill all");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string gpg() const {
    return "gpg --batch --no-tty --homedir " + shellQuote(path_ + "/gnupg");
  }

 private:
  std::string path_;
};

}  // namespace tessaly::openpgp::testing
