// The journal's selection test and priorities. What journald receives is
// checked against the real service by the end-to-end tests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "log/diaglog.h"
#include "log/journal_logger.h"
#include "log/line_format.h"
#include "test_util.h"

namespace tessaly::diaglog {
namespace {

using testing::TempDir;

TEST(Journal, Reachable) {
  TempDir dir;
  const int dgram = testing::bindSocket(dir / "dgram", SOCK_DGRAM);
  const int stream = testing::bindSocket(dir / "stream", SOCK_STREAM);
  ::close(testing::bindSocket(dir / "dead", SOCK_DGRAM));
  testing::writeFile(dir / "regular", "");
  EXPECT_TRUE(journalReachable(dir / "dgram"));
  EXPECT_FALSE(journalReachable(dir / "stream"));
  EXPECT_FALSE(journalReachable(dir / "dead"));
  EXPECT_FALSE(journalReachable(dir / "regular"));
  EXPECT_FALSE(journalReachable(dir / "missing"));
  EXPECT_TRUE(journalReachable(dir / "dgram"));
  ::close(dgram);
  ::close(stream);
}

// The journal wins over a present syslog socket and a writable log file.
TEST(Journal, ChosenFirst) {
  TempDir dir;
  const int journal = testing::bindSocket(dir / "journal", SOCK_DGRAM);
  const int syslog = testing::bindSocket(dir / "syslog", SOCK_DGRAM);
  Log log(false, "Tessaly", SystemPaths{dir / "journal", dir / "syslog", {dir / "syslog"}});
  ASSERT_FALSE(log.addDefault("default", logFlags, {dir / "logs/t.log"}));
  EXPECT_EQ(log.kindOf("default"), "*diaglog.journalLogger");
  EXPECT_FALSE(std::filesystem::exists(dir / "logs"));
  EXPECT_TRUE(testing::drainDatagrams(syslog).empty());
  ::close(journal);
  ::close(syslog);
}

TEST(Journal, Priorities) {
  EXPECT_EQ(severityOf(Level::Debug), 7);
  EXPECT_EQ(severityOf(Level::Info), 6);
  EXPECT_EQ(severityOf(Level::Warning), 4);
  EXPECT_EQ(severityOf(Level::Error), 3);
}

}  // namespace
}  // namespace tessaly::diaglog
