// The test keys under tests/fixtures/keys/ and their table keys.tsv
// (written by tests/fixtures/make-keys.sh), which holds what gpg and
// OpenPGP.js report for every key of every certificate of every file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fixturekeys {

inline std::string path(const std::string& name) {
  return std::string(TESSALY_TEST_ROOT) + "/fixtures/keys/" + name;
}

// One line of keys.tsv; hex as the table gives it (upper case).
struct Row {
  std::string file;
  int cert = 0;
  std::string role;
  int version = 0;
  int algo = 0;
  std::string curve;
  std::string fingerprint;
  std::string keyId;
  std::string secret;  // cleartext, protected, stub, none
};

inline std::vector<Row> table() {
  std::ifstream in(path("keys.tsv"));
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
    if (f.size() < 10) continue;
    rows.push_back({f[0], std::stoi(f[1]), f[2], std::stoi(f[3]), std::stoi(f[4]), f[6], f[7],
                    f[8], f[9]});
  }
  return rows;
}

}  // namespace fixturekeys
