// Choosing the log file: "~" resolution, skipped candidates, creation of
// missing directories and of the file with its permission bits under the
// umask, and appending to an existing file.
#include "log/log_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "test_util.h"

namespace tessaly::diaglog {
namespace {

using testing::TempDir;

// Keeps only the permission and special bits (mask 07777) so comparisons ignore the file-type
// bits; a failed stat yields 0, which none of the expected modes here equals.
mode_t modeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Expected results come from the user database entries of the running user and of root and from
// the current directory, so the test holds on any machine with a root entry: a leading "~" or
// "~name" is expanded, "." and ".." and doubled slashes are folded, relative paths become
// absolute, and a "~" inside the path stays literal.
TEST(LogFile, ResolveHomeAndRelative) {
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  const std::string home = me->pw_dir;
  const passwd* root = getpwnam("root");
  ASSERT_NE(root, nullptr);
  const std::string cwd = std::filesystem::current_path().string();
  const std::pair<const char*, std::string> cases[] = {
      {"~/logs/tessaly.log", home + "/logs/tessaly.log"},
      {"~", home},
      {"~root/logs//x/../tessaly.log", std::string(root->pw_dir) + "/logs/tessaly.log"},
      {"/var/log/tessaly/./tessaly.log", "/var/log/tessaly/tessaly.log"},
      {"rel/./a/../t.log", cwd + "/rel/t.log"},
      {"/x/~/y", "/x/~/y"},
  };
  // "(none)" replaces an empty result so that a failed resolution prints as a readable mismatch.
  for (const auto& [in, want] : cases) EXPECT_EQ(resolveLogPath(in).value_or("(none)"), want) << in;
  // An unknown user after "~" yields no path at all rather than a literal one.
  EXPECT_FALSE(resolveLogPath("~no-such-user-tessaly/logs/t.log"));
}

// Runs `body` in a child process whose user id has no user database entry,
// with HOME and USER as given (nullptr: unset); returns what the child
// printed. Needs root to change the user id.
std::string inChildWithoutPasswdEntry(const char* home, const char* user, std::string (*body)()) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    home ? setenv("HOME", home, 1) : unsetenv("HOME");
    user ? setenv("USER", user, 1) : unsetenv("USER");
    // The group id is changed before the user id because, once setuid gives up root, setgid would
    // no longer be allowed; exit status 3 makes the parent report "child failed".
    if (setgid(54321) != 0 || setuid(54321) != 0) _exit(3);
    // The body runs under the new ids, so any user-database lookup it makes for uid 54321 finds no
    // entry.
    std::string out = body();
    (void)!::write(fds[1], out.data(), out.size());
    // _exit leaves without running the test process's inherited exit handlers and static
    // destructors.
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[256];
  // Reads until end of file, which only arrives after the child has exited and the parent has
  // closed its own write end above.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

// The expected results show that, without a user-database entry, "~" resolves from HOME only when
// HOME is non-empty and USER is set.
TEST(LogFile, HomeWithoutPasswdEntry) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user id without a passwd entry";
  // If uid 54321 had an entry, the lookup would succeed and the fallback to HOME would never be
  // exercised.
  ASSERT_EQ(getpwuid(54321), nullptr) << "uid 54321 unexpectedly exists";
  // The lambda captures nothing, so it converts to the plain function pointer the helper takes.
  auto resolve = [] { return resolveLogPath("~/logs/t.log").value_or("(none)"); };
  EXPECT_EQ(inChildWithoutPasswdEntry("/home/ci", "ci", resolve), "/home/ci/logs/t.log");
  EXPECT_EQ(inChildWithoutPasswdEntry("/home/ci", nullptr, resolve), "(none)");
  EXPECT_EQ(inChildWithoutPasswdEntry(nullptr, "ci", resolve), "(none)");
  EXPECT_EQ(inChildWithoutPasswdEntry("", "ci", resolve), "(none)");
}

// In each case the first candidate fails in its own way, and the second, whose directories do not
// exist yet, must be created and chosen.
TEST(LogFile, SkipsUnusableCandidates) {
  TempDir dir;
  testing::writeFile(dir / "plain", "x");
  std::filesystem::create_directory(dir / "isdir");
  const std::string good = dir / "good/a/b/t.log";
  const std::vector<std::vector<std::string>> cases = {
      {dir / "plain/logs/t.log", good},            // a regular file where a directory must be
      {dir / "isdir", good},                       // the path is a directory
      {"~no-such-user-tessaly/logs/t.log", good},  // home not found
      {"", good},                                  // nothing at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseLogFile(c).value_or("(none)"), good) << c[0];
    // From the second case on, `good` already exists, so these cases also cover reusing an
    // existing file.
    EXPECT_TRUE(std::filesystem::is_regular_file(good));
  }
  // Rejecting a path through the regular file must leave that file's contents untouched.
  EXPECT_EQ(testing::readFile(dir / "plain"), "x");
  // When no candidate is usable, the result is empty.
  EXPECT_FALSE(chooseLogFile({dir / "plain/t.log", dir / "isdir"}));
}

TEST(LogFile, HomeSkippedWithoutPasswdEntry) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user id without a passwd entry";
  TempDir dir;
  const std::string target = dir / "open/t.log";
  ::chmod(dir.path().c_str(), 0777);
  // A static lets the capture-free lambda read the target path while still converting to a
  // function pointer.
  static std::string candidate;
  candidate = target;
  auto choose = [] { return chooseLogFile({"~/logs/t.log", candidate}).value_or("(none)"); };
  EXPECT_EQ(inChildWithoutPasswdEntry(nullptr, nullptr, choose), target);
  auto none = [] { return chooseLogFile({"~/logs/t.log"}).value_or("(none)"); };
  EXPECT_EQ(inChildWithoutPasswdEntry(nullptr, nullptr, none), "(none)");
}

// Directories are expected as 0777 and the file as 0600, each masked by the umask: for 0277, 0777
// & ~0277 = 0500 and 0600 & ~0277 = 0400.
TEST(LogFile, CreatesUnderUmask) {
  struct Case {
    mode_t umask;
    mode_t dirMode;
    mode_t fileMode;
  };
  const Case cases[] = {
      {022, 0755, 0600}, {002, 0775, 0600}, {077, 0700, 0600}, {0277, 0500, 0400}};
  for (const auto& c : cases) {
    TempDir dir;
    // The umask is process-wide, so it is restored right after the call, before an ASSERT can
    // leave the loop body early.
    const mode_t old = ::umask(c.umask);
    auto got = chooseLogFile({dir / "x/y/t.log"});
    ::umask(old);
    ASSERT_EQ(got.value_or("(none)"), dir / "x/y/t.log");
    EXPECT_EQ(modeOf(dir / "x"), c.dirMode) << std::oct << c.umask;
    EXPECT_EQ(modeOf(dir / "x/y"), c.dirMode) << std::oct << c.umask;
    EXPECT_EQ(modeOf(dir / "x/y/t.log"), c.fileMode) << std::oct << c.umask;
    EXPECT_EQ(std::filesystem::file_size(dir / "x/y/t.log"), 0u);
  }
}

// An existing file is neither truncated nor given new permission bits.
TEST(LogFile, ExistingFileKeptAsIs) {
  TempDir dir;
  testing::writeFile(dir / "t.log", "earlier line\n");
  ::chmod((dir / "t.log").c_str(), 0644);
  EXPECT_EQ(chooseLogFile({dir / "t.log"}).value_or("(none)"), dir / "t.log");
  EXPECT_EQ(testing::readFile(dir / "t.log"), "earlier line\n");
  EXPECT_EQ(modeOf(dir / "t.log"), 0644u);
}

TEST(LogFile, OpenErrorText) {
  TempDir dir;
  auto fd = openLogFile(dir / "missing/t.log");
  ASSERT_FALSE(fd);
  // The error text has the form "open <path>: <lower-case system message>".
  EXPECT_EQ(fd.error().text(), "open " + dir / "missing/t.log" + ": no such file or directory");
}

}  // namespace
}  // namespace tessaly::diaglog
