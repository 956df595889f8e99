// The exact bytes of file/console lines and syslog records for fixed points
// in time. The expected date and time texts come from coreutils:
//   TZ=XYZ-2 date -d @1700000000 '+%Y/%m/%d %H:%M:%S'  -> 2023/11/15 00:13:20
//   TZ=XYZ+5 date -d @1699000000 '+%b %e %T'           -> Nov  3 03:26:40
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "log/diaglog.h"
#include "log/line_format.h"
#include "log/syslog_logger.h"

namespace tessaly::diaglog {
namespace {

class LocalZone : public ::testing::Test {
 protected:
  void useZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(LocalZone, RenderLine) {
  useZone("XYZ-2");
  const std::timespec when{1700000000, 123456789};
  struct Case {
    int flags;
    Level level;
    const char* message;
    const char* want;
  };
  const Case cases[] = {
      {logFlags, Level::Info, "main: started",
       "2023/11/15 00:13:20 Tessaly [INFO] main: started\n"},
      {logFlags, Level::Warning, "w", "2023/11/15 00:13:20 Tessaly [WARNING] w\n"},
      {logFlags, Level::Error, "e", "2023/11/15 00:13:20 Tessaly [ERROR] e\n"},
      {logFlagsDebug, Level::Debug, "d",
       "2023/11/15 00:13:20 /src/log/w.cc:42: Tessaly [DEBUG] d\n"},
      // Several lines: only the first carries the header.
      {logFlagsDebug, Level::Debug, "v:\nline 2\nline 3",
       "2023/11/15 00:13:20 /src/log/w.cc:42: Tessaly [DEBUG] v:\nline 2\nline 3\n"},
      // A message ending in a line feed still gets one: an empty line follows.
      {logFlags, Level::Info, "v:\nlast\n", "2023/11/15 00:13:20 Tessaly [INFO] v:\nlast\n\n"},
      {logFlags, Level::Info, "", "2023/11/15 00:13:20 Tessaly [INFO] \n"},
      // Without the prefix bit the prefix opens the line.
      {flagDate | flagTime, Level::Info, "m", "Tessaly 2023/11/15 00:13:20 [INFO] m\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(renderLine(c.flags, "Tessaly ", c.level, c.message, when, "/src/log/w.cc", 42),
              c.want)
        << c.flags << " " << c.message;
}

TEST(LineFormat, NormalizePrefix) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tessaly", "Tessaly "}, {"Tessaly   ", "Tessaly "}, {"", ""}, {"a b", "a b "}};
  for (auto [in, want] : cases) EXPECT_EQ(normalizePrefix(in), want) << in;
}

TEST_F(LocalZone, SyslogRecord) {
  useZone("XYZ+5");
  const std::time_t t = 1699000000;
  std::tm local{};
  localtime_r(&t, &local);
  struct Case {
    Level level;
    const char* message;
    const char* want;
  };
  const Case cases[] = {
      {Level::Debug, "d", "<15>Nov  3 03:26:40 Tessaly[4242]: d\n"},
      {Level::Info, "i", "<14>Nov  3 03:26:40 Tessaly[4242]: i\n"},
      {Level::Warning, "w", "<12>Nov  3 03:26:40 Tessaly[4242]: w\n"},
      {Level::Error, "e", "<11>Nov  3 03:26:40 Tessaly[4242]: e\n"},
      // A message that ends with a line feed gets no second one.
      {Level::Info, "two\nlines\n", "<14>Nov  3 03:26:40 Tessaly[4242]: two\nlines\n"},
      {Level::Info, "", "<14>Nov  3 03:26:40 Tessaly[4242]: \n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(syslogRecord(severityOf(c.level), local, "Tessaly", 4242, c.message), c.want);
}

TEST(LineFormat, TwoDigitDay) {
  std::tm local{};
  local.tm_mon = 11;
  local.tm_mday = 24;
  local.tm_hour = 23;
  local.tm_min = 5;
  local.tm_sec = 9;
  EXPECT_EQ(syslogRecord(3, local, "T", 1, "x"), "<11>Dec 24 23:05:09 T[1]: x\n");
}

}  // namespace
}  // namespace tessaly::diaglog
