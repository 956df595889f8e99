// The validator against a real file tree: every rule, and the exact joined
// text of several failures.
#include "run/validate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace tessaly::run {
namespace {

// Each test gets a fresh directory under /tmp holding a directory, a file, and links to each of
// them and to a name that does not exist. The rules are therefore checked against real lookups,
// and the tree is removed afterwards.
class Validate : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable, and root_ is read from
    // it only after the call.
    char tmpl[] = "/tmp/tessaly-validate-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(::mkdir((root_ + "/dir").c_str(), 0755), 0);
    std::ofstream(root_ + "/key.asc") << "key\n";
    ASSERT_EQ(::symlink((root_ + "/key.asc").c_str(), (root_ + "/link-file").c_str()), 0);
    ASSERT_EQ(::symlink((root_ + "/dir").c_str(), (root_ + "/link-dir").c_str()), 0);
    // The target "gone" is never created, so this link dangles.
    ASSERT_EQ(::symlink((root_ + "/gone").c_str(), (root_ + "/link-dangling").c_str()), 0);
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + root_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string p(const std::string& rel) const { return root_ + "/" + rel; }

  // Builds a record that passes every rule: one algorithm, one existing key file and an existing
  // directory as the target. Tests change one field at a time from here.
  Args valid() const {
    Args a;
    a.Algos = {"sha-512"};
    a.Keys = {p("key.asc")};
    a.KeysGiven = true;
    a.PositionalArgs.Path = p("dir");
    return a;
  }

  std::string root_;
};

TEST_F(Validate, FilePathRule) {
  struct Case {
    std::string path;
    bool ok;
  };
  // A key path passes unless it is blank, ends with a slash, names a directory after following
  // links, or is refused by the system. It need not exist, so a subkey suffix after a file name
  // and a dangling link both pass.
  const Case cases[] = {
      {p("key.asc"), true},                  // existing file
      {p("link-file"), true},                // link to a file
      {"/dev/null", true},                   // existing non-directory
      {p("missing.asc"), true},              // need not exist
      {p("key.asc/0123ABCD"), true},         // key file with a subkey id
      {p("nodir/key.asc"), true},            // missing parent
      {p("link-dangling"), true},            // a name that may still become a file
      {p("dir"), false},                     // directory
      {p("link-dir"), false},                // link to a directory
      {p("dir/"), false},                    // directory with a slash
      {p("missing/"), false},                // ends with a slash
      {p("key.asc/"), false},                // a file cannot end with a slash
      {"", false},                           // blank
      {" \t ", false},                       // blank
      {std::string("/tmp/a\0b", 8), false},  // the system rejects the name
  };
  for (const auto& c : cases) EXPECT_EQ(isFilePath(c.path), c.ok) << '"' << c.path << '"';
}

TEST_F(Validate, DirOrFileRule) {
  struct Case {
    std::string path;
    bool ok;
  };
  // Unlike a key path, the target must exist after links are followed, as a directory or any
  // non-directory. A dangling link or a path under a file fails.
  const Case cases[] = {
      {p("dir"), true},
      {p("key.asc"), true},
      {p("link-file"), true},
      {p("link-dir"), true},
      {"/dev/null", true},
      {p("missing"), false},
      {p("link-dangling"), false},
      {p("key.asc/x"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDirOrFile(c.path), c.ok) << c.path;
}

TEST_F(Validate, ValidRecordPasses) {
  EXPECT_TRUE(validateArgs(valid()).ok());
  Args fileTarget = valid();
  fileTarget.PositionalArgs.Path = p("key.asc");
  EXPECT_TRUE(validateArgs(fileTarget).ok());
}

// An empty list fails only 'required'; it has no entries for 'filepath' to check.
TEST_F(Validate, MissingKeysFailRequiredOnly) {
  Args a = valid();
  a.Keys.clear();
  a.KeysGiven = false;
  EXPECT_EQ(validateArgs(a).text(),
            "Key: 'Args.Keys' Error:Field validation for 'Keys' failed on the 'required' tag");
}

// One empty entry makes the list non-empty, so 'required' passes, and the entry then fails
// 'filepath', reported with its index.
TEST_F(Validate, EmptyKeyFromEnvironmentPassesRequiredButNotFilepath) {
  Args a = valid();
  a.Keys = {""};
  EXPECT_EQ(
      validateArgs(a).text(),
      "Key: 'Args.Keys[0]' Error:Field validation for 'Keys[0]' failed on the 'filepath' tag");
}

// Failures are joined by newlines in field order. Entries that pass, here Keys[1] (an existing
// file) and Keys[3] (a missing file), add no line.
TEST_F(Validate, EveryFailureOneLineInFieldOrder) {
  Args a;
  a.Keys = {p("dir"), p("key.asc"), p("missing/"), p("missing.asc")};
  a.KeysGiven = true;
  a.PositionalArgs.Path = p("missing");
  EXPECT_EQ(
      validateArgs(a).text(),
      "Key: 'Args.Algos' Error:Field validation for 'Algos' failed on the 'required' tag\n"
      "Key: 'Args.Keys[0]' Error:Field validation for 'Keys[0]' failed on the 'filepath' tag\n"
      "Key: 'Args.Keys[2]' Error:Field validation for 'Keys[2]' failed on the 'filepath' tag\n"
      "Key: 'Args.PositionalArgs.Path' Error:Field validation for 'Path' failed on the "
      "'dir|file' tag");
}

// An empty path fails 'required' and is not checked further, so each field gives at most one line.
// Setting Algos keeps its failure out of the text.
TEST_F(Validate, EmptyPathFailsRequiredNotDirOrFile) {
  Args a;
  a.Algos = {"md5"};
  EXPECT_EQ(validateArgs(a).text(),
            "Key: 'Args.Keys' Error:Field validation for 'Keys' failed on the 'required' tag\n"
            "Key: 'Args.PositionalArgs.Path' Error:Field validation for 'Path' failed on the "
            "'required' tag");
}

}  // namespace
}  // namespace tessaly::run
