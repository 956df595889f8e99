/*
 * Checks format(), a printf-like formatter with the verbs %s, %d, %v, %x and %T, the %% escape,
 * and a missing argument.
 */
#include "base/format.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(Format, Verbs) {
  std::vector<std::uint8_t> fp = {0x01, 0xab, 0xff};
  EXPECT_EQ(format("a '%s' %d %v", "x", 42, std::string("y")), "a 'x' 42 y");
  EXPECT_EQ(format("%x", fp), "01abff");
  EXPECT_EQ(format("%x", std::string("AZ")), "415a");
  EXPECT_EQ(format("%v", Error("boom")), "boom");
  EXPECT_EQ(format("%T %v", FmtArg::typed("Tessaly ", "*diaglog.fileLogger"), "Tessaly "),
            "*diaglog.fileLogger Tessaly ");
  EXPECT_EQ(format("100%% %d", -7), "100% -7");
  // A verb with no argument left prints a marker and does not fail.
  EXPECT_EQ(format("%s %s", "only"), "only %!s(MISSING)");
}

TEST(Format, NoArgumentsIsVerbatim) {
  EXPECT_EQ(format("50%s done %d"), "50%s done %d");
}

}  // namespace
}  // namespace tessaly
