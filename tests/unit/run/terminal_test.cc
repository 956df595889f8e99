// The help screen's wrap width comes from the terminal on standard input:
// a pseudo-terminal with a set size gives its column count, anything else 80.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "run/options.h"

namespace tessaly::run {
namespace {

// Puts `fd` on standard input for the lifetime of the object.
class StdinSwap {
 public:
  explicit StdinSwap(int fd) : saved_(::dup(STDIN_FILENO)) { ::dup2(fd, STDIN_FILENO); }
  ~StdinSwap() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  StdinSwap(const StdinSwap&) = delete;
  StdinSwap& operator=(const StdinSwap&) = delete;

 private:
  int saved_;
};

TEST(TerminalWidth, ColumnsOfAPseudoTerminal) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  winsize ws{};
  ws.ws_row = 40;
  ws.ws_col = 123;
  ASSERT_EQ(::ioctl(slave, TIOCSWINSZ, &ws), 0);
  {
    StdinSwap swap(slave);
    EXPECT_EQ(terminalWidth(), 123);
  }
  ws.ws_col = 0;  // a terminal that reports no size
  ASSERT_EQ(::ioctl(slave, TIOCSWINSZ, &ws), 0);
  {
    StdinSwap swap(slave);
    EXPECT_EQ(terminalWidth(), 80);
  }
  ::close(slave);
  ::close(master);
}

TEST(TerminalWidth, EightyWithoutATerminal) {
  const int null = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  {
    StdinSwap swap(null);
    EXPECT_EQ(terminalWidth(), 80);
  }
  ::close(null);
}

}  // namespace
}  // namespace tessaly::run
