// A fresh temporary directory for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace sigtest {

// Owns one directory that mkdtemp creates under /tmp with a unique suffix. The destructor deletes
// it recursively through the error_code overload, so a failure is ignored instead of thrown.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tessaly-sign-test.XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const std::string& content) {
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // call returns.
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace sigtest
