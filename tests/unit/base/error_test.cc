/*
 * Checks the shared error value: a default Error means success, a named error matches only itself
 * even when another has the same text, wrapping adds a context prefix but still matches, system
 * errors use lower-case reasons, and MultiError joins its members with line feeds.
 */
#include "base/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(Error, EmptyIsSuccessAndNamedErrorsCompareByIdentity) {
  Error none;
  EXPECT_TRUE(none.ok());
  const Error named("unable to find specified subkey");
  const Error sameText("unable to find specified subkey");
  EXPECT_TRUE(named.is(named));
  // is() compares identity, so equal text alone does not match.
  EXPECT_FALSE(sameText.is(named));
  Error wrapped = Error::wrap("newSigner", named);
  EXPECT_EQ(wrapped.text(), "newSigner: unable to find specified subkey");
  EXPECT_TRUE(wrapped.is(named));
}

TEST(Error, SystemErrorsUseLowerCaseReasons) {
  EXPECT_EQ(Error::sys("open", "/srv/a", EACCES).text(), "open /srv/a: permission denied");
  EXPECT_EQ(Error::sys("chown", "/x", EPERM).text(), "chown /x: operation not permitted");
  EXPECT_EQ(Error::sys("write", "/x", ENOSPC).text(), "write /x: no space left on device");
}

TEST(MultiError, JoinsMembersDropsAbsentAndNests) {
  MultiError none;
  none.add(Error());
  EXPECT_TRUE(none.err().ok());

  const Error named("no signing keys able to be used");
  MultiError inner;
  inner.add(Error("a"));
  inner.add(named);
  MultiError outer;
  // The nested MultiError is added as one error, and its named member is still found through it.
  outer.add(inner.err());
  outer.add(Error());
  outer.add(Error("c"));
  // The two empty Errors are dropped, so only the nested error and "c" count.
  EXPECT_EQ(outer.size(), 2u);
  EXPECT_EQ(outer.err().text(), "a\nno signing keys able to be used\nc");
  EXPECT_TRUE(outer.err().is(named));
}

}  // namespace
}  // namespace tessaly
