// The syslog destination against local sockets standing in for the
// service: records per severity, the datagram-then-stream order, one
// reconnection, and the errors of a socket that accepts nothing. The real
// rsyslogd is met by the end-to-end tests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "log/diaglog.h"
#include "log/syslog_logger.h"
#include "test_util.h"

namespace tessaly::diaglog {
namespace {

using testing::TempDir;

// The first path names nothing in the directory, so no journal is found; the candidate list puts a
// missing path ahead of `sock`, so `sock` is reached only after skipping one.
SystemPaths syslogAt(const TempDir& dir, const std::string& sock) {
  return SystemPaths{dir / "no-journal", sock, {dir / "missing", sock}};
}

// Matches "<pri>Mmm dd hh:mm:ss Tessaly[pid]: message", with the day padded by a space; the pid is
// this process's because the logger runs in-process.
std::string recordRe(int pri, const std::string& message) {
  return "<" + std::to_string(pri) + R"(>[A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d Tessaly\[)" +
         std::to_string(getpid()) + R"(\]: )" + message;
}

// Eight identical lines joined by line feeds, with no trailing one: the error text these tests
// expect when no syslog socket accepts.
const std::string kEightFailures =
    "Unix syslog delivery error\nUnix syslog delivery error\nUnix syslog delivery error\n"
    "Unix syslog delivery error\nUnix syslog delivery error\nUnix syslog delivery error\n"
    "Unix syslog delivery error\nUnix syslog delivery error";

// A socket file that nobody listens on any more.
std::string deadSocket(const TempDir& dir) {
  // Binding creates the socket file; closing the descriptor leaves the file behind with no
  // listener, so a connection to it is refused.
  const std::string path = dir / "dead";
  ::close(testing::bindSocket(path, SOCK_DGRAM));
  return path;
}

TEST(Syslog, DatagramRecords) {
  TempDir dir;
  const std::string sock = dir / "log";
  const int server = testing::bindSocket(sock, SOCK_DGRAM);
  ASSERT_GE(server, 0);
  // With the first argument true, debug records are sent, including the logger's own debug
  // announcement that comes first in `want`.
  Log log(true, "Tessaly", syslogAt(dir, sock));
  ASSERT_FALSE(log.addDefault("default", logFlagsDebug, {dir / "t.log"}));
  ASSERT_FALSE(log.setup());
  EXPECT_EQ(log.kindOf("default"), "*diaglog.syslogLogger");
  log.debug("d %d", 1);
  log.info("i");
  log.warning("w");
  // A message given without arguments arrives unchanged, so its "%s" is not expanded.
  log.error("e 100%s");
  log.info("two\nlines\n");
  ASSERT_FALSE(log.shutdown());

  // The drain does not block, so it collects only datagrams already queued, which by now is every
  // record sent above.
  const auto got = testing::drainDatagrams(server);
  ::close(server);
  const std::vector<std::string> want = {
      recordRe(15, R"(logger initialized of type \*diaglog\.syslogLogger with prefix Tessaly\n)"),
      recordRe(15, R"(d 1\n)"),
      recordRe(14, R"(i\n)"),
      recordRe(12, R"(w\n)"),
      recordRe(11, R"(e 100%s\n)"),
      recordRe(14, R"(two\nlines\n)"),
  };
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(std::regex_match(got[i], std::regex(want[i]))) << got[i];
  // Syslog was chosen, so the file candidate is never created.
  EXPECT_FALSE(std::filesystem::exists(dir / "t.log"));
}

TEST(Syslog, DebugOffSendsNoDebugRecord) {
  TempDir dir;
  const std::string sock = dir / "log";
  const int server = testing::bindSocket(sock, SOCK_DGRAM);
  Log log(false, "Tessaly", syslogAt(dir, sock));
  // No shutdown happens before the drain, which shows that records are sent as they are logged.
  ASSERT_FALSE(log.addDefault("default", logFlags, {}));
  log.debug("dropped");
  log.info("kept");
  const auto got = testing::drainDatagrams(server);
  ::close(server);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::regex_match(got[0], std::regex(recordRe(14, R"(kept\n)")))) << got[0];
}

// Only a stream socket listens: every connection falls back to it, and the
// records arrive line-framed.
TEST(Syslog, StreamFallback) {
  TempDir dir;
  const std::string sock = dir / "log";
  const int server = testing::bindSocket(sock, SOCK_STREAM);
  ASSERT_GE(server, 0);
  Log log(false, "Tessaly", syslogAt(dir, sock));
  ASSERT_FALSE(log.addDefault("default", logFlags, {}));
  log.info("i");
  log.error("e");
  log.warning("w\n");
  // Shutdown comes before the accept loop because each read runs to end of file, which arrives
  // only once the logger has closed its side; if fewer than eight connections had been made,
  // accept would wait.
  ASSERT_FALSE(log.shutdown());
  std::vector<std::string> records;
  for (int i = 0; i < 8; ++i) {
    const int c = ::accept(server, nullptr, nullptr);
    ASSERT_GE(c, 0);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(c, buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<std::size_t>(n));
    ::close(c);
    for (auto& line : testing::splitLines(text)) records.push_back(line);
  }
  ::close(server);
  // Records from separate connections can be read in any order, so they are sorted; the texts
  // first differ at the priority digits, so 11, 12 and 14 sort into error, warning and info.
  std::sort(records.begin(), records.end());
  // Only three of the eight connections carry a record; the others add no lines.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(std::regex_match(records[0], std::regex(recordRe(11, "e")))) << records[0];
  EXPECT_TRUE(std::regex_match(records[1], std::regex(recordRe(12, "w")))) << records[1];
  EXPECT_TRUE(std::regex_match(records[2], std::regex(recordRe(14, "i")))) << records[2];
}

// The service restarts between two entries: the failed send reconnects once.
TEST(Syslog, ReconnectsOnce) {
  TempDir dir;
  const std::string sock = dir / "log";
  int server = testing::bindSocket(sock, SOCK_DGRAM);
  Log log(false, "Tessaly", syslogAt(dir, sock));
  ASSERT_FALSE(log.addDefault("default", logFlags, {}));
  log.info("before");
  ASSERT_EQ(testing::drainDatagrams(server).size(), 1u);
  ::close(server);
  ::unlink(sock.c_str());
  // The old socket file is unlinked first because bind fails on a path that already exists.
  server = testing::bindSocket(sock, SOCK_DGRAM);
  // This send on the stale connection fails, and the logger must reconnect to the new socket
  // exactly once, so "after" arrives a single time.
  log.info("after");
  const auto got = testing::drainDatagrams(server);
  ::close(server);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::regex_match(got[0], std::regex(recordRe(14, R"(after\n)")))) << got[0];
}

TEST(Syslog, NothingAcceptsAddFails) {
  TempDir dir;
  const std::string dead = deadSocket(dir);
  // Every syslog candidate either has no listener or does not exist.
  Log log(true, "Tessaly", SystemPaths{dir / "no-journal", dead, {dead, dir / "b", dir / "c"}});
  // The error lists the eight failures, the default logger stays unregistered (empty kind), and
  // the file candidate is not used as a fallback.
  Error e = log.addDefault("default", logFlagsDebug, {dir / "t.log"});
  EXPECT_EQ(e.text(), kEightFailures);
  EXPECT_EQ(log.kindOf("default"), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "t.log"));
  EXPECT_FALSE(log.setup());  // nothing registered, nothing to prepare
}

TEST(Syslog, SetupAndShutdownErrors) {
  TempDir dir;
  const std::string sock = dir / "log";
  const int server = testing::bindSocket(sock, SOCK_DGRAM);
  Log log(false, "Tessaly", syslogAt(dir, sock));
  ASSERT_FALSE(log.addDefault("default", logFlags, {}));
  ::close(server);  // the service goes away before the set-up
  // Setup reports the same eight failures, under a header naming the logger.
  EXPECT_EQ(log.setup().text(),
            "error on Setup for logger default; follows (may be out of order):\n" + kEightFailures);
  EXPECT_FALSE(log.shutdown());
}

TEST(Syslog, Selection) {
  TempDir dir;
  testing::writeFile(dir / "regular", "");
  std::filesystem::create_directory(dir / "dir");
  std::filesystem::create_symlink(dir / "dir", dir / "link-to-dir");
  std::filesystem::create_symlink(dir / "regular", dir / "link-to-regular");
  const int server = testing::bindSocket(dir / "sock", SOCK_DGRAM);
  std::filesystem::create_symlink(dir / "sock", dir / "link-to-sock");
  const std::pair<std::string, bool> cases[] = {
      {dir / "sock", true},        {dir / "link-to-sock", true}, {dir / "dir", true},
      {dir / "link-to-dir", true}, {dir / "regular", false},     {dir / "link-to-regular", false},
      {dir / "missing", false},    {deadSocket(dir), true},
  };
  // Sockets and directories count as present, also through symbolic links, while regular files and
  // missing paths do not; a socket with no listener still counts, so presence does not test
  // whether anything accepts.
  for (const auto& [path, want] : cases) EXPECT_EQ(syslogPresent(path), want) << path;
  ::close(server);
}

}  // namespace
}  // namespace tessaly::diaglog
