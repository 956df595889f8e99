// The diagnostics log writing to a file and to the console, through the
// whole path the program takes: choice of the destination, the set-up, the
// level operations from many threads, the shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "log/diaglog.h"
#include "test_util.h"

namespace tessaly::diaglog {
namespace {

using testing::readFile;
using testing::splitLines;
using testing::TempDir;

// No journal, no syslog: the file or console destination is chosen.
SystemPaths noServices(const TempDir& dir) {
  // Every path lies inside the fresh temp dir and does not exist, so the set-up falls through to
  // the file or console destination.
  return SystemPaths{dir / "no-journal", dir / "no-syslog", {dir / "no-syslog"}};
}

// Matches the "YYYY/MM/DD HH:MM:SS " stamp that starts every entry.
const std::string kStamp = R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )";

// The source location the debug lines must carry: the statement in the line
// writer that builds and writes the line.
std::string writerLocation() {
  // Finds the line number by scanning the source for the statement that passes __FILE__ and
  // __LINE__. If none is found, "(not found)" is returned and the debug-line regexes cannot match.
  const std::string file = std::string(TESSALY_SOURCE_ROOT) + "/src/log/line_writer.cc";
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find("__FILE__, __LINE__)") != std::string::npos)
      return file + ":" + std::to_string(n) + ": ";
  return "(not found)";
}

std::string escape(const std::string& s) {
  // Backslash-escapes every regex metacharacter, so text such as "[INFO]" and "*diaglog" matches
  // literally.
  return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST(FileLog, LinesWithoutDebug) {
  TempDir dir;
  // With debug off, neither the debug entry nor a "logger initialized" line appears, so exactly
  // three lines are expected.
  Log log(false, "Tessaly", noServices(dir));
  ASSERT_FALSE(log.addDefault("default", logFlags, {dir / "logs/t.log"}));
  ASSERT_FALSE(log.setup());
  EXPECT_EQ(log.kindOf("default"), "*diaglog.fileLogger");
  log.debug("main: Tessaly version (extended):\n%v", "dropped");
  log.info("main: Tessaly version %v", "1.2.3");
  // With no arguments the text is written as is, so "%s" survives.
  log.warning("100%s done");  // no arguments: verbatim
  log.error("x %d %s", 7, "y");
  ASSERT_FALSE(log.shutdown());
  // A second shutdown of an already closed file must also return no error.
  ASSERT_FALSE(log.shutdown());  // closing a closed file succeeds

  const auto lines = splitLines(readFile(dir / "logs/t.log"));
  const std::vector<std::string> want = {
      "Tessaly [INFO] main: Tessaly version 1.2.3",
      "Tessaly [WARNING] 100%s done",
      "Tessaly [ERROR] x 7 y",
  };
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(kStamp + escape(want[i])))) << lines[i];
}

TEST(FileLog, LinesWithDebug) {
  TempDir dir;
  testing::writeFile(dir / "t.log", "earlier\n");
  // The prefix has two trailing spaces, yet the expected init line ends "with prefix Tessaly "
  // just as a plain "Tessaly" does in the console test.
  Log log(true, "Tessaly  ", noServices(dir));
  ASSERT_FALSE(log.addDefault("default", logFlagsDebug, {dir / "t.log"}));
  ASSERT_FALSE(log.setup());
  log.debug("main: Tessaly version (extended):\n%v", "Version: 1.2.3\nGo: none\n");
  // "%%v" comes out as a literal "%v".
  log.info("plain %%v and %s", "arg");
  log.debug("ends with a line feed\n");
  ASSERT_FALSE(log.shutdown());

  const auto lines = splitLines(readFile(dir / "t.log"));
  const std::string head = kStamp + escape(writerLocation());
  ASSERT_EQ(lines.size(), 9u) << readFile(dir / "t.log");
  EXPECT_EQ(lines[0], "earlier");
  const std::pair<std::size_t, std::string> headed[] = {
      {1, "Tessaly [DEBUG] logger initialized of type *diaglog.fileLogger with prefix Tessaly "},
      {2, "Tessaly [DEBUG] main: Tessaly version (extended):"},
      {6, "Tessaly [INFO] plain %v and arg"},
      {7, "Tessaly [DEBUG] ends with a line feed"},
  };
  for (const auto& [i, text] : headed)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(head + escape(text)))) << lines[i];
  EXPECT_EQ(lines[3], "Version: 1.2.3");
  EXPECT_EQ(lines[4], "Go: none");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[8], "");
}

// "plain" is a regular file, so "plain/a.log" cannot be created, and the "~" user does not exist.
// With no candidate usable, the console logger is chosen.
TEST(FileLog, ConsoleWhenNoCandidateWorks) {
  TempDir dir;
  testing::writeFile(dir / "plain", "");
  std::string kind;
  {
    testing::StderrToFile capture(dir / "stderr");
    Log log(true, "Tessaly", noServices(dir));
    ASSERT_FALSE(
        log.addDefault("default", logFlags, {dir / "plain/a.log", "~no-such-user-tessaly/t.log"}));
    ASSERT_FALSE(log.setup());
    kind = log.kindOf("default");
    log.info("to the console");
    ASSERT_FALSE(log.shutdown());
  }
  EXPECT_EQ(kind, "*diaglog.consoleLogger");
  const auto lines = splitLines(readFile(dir / "stderr"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(kStamp + escape("Tessaly [DEBUG] logger initialized of type "
                                           "*diaglog.consoleLogger with prefix Tessaly "))))
      << lines[0];
  EXPECT_TRUE(
      std::regex_match(lines[1], std::regex(kStamp + escape("Tessaly [INFO] to the console"))))
      << lines[1];
}

// Many threads at once: every entry arrives once, whole, on its own line.
TEST(FileLog, ConcurrentEntriesNeverMix) {
  TempDir dir;
  // 8 threads × 2500 entries gives 20000 entries, with padding from 0 to 6 × 1500 = 9000 bytes per
  // entry.
  constexpr int kThreads = 8, kPerThread = 2500;
  auto run = [&](Log& log) {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kPerThread; ++i)
          log.debug("load t=%d i=%d %s", t, i,
                    std::string(static_cast<std::size_t>(i % 7) * 1500, 'x'));
      });
  };
  auto check = [&](const std::string& text, const std::string& head) {
    std::set<std::pair<int, int>> seen;
    const std::regex re(head + R"(load t=(\d+) i=(\d+) )");
    std::size_t n = 0;
    for (const auto& line : splitLines(text)) {
      if (line.find("logger initialized") != std::string::npos) continue;
      ++n;
      // The padding is checked apart: a long run of "x" is too deep for std::regex.
      const std::size_t tail = line.find(' ', line.find(" i=") + 1) + 1;
      std::smatch m;
      const std::string headPart = line.substr(0, tail);
      ASSERT_TRUE(std::regex_match(headPart, m, re)) << line.substr(0, 200);
      const int t = std::stoi(m[1]), i = std::stoi(m[2]);
      EXPECT_EQ(line.find_first_not_of('x', tail), std::string::npos) << line.substr(0, 200);
      EXPECT_EQ(line.size() - tail, static_cast<std::size_t>(i % 7) * 1500);
      // emplace returns false on a repeated (t, i) pair, which flags an entry that arrived twice.
      EXPECT_TRUE(seen.emplace(t, i).second) << line.substr(0, 80);
    }
    EXPECT_EQ(n, std::size_t{kThreads} * kPerThread);
    EXPECT_EQ(seen.size(), std::size_t{kThreads} * kPerThread);
  };
  const std::string head = kStamp + escape(writerLocation()) + escape("Tessaly [DEBUG] ");
  {
    Log log(true, "Tessaly", noServices(dir));
    ASSERT_FALSE(log.addDefault("default", logFlagsDebug, {dir / "t.log"}));
    ASSERT_FALSE(log.setup());
    run(log);
    ASSERT_FALSE(log.shutdown());
  }
  check(readFile(dir / "t.log"), head);
  {
    testing::StderrToFile capture(dir / "stderr");
    Log log(true, "Tessaly", noServices(dir));
    // No set-up or shutdown is called here, yet check still requires all 20000 entries in the
    // captured stderr once the block ends.
    ASSERT_FALSE(log.addDefault("default", logFlagsDebug, {}));
    run(log);
  }
  check(readFile(dir / "stderr"), head);
}

TEST(FileLog, SetupErrorText) {
  TempDir dir;
  Log log(false, "Tessaly", noServices(dir));
  ASSERT_FALSE(log.addDefault("default", logFlags, {dir / "t.log"}));
  // The log file is replaced by a directory before the set-up.
  std::filesystem::remove(dir / "t.log");
  std::filesystem::create_directory(dir / "t.log");
  Error e = log.setup();
  EXPECT_EQ(e.text(),
            "error on Setup for logger default; follows (may be out of order):\n"
            "open " +
                dir / "t.log" + ": is a directory");
}

// Every destination gets every entry; set-up reports each failed one under
// its own name.
TEST(FileLog, SeveralDestinations) {
  TempDir dir;
  Log log(false, "Tessaly", noServices(dir));
  // b is added before a, but the expected error text lists a's failure first.
  ASSERT_FALSE(log.addDefault("b", logFlags, {dir / "b.log"}));
  ASSERT_FALSE(log.addDefault("a", logFlags, {dir / "a.log"}));
  ASSERT_FALSE(log.setup());
  log.info("to both");
  for (const char* name : {"a.log", "b.log"}) {
    const auto lines = splitLines(readFile(dir / name));
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kStamp + escape("Tessaly [INFO] to both"))));
  }
  for (const char* name : {"a.log", "b.log"}) {
    std::filesystem::remove(dir / name);
    std::filesystem::create_directory(dir / name);
  }
  const std::string want =
      "error on Setup for logger a; follows (may be out of order):\n"
      "open " +
      dir / "a.log" +
      ": is a directory\n"
      "error on Setup for logger b; follows (may be out of order):\n"
      "open " +
      dir / "b.log" + ": is a directory";
  // A second set-up reopens both destinations and reports each failure under its own name.
  EXPECT_EQ(log.setup().text(), want);
}

TEST(FileLog, DuplicateNameRefused) {
  TempDir dir;
  Log log(false, "Tessaly", noServices(dir));
  ASSERT_FALSE(log.addDefault("default", logFlags, {dir / "a.log"}));
  // The duplicate is refused before anything is opened, so b.log is never created. The first
  // destination keeps working, and its entry reaches a.log without a set-up call.
  Error e = log.addDefault("default", logFlags, {dir / "b.log"});
  EXPECT_EQ(e.text(), "logger default already exists");
  EXPECT_FALSE(std::filesystem::exists(dir / "b.log"));
  log.info("one");
  EXPECT_EQ(splitLines(readFile(dir / "a.log")).size(), 1u);
}

}  // namespace
}  // namespace tessaly::diaglog
