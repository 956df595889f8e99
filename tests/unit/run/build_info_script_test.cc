// cmake/BuildInfo.cmake against a real git repository: the strings it
// writes must be what git itself says about the checkout (tag, hash,
// abbreviated hash, commits after the tag, tracked changes), plus the
// build time from SOURCE_DATE_EPOCH, the user, the sudo user and the host.
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs cmake/BuildInfo.cmake in script mode against a throwaway git repository and compares the
// nine string literals of the file it writes with what git, id and gethostname report. run
// captures a shell command's stdout with trailing newlines removed, literals pulls the quoted
// values out of the generated file, and the fixture makes a temporary directory per test and
// removes it afterwards. SOURCE_DATE_EPOCH and SUDO_USER are fixed on the command line so the
// build time and sudo user are known in advance; the tests skip when git or cmake is not on the
// path.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  ::pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The nine string literals of the generated file, in order.
std::vector<std::string> literals(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(' ');
    // Only lines whose first non-space character is a quote and which end in a quote and comma
    // count as literals; every other line of the generated file is ignored.
    if (first == std::string::npos || line[first] != '"' || !line.ends_with("\",")) continue;
    std::string v;
    // Stops before the closing quote and comma and keeps the character after each backslash, so
    // the line "a\"b", yields a"b.
    for (std::size_t i = first + 1; i + 2 < line.size(); ++i) {
      if (line[i] == '\\') ++i;
      v += line[i];
    }
    out.push_back(v);
  }
  return out;
}

class BuildInfoScript : public testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v git").empty() || run("command -v cmake").empty()) {
      GTEST_SKIP() << "git or cmake not installed";
    }
    // mkdtemp rewrites the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/tessaly-buildinfo-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // dir_ stays empty when SetUp skipped or failed, so nothing is removed then.
    if (!dir_.empty()) {
      ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
  }
  std::vector<std::string> generate(const std::string& source, const std::string& tag = "") {
    const std::string out = dir_ + "/build_strings.cc";
    const std::string cmd = "cd '" + dir_ + "' && SUDO_USER=alice SOURCE_DATE_EPOCH=1700000000 " +
                            "cmake -DSOURCE_DIR='" + source + "' -DOUTPUT='" + out +
                            "' -DTAG_OVERRIDE='" + tag + "' -P '" + TESSALY_SOURCE_ROOT +
                            "/cmake/BuildInfo.cmake' >/dev/null 2>&1";
    // A failing cmake run is recorded, yet the literals are still read, so a missing or stale file
    // shows up in the comparison too.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return literals(out);
  }
  std::string git(const std::string& args) {
    return run("cd '" + dir_ + "/repo' && git " + args + " 2>/dev/null");
  }
  std::string machine() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
  }
  std::string user() { return run("id -un"); }

  std::string dir_;
};

TEST_F(BuildInfoScript, DescribesTagCommitsAndTrackedChanges) {
  const std::string repo = dir_ + "/repo";
  // One tagged commit, two more after it, then an uncommitted change to the tracked file f plus an
  // untracked file.
  ASSERT_EQ(std::system(("mkdir '" + repo + "' && cd '" + repo +
                         "' && git init -q && git config user.email b@example.org && "
                         "git config user.name builder && echo 1 > f && git add f && "
                         "git commit -qm one && git tag v1.2.3 && echo 2 >> f && "
                         "git commit -qam two && echo 3 >> f && git commit -qam three && "
                         "echo 4 >> f && echo new > untracked")
                            .c_str()),
            0);
  // The count is "2" for the two commits after v1.2.3 and the changes flag is "1" for the
  // uncommitted edit to f.
  const std::vector<std::string> want = {"v1.2.3",
                                         git("rev-parse HEAD"),
                                         git("rev-parse --short HEAD"),
                                         "2",
                                         "1",
                                         "1700000000",
                                         user(),
                                         "alice",
                                         machine()};
  EXPECT_EQ(generate(repo), want);

  // Untracked files alone leave the build clean.
  ASSERT_EQ(std::system(("cd '" + repo + "' && git checkout -q f").c_str()), 0);
  std::vector<std::string> clean = want;
  // Restoring f leaves only the untracked file, so just the changes flag drops to "0".
  clean[4] = "0";
  EXPECT_EQ(generate(repo), clean);

  // A tag given to the build replaces the tag and drops the count.
  std::vector<std::string> stamped = clean;
  stamped[0] = "v9.0.0";
  stamped[3] = "";
  EXPECT_EQ(generate(repo, "v9.0.0"), stamped);
}

TEST_F(BuildInfoScript, OutsideACheckoutTheGitValuesAreEmpty) {
  // Inside a work tree git would describe that checkout instead of nothing, so the empty values
  // could not be checked.
  if (run("cd '" + dir_ + "' && git rev-parse --is-inside-work-tree 2>/dev/null") == "true") {
    GTEST_SKIP() << dir_ << " lies inside a git checkout";
  }
  const std::vector<std::string> want = {"",           "",     "",      "",       "",
                                         "1700000000", user(), "alice", machine()};
  EXPECT_EQ(generate(dir_), want);
}

}  // namespace
